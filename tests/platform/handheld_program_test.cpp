// The handheld program as a process of its own, started from elsewhere as the device's menu
// may start it: SIGTERM ends it like the quit chord, its files land in its own directory, and
// it hands over to the menu.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "persist/settings.h"
#include "support/game_dir.h"

namespace fs = std::filesystem;

namespace {

// A started program that is ended and reaped whatever way the test leaves, so a failing test
// leaves no game running behind it.
struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  bool ended(int& status) {
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    pid = -1;
    return true;
  }
  // Waits up to ten seconds for the end; the wait status, or -1 if it would not end.
  int waitForExit() {
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
      if (ended(status)) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
};

}  // namespace

TEST(HandheldProgram, TermSignalStoresTheSettingsInItsOwnDirectoryAndStartsTheMenu) {
  GameDir dir;
  const std::string program = dir.file("velmorine");
  fs::copy_file(VELMORINE_HANDHELD_CHECK_PATH, program);
  fs::create_directories(dir.file("menu"));
  const std::string menu = dir.file("menu/gp2xmenu");
  writeShellScript(menu, "pwd > menu-ran\n");

  Child child;
  child.pid = fork();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    // Started from the root, as a menu in another directory would start it.
    if (chdir("/") != 0) _exit(126);
    setenv("VELMORINE_MENU", menu.c_str(), 1);
    execl(program.c_str(), "velmorine", static_cast<char*>(nullptr));
    _exit(127);
  }
  bool running = false;
  for (int i = 0; i < 1000 && !running; ++i) {
    running = dir.exists("first-frame");
    int status = 0;
    if (!running && child.ended(status)) FAIL() << "ended before its first frame: " << status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(running) << "no first frame in the program's own directory";
  ASSERT_EQ(kill(child.pid, SIGTERM), 0);
  const int status = child.waitForExit();
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::vector<std::int32_t> config = dir.readWords(kSettingsFile);
  ASSERT_EQ(config.size(), 1024u) << "settings not stored in the program's directory";
  EXPECT_GE(config[kWordPlayFrames] + 60 * config[kWordPlayFrames + 1], 1) << "no play time";
  EXPECT_EQ(readTextFile(dir.file("menu/menu-ran")),
            fs::canonical(dir.file("menu")).string() + "\n");
}
