// The handheld platform, run on this machine with SDL's dummy drivers: a quit request ends the
// game as the quit chord does, the screen is always full, the program finds its own directory,
// and the menu it starts at exit can be a stand-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "persist/settings.h"
#include "platform/handheld/handheld.h"
#include "platform/platform.h"
#include "program/app.h"
#include "shell/video.h"
#include "support/game_dir.h"

namespace fs = std::filesystem;

namespace {

std::string currentDir() {
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

// What the frame hook sees of a run, and when it asks the game to quit.
struct QuitPlan {
  int quitAtFrame = 0;
  int eventsBefore = 0;  // other events queued ahead of the quit request
};
QuitPlan plan;
int framesPresented = 0;
int fullScreenFrames = 0;

// Far past any planned quit: asks again, so that a lost request fails the test, not hangs it.
const int kGiveUpFrame = 300;

void pushQuitWhenDue() {
  ++framesPresented;
  if (drawTarget != nullptr && (drawTarget->flags & SDL_FULLSCREEN) != 0) ++fullScreenFrames;
  if (framesPresented != plan.quitAtFrame && framesPresented < kGiveUpFrame) return;
  for (int i = 0; i < plan.eventsBefore; ++i) {
    SDL_Event other{};
    other.type = SDL_USEREVENT;
    ASSERT_EQ(SDL_PushEvent(&other), 0);
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 0);
}

struct QuitCase {
  const char* name;
  QuitPlan plan;
};

void PrintTo(const QuitCase& c, std::ostream* os) {
  *os << c.name;
}

class HandheldQuit : public ::testing::TestWithParam<QuitCase> {};

}  // namespace

TEST_P(HandheldQuit, EndsTheRunAfterThatFrameWithTheSettingsStored) {
  GameDir dir;
  fs::create_directories(dir.file("menu"));
  const std::string menuDir = dir.file("menu");
  const std::string absentMenu = dir.file("menu/gp2xmenu");  // never written: exec fails
  useNativePlatform();
  handheldMenuDir = menuDir.c_str();
  handheldMenu = absentMenu.c_str();
  platform.framePresented = pushQuitWhenDue;
  plan = GetParam().plan;
  framesPresented = 0;
  fullScreenFrames = 0;

  char name[] = "velmorine";
  char* argv[] = {name, nullptr};
  ASSERT_EQ(runProgram(1, argv), 0);

  EXPECT_EQ(framesPresented, plan.quitAtFrame);
  EXPECT_EQ(fullScreenFrames, framesPresented) << "the handheld asks for the full screen always";
  EXPECT_EQ(SceneId, kSceneQuit);
  for (int s = 0; s < kSurfaceSlots; ++s) EXPECT_EQ(SurfaceTable[s], nullptr) << "slot " << s;
  // The play time of exactly those frames reached the stored settings.
  const std::vector<std::int32_t> config = dir.readWords(kSettingsFile);
  ASSERT_EQ(config.size(), 1024u);
  EXPECT_EQ(config[kWordPlayFrames], plan.quitAtFrame);
  // Shut-down went on to the menu: into its directory, where starting it failed.
  EXPECT_EQ(currentDir(), fs::canonical(menuDir).string());
}

INSTANTIATE_TEST_SUITE_P(
    Handheld, HandheldQuit,
    ::testing::Values(QuitCase{"AtOnce", {5, 0}},
                      // One event a frame would take 41 frames to reach the quit request.
                      QuitCase{"BehindOtherEvents", {5, 40}}),
    [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

TEST(HandheldDirectory, OfAProgramPath) {
  struct Case {
    const char* path;
    int size;
    int result;
    const char* dir;
  };
  const Case cases[] = {
      {"/mnt/sd/velmorine/velmorine", 64, 0, "/mnt/sd/velmorine"},
      {"./velmorine", 64, 0, "."},
      {"games/velmorine/velmorine", 64, 0, "games/velmorine"},
      {"/velmorine", 64, 0, "/"},
      {"velmorine", 64, -1, ""},  // found on PATH: no directory to go to
      {"", 64, -1, ""},
      {nullptr, 64, -1, ""},
      {"/mnt/sd/velmorine/velmorine", 18, 0, "/mnt/sd/velmorine"},  // just fits
      {"/mnt/sd/velmorine/velmorine", 17, -1, ""},
  };
  for (const Case& c : cases) {
    char dir[64] = "";
    EXPECT_EQ(directoryOf(c.path, dir, c.size), c.result) << (c.path ? c.path : "NULL");
    EXPECT_STREQ(dir, c.dir) << (c.path ? c.path : "NULL");
  }
}

TEST(HandheldDirectory, EntersTheDirectoryOfTheProgram) {
  GameDir dir;
  fs::create_directories(dir.file("sd/velmorine"));
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(enterDirectoryOf(dir.file("sd/velmorine/velmorine").c_str()), 0);
  EXPECT_EQ(currentDir(), fs::canonical(dir.file("sd/velmorine")).string());
  // A directory that is not there, or no directory at all, leaves the working one alone.
  EXPECT_EQ(enterDirectoryOf(dir.file("gone/velmorine").c_str()), -1);
  EXPECT_EQ(enterDirectoryOf("velmorine"), -1);
  EXPECT_EQ(currentDir(), fs::canonical(dir.file("sd/velmorine")).string());
}
