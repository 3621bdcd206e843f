// The desktop platform: closing the window or pressing Escape acts as the quit chord.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "shell/app.h"
#include "shell/input.h"
#include "shell/platform.h"
#include "shell/video.h"

namespace {

// The tests run on the native platform's own hooks and a real SDL screen, so a pushed SDL event
// has to pass through pumpEvents before it shows up as raw buttons.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useNativePlatform();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    drawTarget = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 8, 0);
    ASSERT_NE(drawTarget, nullptr);
    openInput();
  }
  void TearDown() override {
    closeInput();
    SDL_Quit();
  }
};

// Raw buttons 8, 10 and 11 together are the quit chord; all three must be down, because systemKeys
// lets the scene go on when one is absent.
bool chordHeld() {
  return platform.rawButton(8) && platform.rawButton(10) && platform.rawButton(11);
}

}  // namespace

TEST_F(DesktopTest, NothingHeldByItself) {
  platform.pumpEvents();
  for (int b = 0; b < kRawButtons; ++b) EXPECT_EQ(platform.rawButton(b), 0) << b;
}

TEST_F(DesktopTest, ClosingTheWindowQuitsLikeTheChord) {
  SDL_Event event{};
  event.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&event), 0);
  platform.pumpEvents();
  EXPECT_TRUE(chordHeld());
  // systemKeys judges the sampled buttons, so readInput has to run between the event and the
  // check.
  readInput();
  SceneId = kSceneTitle;
  EXPECT_EQ(systemKeys(), 0);
  EXPECT_EQ(SceneId, kSceneQuit);
}

TEST_F(DesktopTest, EscapeQuitsLikeTheChord) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = SDLK_ESCAPE;
  ASSERT_EQ(SDL_PushEvent(&event), 0);
  platform.pumpEvents();
  EXPECT_TRUE(chordHeld());
}

TEST_F(DesktopTest, WindowIsScaledUnlessThePlayerChoseOtherwise) {
  const char* scale = std::getenv("SDL12COMPAT_WINDOW_SCALING");
  ASSERT_NE(scale, nullptr);
  EXPECT_STREQ(scale, "3");
  // The program still sees its own small screen.
  EXPECT_EQ(drawTarget->w, 320);
  EXPECT_EQ(drawTarget->h, 240);
  EXPECT_EQ(drawTarget->format->BitsPerPixel, 8);
}

TEST(DesktopSetting, PlayersScaleWins) {
  // The last argument overwrites a value left by an earlier test in the same process, so
  // useNativePlatform finds 2 already set and has to keep it.
  setenv("SDL12COMPAT_WINDOW_SCALING", "2", 1);
  useNativePlatform();
  EXPECT_STREQ(std::getenv("SDL12COMPAT_WINDOW_SCALING"), "2");
}
