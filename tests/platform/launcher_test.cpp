// velmorine.gpe, the script the device's menu starts: the game runs in its own folder, and the
// menu comes back however the game ends. Stand-ins play the game and the menu.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/game_dir.h"

namespace fs = std::filesystem;

namespace {

// The launcher and the stand-ins in a fresh game folder; the launcher is started from the root
// with `menuSetting` as VELMORINE_MENU. Returns its exit status.
int launch(const GameDir& dir, const std::string& gameEnding, const std::string& menuSetting) {
  fs::copy_file(VELMORINE_LAUNCHER_PATH, dir.file("velmorine.gpe"));
  fs::permissions(dir.file("velmorine.gpe"), fs::perms::owner_all, fs::perm_options::add);
  writeShellScript(dir.file("velmorine"), "pwd > game-ran\n" + gameEnding + "\n");
  fs::create_directories(dir.file("menu"));
  writeShellScript(dir.file("menu/gp2xmenu"), "pwd >> menu-ran\n");
  const std::string command = "cd / && VELMORINE_MENU='" + menuSetting + "' '" +
                              dir.file("velmorine.gpe") + "' 2> '" + dir.file("stderr.txt") + "'";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

struct EndingCase {
  const char* name;
  const char* gameEnding;
  int menuStarts;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
  *os << c.name;
}

class Launcher : public ::testing::TestWithParam<EndingCase> {};

}  // namespace

TEST_P(Launcher, RunsTheGameInItsFolderThenStartsTheMenu) {
  GameDir dir;
  const EndingCase& c = GetParam();
  EXPECT_EQ(launch(dir, c.gameEnding, dir.file("menu/gp2xmenu")), 0)
      << readTextFile(dir.file("stderr.txt"));
  EXPECT_EQ(readTextFile(dir.file("game-ran")), fs::canonical(dir.path()).string() + "\n");
  std::string expected;
  for (int i = 0; i < c.menuStarts; ++i)
    expected += fs::canonical(dir.file("menu")).string() + "\n";
  EXPECT_EQ(readTextFile(dir.file("menu/menu-ran")), expected) << "the menu runs in its own folder";
}

INSTANTIATE_TEST_SUITE_P(
    Handheld, Launcher,
    ::testing::Values(EndingCase{"NormalQuit", "exit 0", 1},
                      EndingCase{"StartUpFailure", "exit 1", 1},
                      EndingCase{"Crash", "kill -SEGV $$", 1},
                      // As the real game quits: it becomes the menu itself. Should that menu
                      // ever end, the launcher starts it again.
                      EndingCase{"GameStartsTheMenu", "cd menu && exec ./gp2xmenu", 2}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

TEST(LauncherMenu, OnlyAnAbsolutePathReplacesTheDevicesMenu) {
  if (fs::exists("/usr/gp2x/gp2xmenu")) GTEST_SKIP() << "this machine has the device's menu";
  GameDir dir;
  // A relative name is not looked up anywhere: the device's own menu is tried (absent here).
  EXPECT_NE(launch(dir, "exit 0", "menu/gp2xmenu"), 0);
  EXPECT_FALSE(dir.exists("menu/menu-ran"));
  EXPECT_TRUE(dir.exists("game-ran"));
}
