// The desktop's command line, the folders it settles on, and the window scale that fits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "support/game_dir.h"

namespace fs = std::filesystem;

namespace {

int readOptions(std::vector<std::string> args, DesktopOptions& options) {
  args.insert(args.begin(), "velmorine");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The help and the complaints would go to the terminal; only the result matters here.
  std::fflush(stdout);
  std::fflush(stderr);
  const int out = dup(1), err = dup(2), null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
  const int status = readDesktopOptions(static_cast<int>(args.size()), argv.data(), options);
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
  close(null);
  return status;
}

}  // namespace

TEST(DesktopOptions, ChoicesOfAPlayer) {
  DesktopOptions o;
  EXPECT_EQ(readOptions({}, o), -1);
  EXPECT_EQ(o.fullScreen, 0);
  EXPECT_EQ(o.scale, 0);
  EXPECT_STREQ(o.dataDir, "");
  EXPECT_STREQ(o.saveDir, "");

  EXPECT_EQ(readOptions({"--fullscreen", "--scale", "2", "--data-dir=/d", "--save-dir", "/s"}, o),
            -1);
  EXPECT_EQ(o.fullScreen, 1);
  EXPECT_EQ(o.scale, 2);
  EXPECT_STREQ(o.dataDir, "/d");
  EXPECT_STREQ(o.saveDir, "/s");

  EXPECT_EQ(readOptions({"--fullscreen", "--window", "--scale=8"}, o), -1);
  EXPECT_EQ(o.fullScreen, 0) << "the last word wins";
  EXPECT_EQ(o.scale, 8);
}

TEST(DesktopOptions, HelpVersionAndMistakesEndAtOnce) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"--help"}, 0},
      {{"-h"}, 0},
      {{"--version"}, 0},
      {{"--window", "--help", "--bogus"}, 0},
      {{"--bogus"}, 2},
      {{"fullscreen"}, 2},
      {{"-f"}, 2},
      {{"--scale"}, 2},
      {{"--scale", "0"}, 2},
      {{"--scale", "9"}, 2},
      {{"--scale", "2x"}, 2},
      {{"--scale="}, 2},
      {{"--data-dir"}, 2},
      {{"--save-dir="}, 2},
      {{"--scaled", "2"}, 2},
      {{"--replay"}, -1},  // the game's own message
      {{"--replay", "no-such-file"}, -1},
      {{"--replay=r.dat"}, 2},
  };
  for (const Case& c : cases) {
    DesktopOptions o;
    EXPECT_EQ(readOptions(c.args, o), c.status) << c.args[0];
  }
}

