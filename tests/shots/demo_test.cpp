// The scripted demo of play.sh plays every scene through to the quit on the built game, with
// the score its comments promise and every screen as recorded; if the game's random sequence
// or its drawing changes, this says so. The script that plays it picks a picture of each scene.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "support/game_dir.h"
#include "support/mount.h"
#include "support/runner.h"

namespace fs = std::filesystem;

namespace {

// The CRC-32 of every pixel of the demo's 2204 screens in order (plain colour keys and the
// run-length keys that replaced them draw the same screens).
constexpr uLong kDemoScreensCrc = 0x3ca1e89e;
constexpr long kDemoFrames = 2204;

}  // namespace

TEST(Demo, PlaysLogoTitleSelectGameAndResultThenQuits) {
  GameDir dir;
  copyBuiltAssets(dir.path());
  const RunResult run =
      runGame(dir.path(), {"--input", VELMORINE_DEMO_INPUT, "--trace", "trace.txt"});
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<TraceLine> trace = readTrace(dir.file("trace.txt"));
  ASSERT_FALSE(trace.empty());
  std::vector<long> scenes;
  long finalScore = -1;
  bool resultShown = false;
  for (const TraceLine& line : trace) {
    if (scenes.empty() || scenes.back() != line.at("scene")) scenes.push_back(line.at("scene"));
    if (line.at("scene") == 2 && line.at("playState") == 2) {
      resultShown = true;
      finalScore = line.at("score");
    }
  }
  EXPECT_EQ(scenes, (std::vector<long>{5, 1, 6, 1, 2, 1}));
  EXPECT_TRUE(resultShown);
  // tools/demo/compose-demo.py answers 74 cards with three slips.
  EXPECT_EQ(finalScore, 71) << "the cards changed: rerun tools/demo/compose-demo.py";
  EXPECT_EQ(trace.back().at("next"), 0) << "the demo ends by choosing QUIT";
}

// Pixel for pixel the demo must look as recorded: a drawing change shows here even when the
// scenes and the score stay the same. After an intended change of the pictures or of the
// drawing, record the CRC this prints instead.
TEST(Demo, EveryScreenIsAsRecorded) {
  GameDir dir;
  copyBuiltAssets(dir.path());
  const RunResult run = runGame(dir.path(), {"--input", VELMORINE_DEMO_INPUT, "--dump", "dumps"});
  ASSERT_EQ(run.status, 0) << run.stderrText;
  uLong crc = crc32(0, Z_NULL, 0);
  long frames = 0;
  for (long frame = 1;; ++frame) {
    char name[64];
    std::snprintf(name, sizeof name, "dumps/frame-%06ld.bmp", frame);
    if (!dir.exists(name)) break;
    const IndexedImage screen = readIndexedBmp(dir.file(name));
    ASSERT_EQ(screen.w * screen.h, 320 * 240) << name;
    crc = crc32(crc, screen.pixels.data(), static_cast<uInt>(screen.pixels.size()));
    ++frames;
  }
  EXPECT_EQ(frames, kDemoFrames);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lx", crc);
  EXPECT_EQ(crc, kDemoScreensCrc) << "the demo's screens changed; their CRC is now " << hex;
}

namespace {

// The picture of each scene that the demo script picks, by what the demo shows in that frame:
// the logo settled, the title, the stage select, play with a card on show and a symbol in
// flight, the result with its final score.
struct Shot {
  const char* name;
  long frame;
};
const Shot kShots[] = {{"01-logo", 40},
                       {"02-title", 91},
                       {"03-stage-select", 191},
                       {"04-game", 518},
                       {"05-result", 2123}};

// The demo script that ./play.sh plays on a machine without a display, run for real in a tree
// of its own whose build folder holds this build's runner, converter and game directory.
class DemoScript : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path demo = fs::path(VELMORINE_DEMO_INPUT).parent_path();
    fs::create_directories(tree() + "/tools/demo");
    fs::create_directories(tree() + "/build");
    fs::create_symlink(demo / "run-demo.sh", tree() + "/tools/demo/run-demo.sh");
    fs::create_symlink(demo / "demo.txt", tree() + "/tools/demo/demo.txt");
  }
  void fillBuild() const {
    fs::create_directories(tree() + "/build/tools");
    fs::create_symlink(VELMORINE_RUN_PATH, tree() + "/build/tools/velmorine-run");
    fs::create_symlink(VELMORINE_BMP2PNG_PATH, tree() + "/build/tools/velmorine-bmp2png");
    fs::create_symlink(builtGameDir(), tree() + "/build/game");
  }
  std::string tree() const { return dir_.file("tree"); }
  // Runs the script with HOME in the test's folder, XDG_CACHE_HOME only where `env` sets it;
  // its standard output.
  std::string run(const std::string& env) const {
    const std::string command = "cd '" + dir_.path() + "' && env -u XDG_CACHE_HOME HOME='" +
                                dir_.file("home") + "' " + env + " bash '" + tree() +
                                "/tools/demo/run-demo.sh' > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << readTextFile(dir_.file("err.txt"));
    return readTextFile(dir_.file("out.txt"));
  }
  // The five pictures in `folder`, each a PNG of the screen at twice its size.
  std::vector<std::vector<std::uint8_t>> pictures(const std::string& folder) const {
    std::vector<std::vector<std::uint8_t>> all;
    for (const Shot& shot : kShots) {
      const std::string path = folder + "/" + shot.name + ".png";
      std::vector<std::uint8_t> bytes = dir_.readBytes(fs::relative(path, dir_.path()));
      EXPECT_GE(bytes.size(), 24u) << path;
      if (bytes.size() < 24) bytes.resize(24);
      EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG") << path;
      const auto be32 = [&](std::size_t at) {
        return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
      };
      EXPECT_EQ(be32(16), 640) << path;
      EXPECT_EQ(be32(20), 480) << path;
      all.push_back(std::move(bytes));
    }
    return all;
  }
  GameDir dir_;
};

}  // namespace

TEST_F(DemoScript, PicksAFrameOfEachSceneAndWritesItsPictureIntoTheBuildTree) {
  fillBuild();
  const std::string out = run("");
  const std::string shots = tree() + "/build/screenshots";
  for (const Shot& shot : kShots) {
    const std::string line = std::string("  ") + shot.name + " (frame " +
                             std::to_string(shot.frame) + "): " + shots + "/" + shot.name + ".png";
    EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\nin:\n" << out;
  }
  EXPECT_NE(out.find("Final score: 71\n"), std::string::npos) << out;
  pictures(shots);
}

// Where the build tree is not the player's to write, the pictures go to the player's cache,
// and they are the same bytes every time.
TEST_F(DemoScript, AReadOnlyBuildTreeSendsThePicturesToTheCacheTheSameEveryTime) {
  std::string why;
  std::unique_ptr<Mount> readOnly = Mount::tmpfs(tree() + "/build", "size=1m", why);
  if (readOnly == nullptr && geteuid() == 0) GTEST_SKIP() << why;
  fillBuild();
  if (readOnly != nullptr) {
    ASSERT_TRUE(readOnly->makeReadOnly());
  } else {
    fs::permissions(tree() + "/build", fs::perms::owner_write, fs::perm_options::remove);
  }
  run("XDG_CACHE_HOME='" + dir_.file("cache") + "'");
  run("");
  const auto inCache = pictures(dir_.file("cache/velmorine/screenshots"));
  const auto inHome = pictures(dir_.file("home/.cache/velmorine/screenshots"));
  EXPECT_TRUE(inCache == inHome) << "the second run's pictures differ";
  EXPECT_FALSE(fs::exists(tree() + "/build/screenshots"));
}
