// The desktop platform: ways to quit that act as the chord, taps shorter than a frame, Alt+Enter
// that is not Start, the pause, and the window's scale.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/desktop/desktop.h"
#include "platform/platform.h"
#include "program/app.h"
#include "shell/input.h"
#include "shell/video.h"

namespace {

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useNativePlatform();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    drawTarget = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 8, 0);
    ASSERT_NE(drawTarget, nullptr);
    SDL_WM_SetCaption("Velmorine", "");
    openInput();
  }
  void TearDown() override {
    closeInput();
    SDL_Quit();
  }
};

bool chordHeld() {
  return platform.rawButton(8) && platform.rawButton(10) && platform.rawButton(11);
}

SDL_Event keyEvent(Uint8 type, SDLKey key, SDLMod mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event activeEvent(Uint8 gain, Uint8 state) {
  SDL_Event event{};
  event.type = SDL_ACTIVEEVENT;
  event.active.gain = gain;
  event.active.state = state;
  return event;
}

SDL_Event padEvent(Uint8 button) {
  SDL_Event event{};
  event.type = SDL_JOYBUTTONDOWN;
  event.jbutton.button = button;
  event.jbutton.state = SDL_PRESSED;
  return event;
}

void push(SDL_Event event) {
  ASSERT_EQ(SDL_PushEvent(&event), 0);
}

std::string caption() {
  char* title = nullptr;
  char* icon = nullptr;
  SDL_WM_GetCaption(&title, &icon);
  return title != nullptr ? title : "";
}

}  // namespace

TEST_F(DesktopTest, NothingHeldByItself) {
  platform.pumpEvents();
  for (int b = 0; b < kRawButtons; ++b) EXPECT_EQ(platform.rawButton(b), 0) << b;
}

TEST_F(DesktopTest, ClosingTheWindowQuitsLikeTheChord) {
  SDL_Event event{};
  event.type = SDL_QUIT;
  push(event);
  platform.pumpEvents();
  EXPECT_TRUE(chordHeld());
  readInput();
  SceneId = kSceneTitle;
  EXPECT_EQ(systemKeys(), 0);
  EXPECT_EQ(SceneId, kSceneQuit);
}

TEST_F(DesktopTest, EscapeQuitsLikeTheChord) {
  push(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
  platform.pumpEvents();
  EXPECT_TRUE(chordHeld());
}

TEST_F(DesktopTest, SignalsToEndQuitLikeTheChord) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    ASSERT_EQ(std::raise(sig), 0);  // caught: the test goes on
  }
  platform.pumpEvents();
  EXPECT_TRUE(chordHeld());
}

TEST_F(DesktopTest, ATapShorterThanAFrameReachesTheNextSample) {
  push(keyEvent(SDL_KEYDOWN, SDLK_b));
  push(keyEvent(SDL_KEYUP, SDLK_b));
  platform.pumpEvents();
  readInput();
  EXPECT_EQ(isPressed(kButtonB), 1);
  platform.pumpEvents();
  readInput();
  EXPECT_EQ(isHeld(kButtonB), 0) << "let go before the next frame";
}

TEST_F(DesktopTest, EnterWithAltIsNotStart) {
  push(keyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT));
  platform.pumpEvents();
  EXPECT_EQ(platform.rawButton(8), 0);
  push(keyEvent(SDL_KEYUP, SDLK_RETURN));
  push(keyEvent(SDL_KEYDOWN, SDLK_RETURN));
  platform.pumpEvents();
  EXPECT_EQ(platform.rawButton(8), 1) << "Enter alone is Start again";
}