TEST(DesktopWindow, LargestWholeScaleUpToThreeThatFits) {
  struct Case {
    int w, h, scale;
  };
  const Case cases[] = {
      {1920, 1080, 3}, {2560, 1440, 3}, {1280, 800, 3}, {1366, 768, 2},
      {1280, 720, 2},  {1024, 768, 2},  {800, 600, 2},  {640, 480, 1},
      {320, 240, 1},   {960, 1200, 2},  {100, 100, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fittingWindowScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
  }
}

class DesktopFolders : public testing::Test {
 protected:
  void SetUp() override {
    // The data the tests point at: a game's pictures, without a save folder.
    fs::create_directories(dir.file("data/image"));
    dir.writeBmp("data/image/color.bmp", 8, 8, 3);
    fs::create_directories(dir.file("elsewhere"));
    ASSERT_EQ(chdir(dir.file("elsewhere").c_str()), 0);
    setenv("XDG_DATA_HOME", dir.file("xdg").c_str(), 1);
  }
  GameDir dir;
  DesktopOptions options{};
};

TEST_F(DesktopFolders, SavesGoToThePlayersOwnFolderCreatedWithItsFolders) {
  std::snprintf(options.dataDir, sizeof options.dataDir, "%s", dir.file("data").c_str());
  ASSERT_EQ(settleDesktopFolders(options, "/nowhere/velmorine"), 0);
  EXPECT_EQ(fs::path(options.saveDir), fs::path(dir.file("xdg/velmorine")));
  EXPECT_EQ(fs::current_path(), fs::canonical(dir.file("xdg/velmorine")));
  EXPECT_TRUE(fs::is_directory(dir.file("xdg/velmorine/save")));
  EXPECT_TRUE(fs::is_directory(dir.file("xdg/velmorine/replay/0")));
  EXPECT_EQ(fs::path(options.dataDir), fs::canonical(dir.file("data")));
  // Only the player may look into a folder the game made.
  EXPECT_EQ(fs::status(dir.file("xdg/velmorine")).permissions() & fs::perms::all,
            fs::perms::owner_all);
}

TEST_F(DesktopFolders, WithoutXdgDataHomeTheSavesGoUnderHome) {
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", dir.file("home").c_str(), 1);
  std::snprintf(options.dataDir, sizeof options.dataDir, "%s", dir.file("data").c_str());
  ASSERT_EQ(settleDesktopFolders(options, "/nowhere/velmorine"), 0);
  EXPECT_TRUE(fs::is_directory(dir.file("home/.local/share/velmorine/save")));
}

TEST_F(DesktopFolders, ARelativeXdgDataHomeIsIgnored) {
  setenv("XDG_DATA_HOME", "relative/path", 1);
  setenv("HOME", dir.file("home").c_str(), 1);
  std::snprintf(options.dataDir, sizeof options.dataDir, "%s", dir.file("data").c_str());
  ASSERT_EQ(settleDesktopFolders(options, "/nowhere/velmorine"), 0);
  EXPECT_TRUE(fs::is_directory(dir.file("home/.local/share/velmorine/save")));
  EXPECT_FALSE(fs::exists(dir.file("elsewhere/relative")));
}

TEST_F(DesktopFolders, SaveDirOptionWins) {
  std::snprintf(options.dataDir, sizeof options.dataDir, "%s", dir.file("data").c_str());
  std::snprintf(options.saveDir, sizeof options.saveDir, "%s", dir.file("mine/deep").c_str());
  ASSERT_EQ(settleDesktopFolders(options, "/nowhere/velmorine"), 0);
  EXPECT_TRUE(fs::is_directory(dir.file("mine/deep/save")));
  EXPECT_FALSE(fs::exists(dir.file("xdg")));
}

TEST_F(DesktopFolders, InsideAGameDirectoryEverythingStaysThere) {
  // The temporary game directory itself, once it has the game's palette picture.
  dir.writeBmp("image/color.bmp", 8, 8, 3);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  ASSERT_EQ(settleDesktopFolders(options, "/nowhere/velmorine"), 0);
  EXPECT_STREQ(options.dataDir, "");
  EXPECT_STREQ(options.saveDir, "");
  EXPECT_EQ(fs::current_path(), fs::canonical(dir.path()));
  EXPECT_FALSE(fs::exists(dir.file("xdg")));
}

TEST_F(DesktopFolders, InsideAGameDirectoryASaveDirTakesOnlyTheSaves) {
  dir.writeBmp("image/color.bmp", 8, 8, 3);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::snprintf(options.saveDir, sizeof options.saveDir, "%s", dir.file("mine").c_str());
  ASSERT_EQ(settleDesktopFolders(options, "/nowhere/velmorine"), 0);
  EXPECT_EQ(fs::path(options.dataDir), fs::canonical(dir.path())) << "the pictures stay here";
  EXPECT_EQ(fs::current_path(), fs::canonical(dir.file("mine")));
}

TEST_F(DesktopFolders, MissingDataOrAnUnwritableSaveDirStopsTheStart) {
  std::snprintf(options.dataDir, sizeof options.dataDir, "%s", dir.file("elsewhere").c_str());
  EXPECT_EQ(settleDesktopFolders(options, "/nowhere/velmorine"), 1);

  DesktopOptions blocked{};
  std::snprintf(blocked.dataDir, sizeof blocked.dataDir, "%s", dir.file("data").c_str());
  dir.writeText("afile", "x");
  std::snprintf(blocked.saveDir, sizeof blocked.saveDir, "%s", dir.file("afile/saves").c_str());
  EXPECT_EQ(settleDesktopFolders(blocked, "/nowhere/velmorine"), 1);
}

// A save folder whose path does not fit says that, not that there is no home folder.
TEST_F(DesktopFolders, ATooLongSavePathSaysSo) {
  setenv("XDG_DATA_HOME", ("/" + std::string(4090, 'x')).c_str(), 1);
  std::snprintf(options.dataDir, sizeof options.dataDir, "%s", dir.file("data").c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(settleDesktopFolders(options, "/nowhere/velmorine"), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("too long"), std::string::npos) << said;
  EXPECT_EQ(said.find("no home"), std::string::npos) << said;
}
