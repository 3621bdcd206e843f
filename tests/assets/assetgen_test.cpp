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

int runGenerator(const std::string& args) {
  const std::string command = std::string(VELMORINE_ASSETGEN_PATH) + " " + args + " 2>/dev/null";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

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
    written += entry.is_regular_file();
  }
  EXPECT_EQ(written, allAssets().size()) << "the generator writes only the game's files";
  for (const std::string& file : allAssets()) {
    const std::vector<std::uint8_t> fresh = bytesOf(dir.path() + "/fresh/" + file);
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

TEST(AssetGenerator, RejectsABadCommandLine) {
  EXPECT_EQ(runGenerator(""), 2);
  EXPECT_EQ(runGenerator("/tmp/unused music"), 2);
  EXPECT_EQ(runGenerator("/tmp/a /tmp/b /tmp/c"), 2);
}

TEST(AssetGenerator, FailsWhenTheDirectoryCannotBeMade) {
  GameDir dir;
  dir.writeText("plain-file", "not a directory");
  EXPECT_EQ(runGenerator("'" + dir.path() + "/plain-file/game' images"), 1);
}

}  // namespace
