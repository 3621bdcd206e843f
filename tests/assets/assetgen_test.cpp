// The asset generator: the same bytes on every run, every file the game reads, and plain
// failures on a bad command line or an unwritable directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/asset_files.h"
#include "support/game_dir.h"
#include "support/runner.h"

namespace fs = std::filesystem;

namespace {

// Runs the generator through the shell and returns its exit status, or -1 when it did not exit
// normally, such as when a signal killed it. The arguments are pasted in as they are, so a caller
// puts single quotes round a path that may hold spaces.
int runGenerator(const std::string& args) {
  const std::string command = std::string(VELMORINE_ASSETGEN_PATH) + " " + args + " 2>/dev/null";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A file that cannot be opened gives an empty vector, not an error, so a missing file and an empty
// one look the same to the caller.
std::vector<std::uint8_t> bytesOf(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The icons are not in this list; they have a test of their own below.
std::vector<std::string> allAssets() {
  std::vector<std::string> files;
  for (const PictureLayout& p : pictureSpecs()) files.push_back(p.path);
  for (const std::string& f : effectFiles()) files.push_back(f);
  for (const std::string& f : musicFiles()) files.push_back(f);
  return files;
}

TEST(AssetGenerator, AFreshRunWritesExactlyTheBuiltBytes) {
  GameDir dir;
  ASSERT_EQ(runGenerator("'" + dir.path() + "/fresh'"), 0);
  std::size_t written = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path() + "/fresh")) {
    // Directories add 0, so only files are counted. With the lists as they stand the total must be
    // 10 + 9 + 7 = 26.
    written += entry.is_regular_file();
  }
  EXPECT_EQ(written, allAssets().size()) << "the generator writes only the game's files";
  for (const std::string& file : allAssets()) {
    const std::vector<std::uint8_t> fresh = bytesOf(dir.path() + "/fresh/" + file);
    // Without this check, a file missing on both sides would compare equal as two empty vectors.
    ASSERT_FALSE(fresh.empty()) << file;
    EXPECT_TRUE(fresh == bytesOf(builtGameDir() + "/" + file)) << file << " differs between runs";
  }
}

TEST(AssetGenerator, CanWriteOnlyThePicturesOrOnlyTheSounds) {
  GameDir dir;
  ASSERT_EQ(runGenerator("'" + dir.path() + "/pictures' images"), 0);
  ASSERT_EQ(runGenerator("'" + dir.path() + "/sounds' sounds"), 0);
  EXPECT_TRUE(fs::exists(dir.path() + "/pictures/image/player/ri0.bmp"));
  EXPECT_FALSE(fs::exists(dir.path() + "/pictures/sound"));
  EXPECT_TRUE(fs::exists(dir.path() + "/sounds/sound/se/select.wav"));
  EXPECT_FALSE(fs::exists(dir.path() + "/sounds/image"));
}

// A bad command line exits with 2, a directory that cannot be made with 1.
TEST(AssetGenerator, RejectsABadCommandLine) {
  EXPECT_EQ(runGenerator(""), 2);
  EXPECT_EQ(runGenerator("/tmp/unused music"), 2);
  EXPECT_EQ(runGenerator("/tmp/a /tmp/b /tmp/c"), 2);
}

TEST(AssetGenerator, FailsWhenTheDirectoryCannotBeMade) {
  GameDir dir;
  // A plain file as the parent makes creating the directory fail whatever the user's rights, even
  // for root.
  dir.writeText("plain-file", "not a directory");
  EXPECT_EQ(runGenerator("'" + dir.path() + "/plain-file/game' images"), 1);
}

// Reads a little-endian number of up to 4 bytes, from its highest byte down: 00 01 gives 1, then 1
// << 8 | 0 = 256. The caller makes sure the bytes exist.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

// Windows' program icon holds the very PNGs the launcher gets, one entry for each size, each
// where its entry says.
TEST(AssetGenerator, WindowsIconHoldsEveryLauncherIcon) {
  GameDir dir;
  ASSERT_EQ(runGenerator("'" + dir.path() + "/icons' icons"), 0);
  const std::vector<std::uint8_t> ico = bytesOf(dir.path() + "/icons/velmorine.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(le(ico, 0, 2), 0u);
  EXPECT_EQ(le(ico, 2, 2), 1u);  // an icon
  const std::vector<int> sizes = {16, 24, 32, 48, 64, 128, 256};
  ASSERT_EQ(le(ico, 4, 2), sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // The header takes 6 bytes and each entry 16, so the 256 icon, at index 6, has its entry at 6
    // + 96 = 102.
    const std::size_t entry = 6 + 16 * i;
    EXPECT_EQ(ico[entry], sizes[i] % 256) << sizes[i];  // 0 stands for 256
    EXPECT_EQ(ico[entry + 1], sizes[i] % 256) << sizes[i];
    // Bits per pixel.
    EXPECT_EQ(le(ico, entry + 6, 2), 32u);
    const std::uint32_t bytes = le(ico, entry + 8, 4);
    const std::uint32_t offset = le(ico, entry + 12, 4);
    // This stops the test before the slice below is built from the two numbers.
    ASSERT_LE(offset + bytes, ico.size());
    const std::string side = std::to_string(sizes[i]);
    const std::vector<std::uint8_t> png =
        bytesOf(dir.path() + "/icons/hicolor/" + side + "x" + side + "/apps/velmorine.png");
    EXPECT_EQ(std::vector<std::uint8_t>(ico.begin() + offset, ico.begin() + offset + bytes), png)
        << sizes[i];
  }
}

}  // namespace
