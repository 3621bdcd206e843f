// The desktop program itself: its command line, playing from another folder with the saves in
// the player's own, and the ways of ending it from outside that still store the settings.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/game_dir.h"
#include "support/runner.h"
#include "support/spawn.h"

namespace fs = std::filesystem;

namespace {

std::string program() {
  return builtGameDir() + "/velmorine";
}

struct Finished {
  int status;
  std::string out, err;
};

Finished runToTheEnd(const GameDir& dir, const std::vector<std::string>& args) {
  SpawnedProgram run(program(), args, dir.path(), {}, dir.file("out.txt"), dir.file("err.txt"));
  const int status = run.wait();
  return {status, readTextFile(dir.file("out.txt")), readTextFile(dir.file("err.txt"))};
}

}  // namespace

TEST(DesktopProgram, HelpAndVersionEndAtOnce) {
  GameDir dir;
  const Finished help = runToTheEnd(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: velmorine"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--save-dir"), std::string::npos);
  const Finished version = runToTheEnd(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "velmorine 1.0.0\n");
  EXPECT_FALSE(dir.exists("save/config")) << "nothing starts for the help";
}

TEST(DesktopProgram, AnUnknownOptionPrintsTheHelpAndEndsWithTwo) {
  GameDir dir;
  for (const char* bad : {"--bogus", "-x", "anything", "--scale"}) {
    const Finished run = runToTheEnd(dir, {bad});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: velmorine"), std::string::npos) << run.err;
  }
}

TEST(DesktopProgram, NoDataSaysWhereToPointIt) {
  GameDir dir;
  const Finished run = runToTheEnd(dir, {"--data-dir", dir.file("sound")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("image/color.bmp"), std::string::npos) << run.err;
}

// Started from an empty folder, as a menu launcher does: the data comes from beside the program
// and everything written goes to the player's folder. Every signal that ends a desktop program
// stores the settings on the way out.
TEST(DesktopProgram, PlaysFromElsewhereAndEndsCleanlyOnSignals) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    GameDir dir;
    fs::create_directories(dir.file("elsewhere"));
    SpawnedProgram run(program(), {}, dir.file("elsewhere"),
                       {"XDG_DATA_HOME=" + dir.file("xdg"), "HOME=" + dir.file("home")});
    ASSERT_TRUE(run.waitUntilCatching(sig)) << sig;
    ASSERT_TRUE(waitForPath(dir.file("xdg/velmorine/replay/0")));
    EXPECT_EQ(run.stopWith(sig), 0) << sig;
    EXPECT_EQ(fs::file_size(dir.file("xdg/velmorine/save/config")), 4096u) << sig;
    EXPECT_TRUE(fs::is_empty(dir.file("elsewhere"))) << sig;
    EXPECT_FALSE(fs::exists(dir.file("home"))) << sig;
  }
}

// The replay named on the command line is looked for where the player started the game, not
// in the save folder it moves to.
TEST(DesktopProgram, AReplayIsTakenFromWhereTheGameStarts) {
  GameDir dir;
  fs::create_directories(dir.file("elsewhere"));
  dir.writeBytes("elsewhere/short.dat", std::vector<std::uint8_t>(100, 0));
  SpawnedProgram run(program(), {"--replay", "short.dat"}, dir.file("elsewhere"),
                     {"XDG_DATA_HOME=" + dir.file("xdg")}, dir.file("out.txt"),
                     dir.file("err.txt"));
  EXPECT_EQ(run.wait(), 2);
  const std::string err = readTextFile(dir.file("err.txt"));
  EXPECT_NE(err.find(dir.file("elsewhere/short.dat")), std::string::npos) << err;
  EXPECT_NE(err.find("wrong size"), std::string::npos) << err;
}

TEST(DesktopProgram, InsideAGameDirectoryTheSavesStayThere) {
  GameDir dir;
  dir.writeBmp("image/color.bmp", 8, 8, 3);
  SpawnedProgram run(program(), {}, dir.path(), {"XDG_DATA_HOME=" + dir.file("xdg")});
  ASSERT_TRUE(run.waitUntilCatching(SIGTERM));
  EXPECT_EQ(run.stopWith(SIGTERM), 0);
  EXPECT_TRUE(dir.exists("save/config"));
  EXPECT_FALSE(dir.exists("xdg"));
}