// While paused, the pump holds the frame; another thread plays the player who comes back.
TEST_F(DesktopTest, NoFramePassesWhilePaused) {
  struct Case {
    const char* name;
    SDL_Event pause, resume;
  };
  const Case cases[] = {
      {"pause key", keyEvent(SDL_KEYDOWN, SDLK_p), keyEvent(SDL_KEYDOWN, SDLK_p)},
      {"focus", activeEvent(0, SDL_APPINPUTFOCUS), activeEvent(1, SDL_APPINPUTFOCUS)},
      {"minimised", activeEvent(0, SDL_APPACTIVE | SDL_APPINPUTFOCUS),
       activeEvent(1, SDL_APPACTIVE | SDL_APPINPUTFOCUS)},
      {"pad's guide button", padEvent(5), padEvent(5)},
  };
  for (const Case& c : cases) {
    push(c.pause);
    std::atomic<bool> sawPaused{false};
    std::thread player([&] {
      for (int wait = 0; wait < 1000 && !sawPaused; ++wait) {
        if (caption() == "Velmorine (paused)" && desktopPaused()) sawPaused = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      SDL_Event resume = c.resume;
      SDL_PushEvent(&resume);
    });
    platform.pumpEvents();
    player.join();
    EXPECT_TRUE(sawPaused) << c.name;
    EXPECT_EQ(desktopPaused(), 0) << c.name;
    EXPECT_EQ(caption(), "Velmorine") << c.name;
  }
}

TEST_F(DesktopTest, QuittingEndsAPause) {
  push(keyEvent(SDL_KEYDOWN, SDLK_p));
  push(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
  platform.pumpEvents();
  EXPECT_TRUE(chordHeld());
}

TEST(DesktopScreen, WindowScaleFitsTheDesktopUnlessThePlayerChose) {
  useNativePlatform();
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  ASSERT_NE(info, nullptr);
  const std::string fit = std::to_string(fittingWindowScale(info->current_w, info->current_h));

  unsetenv("SDL12COMPAT_WINDOW_SCALING");
  desktopOptions.scale = 0;
  desktopOptions.fullScreen = 0;
  EXPECT_EQ(platform.prepareScreen(1), 0u);
  EXPECT_EQ(std::getenv("SDL12COMPAT_WINDOW_SCALING"), fit);

  setenv("SDL12COMPAT_WINDOW_SCALING", "1", 1);
  platform.prepareScreen(1);
  EXPECT_STREQ(std::getenv("SDL12COMPAT_WINDOW_SCALING"), "1") << "the player's own setting";

  desktopOptions.scale = 5;
  desktopOptions.fullScreen = 1;
  EXPECT_EQ(platform.prepareScreen(1), static_cast<uint32_t>(SDL_FULLSCREEN));
  EXPECT_STREQ(std::getenv("SDL12COMPAT_WINDOW_SCALING"), "5") << "--scale wins";

  // Whatever the window, the program still sees its own small screen.
  drawTarget = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 8, 0);
  ASSERT_NE(drawTarget, nullptr);
  EXPECT_EQ(drawTarget->w, 320);
  EXPECT_EQ(drawTarget->h, 240);
  EXPECT_EQ(drawTarget->format->BitsPerPixel, 8);
  SDL_Quit();
}

// sdl12-compat's SDL 2 renderer, asked after the first frame: whole factors only, still so
// after full screen and back. (The dummy video driver cannot make a window resizable; that one
// shows only on a real desktop.)
TEST_F(DesktopTest, RendererKeepsToWholeFactors) {
  void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  void* getWindow = dlsym(RTLD_DEFAULT, "SDL12COMPAT_GetWindow");
  if (sdl2 == nullptr || getWindow == nullptr) GTEST_SKIP() << "classic SDL 1.2: nothing to ask";
  auto window = reinterpret_cast<void* (*)()>(getWindow);
  auto getRenderer = reinterpret_cast<void* (*)(void*)>(dlsym(sdl2, "SDL_GetRenderer"));
  auto integerScale = reinterpret_cast<int (*)(void*)>(dlsym(sdl2, "SDL_RenderGetIntegerScale"));
  ASSERT_NE(window(), nullptr);
  ASSERT_NE(getRenderer(window()), nullptr);
  EXPECT_EQ(integerScale(getRenderer(window())), 0) << "sdl12-compat's own default";
  presentScreen();
  EXPECT_EQ(integerScale(getRenderer(window())), 1);
  for (int toggle = 0; toggle < 2; ++toggle) {
    push(keyEvent(SDL_KEYDOWN, SDLK_F11));
    platform.pumpEvents();
    presentScreen();
    EXPECT_EQ(integerScale(getRenderer(window())), 1) << toggle;
  }
  dlclose(sdl2);
}
