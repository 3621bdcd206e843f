// The desktop platform: every key and pad button, ways to quit that act as the chord, taps
// shorter than a frame, Alt+Enter that is not Start, the pause and its panel, Escape that asks,
// the mute, Enter and Space that decide, the player's own keys, and the window's scale.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "persist/settings.h"
#include "platform/desktop/desktop.h"
#include "platform/platform.h"
#include "program/app.h"
#include "shell/input.h"
#include "shell/sound.h"
#include "shell/video.h"
#include "support/game_dir.h"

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

SDL_Event padEvent(Uint8 button, Uint8 type) {
  SDL_Event event = padEvent(button);
  event.type = type;
  event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  return event;
}

// The game's buttons held in the frame that the pump and the input sample make now.
std::set<int> heldAfterFrame() {
  platform.pumpEvents();
  readInput();
  std::set<int> held;
  for (int id = 0; id < kButtonIds; ++id) {
    if (isHeld(id)) held.insert(id);
  }
  return held;
}

std::string names(const std::set<int>& ids) {
  static const char* const kNames[kButtonIds] = {
      "Up",      "UpLeft", "Left",   "DownLeft", "Down",  "DownRight", "Right",
      "UpRight", "Start",  "Select", "L",        "R",     "A",         "B",
      "X",       "Y",      "VolUp",  "VolDown",  "Click", "None"};
  std::string text = "{";
  for (int id : ids) text += std::string(text.size() > 1 ? " " : "") + kNames[id];
  return text + "}";
}

// A gamepad made through SDL 2 (which sdl12-compat runs on): its stick, hat and buttons are set
// as a player's hands would set them, and the game reads it through SDL 1.2 like any pad.
class VirtualPad {
 public:
  // Before the joystick opens (openInput). As a game controller, sdl12-compat numbers its buttons
  // in the standard layout (south 0, east 1, west 2, north 3, back 4, guide 5, start 6, stick
  // presses 7 and 8, shoulders 9 and 10, d-pad up 11, down 12, left 13, right 14); otherwise it
  // is a plain joystick with a hat. False where there is no SDL 2 underneath.
  bool attach(bool controller) {
    void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (sdl2 == nullptr) return false;
    auto initSubSystem = reinterpret_cast<int (*)(Uint32)>(dlsym(sdl2, "SDL_InitSubSystem"));
    auto attachVirtual =
        reinterpret_cast<int (*)(int, int, int, int)>(dlsym(sdl2, "SDL_JoystickAttachVirtual"));
    auto open = reinterpret_cast<void* (*)(int)>(dlsym(sdl2, "SDL_JoystickOpen"));
    setAxis_ =
        reinterpret_cast<int (*)(void*, int, Sint16)>(dlsym(sdl2, "SDL_JoystickSetVirtualAxis"));
    setButton_ =
        reinterpret_cast<int (*)(void*, int, Uint8)>(dlsym(sdl2, "SDL_JoystickSetVirtualButton"));
    setHat_ =
        reinterpret_cast<int (*)(void*, int, Uint8)>(dlsym(sdl2, "SDL_JoystickSetVirtualHat"));
    dlclose(sdl2);
    if (initSubSystem == nullptr || attachVirtual == nullptr || open == nullptr ||
        setAxis_ == nullptr || setButton_ == nullptr || setHat_ == nullptr) {
      return false;
    }
    setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", controller ? "1" : "0", 1);
    // The dummy driver's window never has the focus, and SDL 2 ignores pads while none has.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    const int kSdl2InitJoystick = 0x200;
    const int kSdl2GameController = 1;
    if (initSubSystem(kSdl2InitJoystick) != 0) return false;
    const int index = attachVirtual(kSdl2GameController, 2, 15, 1);
    joystick_ = index >= 0 ? open(index) : nullptr;
    return joystick_ != nullptr;
  }
  void set(Sint16 x, Sint16 y, Uint8 hat, const std::vector<int>& buttons) {
    setAxis_(joystick_, 0, x);
    setAxis_(joystick_, 1, y);
    setHat_(joystick_, 0, hat);
    for (int b = 0; b < 15; ++b) setButton_(joystick_, b, 0);
    for (int b : buttons) setButton_(joystick_, b, 1);
  }

 private:
  void* joystick_ = nullptr;
  int (*setAxis_)(void*, int, Sint16) = nullptr;
  int (*setButton_)(void*, int, Uint8) = nullptr;
  int (*setHat_)(void*, int, Uint8) = nullptr;
};

class DesktopPadTest : public ::testing::Test {
 protected:
  // A pad plugged in before the game starts, as a game controller or as a plain joystick.
  void start(bool controller) {
    useNativePlatform();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    drawTarget = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 8, 0);
    ASSERT_NE(drawTarget, nullptr);
    if (!pad.attach(controller)) GTEST_SKIP() << "classic SDL 1.2: no pad to make";
    openInput();
    ASSERT_TRUE(joystickOpen());
  }
  void TearDown() override {
    closeInput();
    SDL_Quit();
  }
  VirtualPad pad;
};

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

// Each key, or two at once, pressed and let go within a frame: the game's buttons it holds in
// that frame, and none in the next.
TEST_F(DesktopTest, KeysHoldTheirButtons) {
  struct Case {
    const char* name;
    std::vector<SDLKey> keys;
    std::set<int> held;
  };
  const Case cases[] = {
      {"Up arrow", {SDLK_UP}, {kButtonUp}},
      {"Left arrow", {SDLK_LEFT}, {kButtonLeft}},
      {"Down arrow", {SDLK_DOWN}, {kButtonDown}},
      {"Right arrow", {SDLK_RIGHT}, {kButtonRight}},
      {"Up and Left arrows", {SDLK_UP, SDLK_LEFT}, {kButtonUp, kButtonLeft}},
      {"Up and Right arrows", {SDLK_UP, SDLK_RIGHT}, {kButtonUp, kButtonRight}},
      {"Down and Left arrows", {SDLK_DOWN, SDLK_LEFT}, {kButtonDown, kButtonLeft}},
      {"Down and Right arrows", {SDLK_DOWN, SDLK_RIGHT}, {kButtonDown, kButtonRight}},
      {"keypad 8", {SDLK_KP8}, {kButtonUp}},
      {"keypad 7", {SDLK_KP7}, {kButtonUp, kButtonLeft}},
      {"keypad 4", {SDLK_KP4}, {kButtonLeft}},
      {"keypad 1", {SDLK_KP1}, {kButtonDown, kButtonLeft}},
      {"keypad 2", {SDLK_KP2}, {kButtonDown}},
      {"keypad 3", {SDLK_KP3}, {kButtonDown, kButtonRight}},
      {"keypad 6", {SDLK_KP6}, {kButtonRight}},
      {"keypad 9", {SDLK_KP9}, {kButtonUp, kButtonRight}},
      {"keypad 5, the middle", {SDLK_KP5}, {}},
      {"A", {SDLK_a}, {kButtonA}},
      {"B", {SDLK_b}, {kButtonB}},
      {"X", {SDLK_x}, {kButtonX}},
      {"Y", {SDLK_y}, {kButtonY}},
      {"Enter", {SDLK_RETURN}, {kButtonStart}},
      {"keypad Enter", {SDLK_KP_ENTER}, {kButtonStart}},
      {"Backspace", {SDLK_BACKSPACE}, {kButtonSelect}},
      {"L", {SDLK_l}, {kButtonL}},
      {"R", {SDLK_r}, {kButtonR}},
      {"C", {SDLK_c}, {kButtonClick}},
      {"+", {SDLK_PLUS}, {kButtonVolUp}},
      {"=", {SDLK_EQUALS}, {kButtonVolUp}},
      {"keypad +", {SDLK_KP_PLUS}, {kButtonVolUp}},
      {"-", {SDLK_MINUS}, {kButtonVolDown}},
      {"keypad -", {SDLK_KP_MINUS}, {kButtonVolDown}},
      {"Z, no button's key", {SDLK_z}, {}},
      {"Start, L and R together",
       {SDLK_RETURN, SDLK_l, SDLK_r},
       {kButtonStart, kButtonL, kButtonR}},
  };
  for (const Case& c : cases) {
    for (SDLKey key : c.keys) push(keyEvent(SDL_KEYDOWN, key));
    for (SDLKey key : c.keys) push(keyEvent(SDL_KEYUP, key));
    EXPECT_EQ(names(heldAfterFrame()), names(c.held)) << c.name;
    EXPECT_EQ(names(heldAfterFrame()), "{}") << c.name << ", let go";
  }
}

// A gamepad's buttons by sdl12-compat's standard numbering; the guide button pauses (below).
struct PadCase {
  const char* name;
  int button;
  std::set<int> held;
};
const PadCase kPadCases[] = {
    {"south face button", 0, {kButtonX}},
    {"east face button", 1, {kButtonB}},
    {"west face button", 2, {kButtonA}},
    {"north face button", 3, {kButtonY}},
    {"Back", 4, {kButtonSelect}},
    {"Start", 6, {kButtonStart}},
    {"left stick press", 7, {kButtonClick}},
    {"right stick press", 8, {}},
    {"left shoulder", 9, {kButtonL}},
    {"right shoulder", 10, {kButtonR}},
    {"d-pad up", 11, {kButtonUp}},
    {"d-pad down", 12, {kButtonDown}},
    {"d-pad left", 13, {kButtonLeft}},
    {"d-pad right", 14, {kButtonRight}},
};

TEST_F(DesktopTest, PadButtonsHoldTheirButtons) {
  std::vector<PadCase> cases(std::begin(kPadCases), std::end(kPadCases));
  cases.push_back({"a button past the standard ones", 15, {}});
  for (const PadCase& c : cases) {
    push(padEvent(c.button, SDL_JOYBUTTONDOWN));
    push(padEvent(c.button, SDL_JOYBUTTONUP));
    EXPECT_EQ(names(heldAfterFrame()), names(c.held)) << c.name;
    EXPECT_EQ(names(heldAfterFrame()), "{}") << c.name << ", let go";
  }
}

// Held on a real pad, a button keeps its game button down frame after frame.
TEST_F(DesktopPadTest, HeldPadButtonsHoldTheirButtons) {
  start(true);
  for (const PadCase& c : kPadCases) {
    pad.set(0, 0, SDL_HAT_CENTERED, {c.button});
    EXPECT_EQ(names(heldAfterFrame()), names(c.held)) << c.name;
    EXPECT_EQ(names(heldAfterFrame()), names(c.held)) << c.name << ", still held";
    pad.set(0, 0, SDL_HAT_CENTERED, {});
    EXPECT_EQ(names(heldAfterFrame()), "{}") << c.name << ", let go";
  }
}

// The stick counts beyond a dead zone around its middle, either way along each axis.
TEST_F(DesktopPadTest, StickHoldsDirectionsBeyondItsDeadZone) {
  start(true);
  struct Case {
    const char* name;
    Sint16 x, y;
    std::set<int> held;
  };
  const Case cases[] = {
      {"centred", 0, 0, {}},
      {"right, inside the dead zone", 12000, 0, {}},
      {"left, inside the dead zone", -12000, 0, {}},
      {"down, inside the dead zone", 0, 12000, {}},
      {"up, inside the dead zone", 0, -12000, {}},
      {"a little past the dead zone, right", 12001, 0, {kButtonRight}},
      {"a little past the dead zone, left", -12001, 0, {kButtonLeft}},
      {"a little past the dead zone, down", 0, 12001, {kButtonDown}},
      {"a little past the dead zone, up", 0, -12001, {kButtonUp}},
      {"all the way right", 32767, 0, {kButtonRight}},
      {"all the way up", 0, -32768, {kButtonUp}},
      {"up and left", -30000, -30000, {kButtonUp, kButtonLeft}},
      {"down and right", 30000, 30000, {kButtonDown, kButtonRight}},
      {"down, a little right", 4000, 30000, {kButtonDown}},
  };
  for (const Case& c : cases) {
    pad.set(c.x, c.y, SDL_HAT_CENTERED, {});
    EXPECT_EQ(names(heldAfterFrame()), names(c.held)) << c.name;
    EXPECT_EQ(names(heldAfterFrame()), names(c.held)) << c.name << ", still held";
  }
}

// A pad that SDL does not know as a game controller reports its d-pad as a hat.
TEST_F(DesktopPadTest, HatHoldsDirections) {
  start(false);
  struct Case {
    const char* name;
    Uint8 hat;
    std::set<int> held;
  };
  const Case cases[] = {
      {"centred", SDL_HAT_CENTERED, {}},
      {"up", SDL_HAT_UP, {kButtonUp}},
      {"left", SDL_HAT_LEFT, {kButtonLeft}},
      {"down", SDL_HAT_DOWN, {kButtonDown}},
      {"right", SDL_HAT_RIGHT, {kButtonRight}},
      {"up and left", SDL_HAT_LEFTUP, {kButtonUp, kButtonLeft}},
      {"down and right", SDL_HAT_RIGHTDOWN, {kButtonDown, kButtonRight}},
  };
  for (const Case& c : cases) {
    pad.set(0, 0, c.hat, {});
    EXPECT_EQ(names(heldAfterFrame()), names(c.held)) << c.name;
    EXPECT_EQ(names(heldAfterFrame()), names(c.held)) << c.name << ", still held";
  }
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

TEST_F(DesktopTest, EscapePausesAndEscapeOrQInThePauseQuitsLikeTheChord) {
  for (SDLKey second : {SDLK_ESCAPE, SDLK_q}) {
    push(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
    push(keyEvent(SDL_KEYDOWN, second));
    platform.pumpEvents();
    EXPECT_TRUE(chordHeld()) << SDL_GetKeyName(second);
  }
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

// Each way to switch goes to full screen and back, as the screen's own flags say.
TEST_F(DesktopTest, FullScreenKeysSwitchAndSwitchBack) {
  struct Case {
    const char* name;
    SDLKey key;
    SDLMod mod;
  };
  const Case cases[] = {
      {"F11", SDLK_F11, KMOD_NONE},
      {"left Alt+Enter", SDLK_RETURN, KMOD_LALT},
      {"right Alt+keypad Enter", SDLK_KP_ENTER, KMOD_RALT},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SDL_GetVideoSurface()->flags & SDL_FULLSCREEN, 0u) << c.name;
    for (const bool full : {true, false}) {
      push(keyEvent(SDL_KEYDOWN, c.key, c.mod));
      push(keyEvent(SDL_KEYUP, c.key, c.mod));
      platform.pumpEvents();
      EXPECT_EQ((SDL_GetVideoSurface()->flags & SDL_FULLSCREEN) != 0, full) << c.name;
    }
  }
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

// While paused, the pump holds the frame and the sound; another thread plays the player who
// comes back, after the window (if it went) is back in sight.
TEST_F(DesktopTest, NoFramePassesWhilePausedAndOnlyAKeyEndsThePause) {
  openSound();
  ASSERT_EQ(soundOn, 1) << Mix_GetError();
  ASSERT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
  struct Case {
    const char* name;
    SDL_Event pause, back, resume;
  };
  const SDL_Event none{};
  const Case cases[] = {
      {"pause key", keyEvent(SDL_KEYDOWN, SDLK_p), none, keyEvent(SDL_KEYDOWN, SDLK_p)},
      {"Escape, then a key", keyEvent(SDL_KEYDOWN, SDLK_ESCAPE), none,
       keyEvent(SDL_KEYDOWN, SDLK_SPACE)},
      {"focus", activeEvent(0, SDL_APPINPUTFOCUS), activeEvent(1, SDL_APPINPUTFOCUS),
       keyEvent(SDL_KEYDOWN, SDLK_b)},
      {"minimised", activeEvent(0, SDL_APPACTIVE | SDL_APPINPUTFOCUS),
       activeEvent(1, SDL_APPACTIVE | SDL_APPINPUTFOCUS), keyEvent(SDL_KEYDOWN, SDLK_RIGHT)},
      {"pad's guide button", padEvent(5), none, padEvent(5)},
  };
  for (const Case& c : cases) {
    push(c.pause);
    std::atomic<bool> sawPaused{false}, stayedPaused{false};
    std::thread player([&] {
      for (int wait = 0; wait < 1000 && !sawPaused; ++wait) {
        if (caption() == "Velmorine (paused)" && desktopPaused() &&
            SDL_GetAudioStatus() == SDL_AUDIO_PAUSED) {
          sawPaused = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (c.back.type != 0) {
        SDL_Event back = c.back;
        SDL_PushEvent(&back);
        // A modifier alone (the Alt of Alt+Tab) is not the key that plays on.
        SDL_Event alt = keyEvent(SDL_KEYDOWN, SDLK_LALT);
        SDL_PushEvent(&alt);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stayedPaused = desktopPaused() == 1;
      } else {
        stayedPaused = true;
      }
      SDL_Event resume = c.resume;
      SDL_PushEvent(&resume);
    });
    platform.pumpEvents();
    player.join();
    EXPECT_TRUE(sawPaused) << c.name << ": the caption, the pause and the sound";
    EXPECT_TRUE(stayedPaused) << c.name << ": back in sight, the game waits for a key";
    EXPECT_EQ(desktopPaused(), 0) << c.name;
    EXPECT_EQ(caption(), "Velmorine") << c.name;
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING) << c.name;
    EXPECT_FALSE(chordHeld()) << c.name;
    // The key that played on is not a move in the game while it is held.
    readInput();
    EXPECT_EQ(isHeld(kButtonB), 0) << c.name;
    EXPECT_EQ(isHeld(kButtonRight), 0) << c.name;
    push(keyEvent(SDL_KEYUP, c.resume.key.keysym.sym));
    platform.pumpEvents();
  }
  closeSound();
}

// The paused screen: the frame dimmed under a panel drawn in the palette's brightest and
// darkest colours; the frame is as it was once the game goes on.
TEST_F(DesktopTest, ThePausePanelDimsTheFrameAndLeavesItAsItWas) {
  SDL_Color grey[256];
  for (int i = 0; i < 256; ++i) {
    grey[i].r = grey[i].g = grey[i].b = static_cast<Uint8>(i);
  }
  SDL_SetColors(drawTarget, grey, 0, 256);
  ASSERT_EQ(drawTarget->format->palette->colors[200].g, 200);
  auto pixel = [](int x, int y) {
    return static_cast<const Uint8*>(drawTarget->pixels)[y * drawTarget->pitch + x];
  };
  std::vector<Uint8> frame;
  ASSERT_EQ(SDL_LockSurface(drawTarget), 0);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      static_cast<Uint8*>(drawTarget->pixels)[y * drawTarget->pitch + x] =
          static_cast<Uint8>(64 + (x + y) % 192);
      frame.push_back(pixel(x, y));
    }
  }
  SDL_UnlockSurface(drawTarget);

  push(keyEvent(SDL_KEYDOWN, SDLK_p));
  std::vector<Uint8> shown;
  std::thread player([&] {
    for (int wait = 0; wait < 1000 && !desktopPaused(); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) shown.push_back(pixel(x, y));
    }
    SDL_Event resume = keyEvent(SDL_KEYDOWN, SDLK_p);
    SDL_PushEvent(&resume);
  });
  platform.pumpEvents();
  player.join();
  ASSERT_EQ(shown.size(), frame.size());
  // Outside the panel every pixel is darker than it was (to about 40 %).
  long outside = 0, darker = 0;
  int inPanelBright = 0, inPanelDark = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * kScreenWidth + x);
      const bool panel = x >= 60 && x < 260 && y >= 85 && y < 155;
      if (panel) {
        inPanelBright += shown[i] == 255;
        inPanelDark += shown[i] == 0;
        continue;
      }
      ++outside;
      darker += shown[i] < frame[i] && std::abs(shown[i] - frame[i] * 96 / 256) <= 1;
    }
  }
  EXPECT_EQ(darker, outside) << "the frame dimmed";
  EXPECT_GT(inPanelBright, 1000) << "the panel's border and words";
  EXPECT_GT(inPanelDark, 5000) << "the panel's ground";
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(pixel(x, y), frame[static_cast<std::size_t>(y * kScreenWidth + x)])
          << "the frame as it was, at " << x << "," << y;
    }
  }
}

TEST_F(DesktopTest, MMutesAndUnmutesWithoutTouchingTheVolume) {
  openSound();
  setVolume(80);
  auto pressM = [] {
    push(keyEvent(SDL_KEYDOWN, SDLK_m));
    platform.pumpEvents();
    readInput();
    systemKeys();
  };
  for (int round = 0; round < 2; ++round) {
    pressM();
    EXPECT_EQ(desktopMuted(), 1);
    EXPECT_EQ(caption(), "Velmorine (muted)");
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    EXPECT_EQ(musicVolume, 80);
    setVolume(90);  // the volume keys still count while muted
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    EXPECT_EQ(musicVolume, 90);

    pressM();
    EXPECT_EQ(desktopMuted(), 0);
    EXPECT_EQ(caption(), "Velmorine");
    EXPECT_EQ(Mix_VolumeMusic(-1), 90);
    setVolume(80);
  }
  closeSound();
}

// While a replay plays the caption says so, beside what else it shows, and no longer once it
// has ended: the game moving by itself is not the player's doing.
TEST_F(DesktopTest, TheCaptionNamesAReplayWhileItPlays) {
  ASSERT_NE(platform.replayPlaying, nullptr);
  const auto pressM = [] {
    push(keyEvent(SDL_KEYDOWN, SDLK_m));
    platform.pumpEvents();
    push(keyEvent(SDL_KEYUP, SDLK_m));
    platform.pumpEvents();
  };
  EXPECT_EQ(caption(), "Velmorine");
  platform.replayPlaying(1);
  EXPECT_EQ(caption(), "Velmorine (replay)");
  pressM();
  EXPECT_EQ(caption(), "Velmorine (replay, muted)");
  platform.replayPlaying(0);
  EXPECT_EQ(caption(), "Velmorine (muted)");
  pressM();
  EXPECT_EQ(caption(), "Velmorine");
}

// + and - show the volume they set in the caption, as a player reads a volume, for a moment;
// then the caption is the game's own again.
TEST_F(DesktopTest, TheVolumeShowsInTheCaptionForAMoment) {
  openSound();
  masterVolume = 64;
  const auto press = [](SDLKey key) {
    push(keyEvent(SDL_KEYDOWN, key));
    platform.pumpEvents();
    readInput();
    systemKeys();
    push(keyEvent(SDL_KEYUP, key));
    platform.pumpEvents();
    readInput();
  };
  press(SDLK_EQUALS);
  EXPECT_EQ(masterVolume, 74);
  EXPECT_EQ(caption(), "Velmorine (volume 58%)");
  press(SDLK_m);
  EXPECT_EQ(caption(), "Velmorine (muted, volume 58%)");
  press(SDLK_MINUS);
  press(SDLK_MINUS);
  EXPECT_EQ(caption(), "Velmorine (muted, volume 42%)");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (caption() != "Velmorine (muted)" && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform.pumpEvents();
  }
  EXPECT_EQ(caption(), "Velmorine (muted)") << "the volume stays in the caption";
  press(SDLK_m);
  EXPECT_EQ(caption(), "Velmorine");
  closeSound();
}

// Enter and Space decide where B does, and are no button of the game's (Enter stays Start).
TEST_F(DesktopTest, EnterAndSpaceDecideButAreNoAnswer) {
  struct Case {
    SDLKey key;
    int rawButton;  // the button it also holds, or -1
  };
  for (const Case& c : {Case{SDLK_RETURN, 8}, Case{SDLK_KP_ENTER, 8}, Case{SDLK_SPACE, -1}}) {
    push(keyEvent(SDL_KEYDOWN, c.key));
    push(keyEvent(SDL_KEYUP, c.key));
    platform.pumpEvents();
    readInput();
    EXPECT_EQ(decidePressed(), 1) << SDL_GetKeyName(c.key);
    EXPECT_EQ(isPressed(kButtonB), 0) << SDL_GetKeyName(c.key);
    for (int b = 0; b < kRawButtons; ++b) {
      EXPECT_EQ(platform.rawButton(b), b == c.rawButton ? 1 : 0) << SDL_GetKeyName(c.key) << b;
    }
    platform.pumpEvents();
    readInput();
    EXPECT_EQ(decidePressed(), 0) << "one press decides once";
  }
  // A recorded game decides by its own buttons only.
  const std::vector<int32_t> nothing(kButtonIds, 0);
  useRecordedButtons(nothing.data());
  push(keyEvent(SDL_KEYDOWN, SDLK_SPACE));
  platform.pumpEvents();
  readInput();
  EXPECT_EQ(decidePressed(), 0);
  useRecordedButtons(nullptr);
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
  const uint32_t flags = platform.prepareScreen(1);
  EXPECT_EQ(flags, static_cast<uint32_t>(SDL_FULLSCREEN));
  EXPECT_STREQ(std::getenv("SDL12COMPAT_WINDOW_SCALING"), "5") << "--scale wins";

  // Whatever the window, the screen the program opens with those flags is its own small one.
  ASSERT_EQ(openScreen(flags), 0) << SDL_GetError();
  EXPECT_EQ(drawTarget->w, 320);
  EXPECT_EQ(drawTarget->h, 240);
  EXPECT_EQ(drawTarget->format->BitsPerPixel, 8);
  EXPECT_NE(drawTarget->flags & SDL_FULLSCREEN, 0u);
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

namespace {

// Which raw buttons a key holds, pressed alone.
std::vector<int> buttonsOf(SDLKey key) {
  push(keyEvent(SDL_KEYDOWN, key));
  platform.pumpEvents();
  std::vector<int> held;
  for (int b = 0; b < kRawButtons; ++b) {
    if (platform.rawButton(b)) held.push_back(b);
  }
  push(keyEvent(SDL_KEYUP, key));
  platform.pumpEvents();
  return held;
}

const std::vector<int> kNone;

}  // namespace

TEST_F(DesktopTest, ThePlayersKeysFileMovesButtonsToOtherKeys) {
  GameDir dir;
  dir.writeText("keys.conf",
                "# my keys\n"
                "\n"
                "B = k       # decide and answer\n"
                "  a=x j\n"
                "VolUp = ]\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(readKeyFile(dir.file("keys.conf").c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(buttonsOf(SDLK_k), std::vector<int>{13});
  EXPECT_EQ(buttonsOf(SDLK_b), kNone) << "B's own key is given up";
  EXPECT_EQ(buttonsOf(SDLK_x), std::vector<int>{12}) << "taken from X";
  EXPECT_EQ(buttonsOf(SDLK_j), std::vector<int>{12});
  EXPECT_EQ(buttonsOf(SDLK_a), kNone);
  EXPECT_EQ(buttonsOf(SDLK_RIGHTBRACKET), std::vector<int>{16});
  EXPECT_EQ(buttonsOf(SDLK_y), std::vector<int>{15}) << "untouched";
  EXPECT_EQ(buttonsOf(SDLK_PLUS), kNone);
}

TEST_F(DesktopTest, EachBadLineOfTheKeysFileIsNamedOnceAndChangesNothing) {
  struct Case {
    std::string line;
    const char* message;  // what stderr says after "FILE:2: "
  };
  const Case cases[] = {
      {"B = nosuchkey", "no key called 'nosuchkey'; B keeps its keys"},
      {"Z = k", "no button called 'Z'"},
      {"B k", "not BUTTON = KEY"},
      {"B Y = k", "not BUTTON = KEY"},
      {"B =", "no key given; B keeps its keys"},
      {"B = k p", "'p' is the game's own key; B keeps its keys"},
      {"B = escape", "'escape' is the game's own key; B keeps its keys"},
      {"B = a b c d e f g h i", "more than 8 keys; B keeps its keys"},
      {"B = " + std::string(300, 'k'), "line too long"},
  };
  for (const Case& c : cases) {
    useDefaultKeys();
    GameDir dir;
    dir.writeText("keys.conf", "Y = u\n" + c.line + "\nX = i\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(readKeyFile(dir.file("keys.conf").c_str()), 1) << c.line;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "velmorine: " + dir.file("keys.conf") + ":2: " + c.message + "\n");
    EXPECT_EQ(buttonsOf(SDLK_b), std::vector<int>{13}) << c.line;
    EXPECT_EQ(buttonsOf(SDLK_k), kNone) << c.line;
    // The good lines around it are taken.
    EXPECT_EQ(buttonsOf(SDLK_u), std::vector<int>{15}) << c.line;
    EXPECT_EQ(buttonsOf(SDLK_i), std::vector<int>{14}) << c.line;
  }
}

// A FIFO in the keys file's place is no keys file: the start never waits for a writer to come.
// (Should the reader wait, one comes after three seconds with a line that moves B.)
TEST_F(DesktopTest, AKeysFileThatIsNoFileIsNeverWaitedOn) {
  GameDir dir;
  const std::string fifo = dir.file("keys.conf");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> read{false};
  std::atomic<bool> rescued{false};
  std::thread writer([&] {
    for (int i = 0; i < 300 && !read; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (read) return;
    rescued = true;
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      EXPECT_EQ(write(fd, "B = k\n", 6), 6);
      close(fd);
    }
  });
  useDefaultKeys();
  EXPECT_EQ(readKeyFile(fifo.c_str()), 0);
  read = true;
  writer.join();
  EXPECT_FALSE(rescued) << "the reader waited on the FIFO";
  EXPECT_EQ(buttonsOf(SDLK_b), std::vector<int>{13});
}

TEST(DesktopKeys, TheKeysFileLivesInThePlayersConfigFolder) {
  char path[kDesktopPathBytes];
  setenv("HOME", "/home/player", 1);
  setenv("XDG_CONFIG_HOME", "/home/player/cfg", 1);
  ASSERT_EQ(keyFilePath(path, sizeof path), 1);
  EXPECT_STREQ(path, "/home/player/cfg/velmorine/keys.conf");
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  ASSERT_EQ(keyFilePath(path, sizeof path), 1);
  EXPECT_STREQ(path, "/home/player/.config/velmorine/keys.conf");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_EQ(keyFilePath(path, sizeof path), 0);
  EXPECT_EQ(readKeyFile("/nonexistent/keys.conf"), 0) << "no file, no complaint";
}

// The window's pixel at (x, y) as red, green and blue.
SDL_Color windowPixel(SDL_Surface* window, int x, int y) {
  const Uint8* at = static_cast<const Uint8*>(window->pixels) + y * window->pitch +
                    x * window->format->BytesPerPixel;
  Uint32 value = 0;
  std::memcpy(&value, at, window->format->BytesPerPixel);
  SDL_Color c{};
  SDL_GetRGB(value, window->format, &c.r, &c.g, &c.b);
  return c;
}

bool sameColour(SDL_Color a, SDL_Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Classic SDL shows the game's screen through the desktop's own present: every game pixel a
// whole-factor block of its palette colour, in a window or centred on a black desktop.
TEST_F(DesktopTest, ScaledScreenCopiesEveryPixelAsAWholeBlock) {
  SDL_Surface* game = openScaledScreen(3, 0);
  ASSERT_NE(game, nullptr);
  ASSERT_EQ(game->w, 320);
  ASSERT_EQ(game->format->BitsPerPixel, 8);
  SDL_Surface* window = SDL_GetVideoSurface();
  ASSERT_EQ(window->w, 960);
  ASSERT_EQ(window->h, 720);
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] = {static_cast<Uint8>(i), static_cast<Uint8>(255 - i), static_cast<Uint8>(i * 7), 0};
  }
  SDL_SetPalette(game, SDL_LOGPAL, colours, 0, 256);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      static_cast<Uint8*>(game->pixels)[y * game->pitch + x] =
          static_cast<Uint8>((x * 3 + y) % 256);
    }
  }
  showScaledScreen(game);
  const int probes[][2] = {{0, 0}, {1, 0}, {2, 2}, {3, 0}, {959, 719}, {500, 301}, {478, 2}};
  for (const auto& p : probes) {
    const int index = (p[0] / 3 * 3 + p[1] / 3) % 256;
    EXPECT_TRUE(sameColour(windowPixel(window, p[0], p[1]), colours[index]))
        << "window pixel " << p[0] << "," << p[1];
  }

  // A new palette shows at the next frame.
  colours[0] = {250, 10, 20, 0};
  SDL_SetPalette(game, SDL_LOGPAL, colours, 0, 1);
  showScaledScreen(game);
  EXPECT_TRUE(sameColour(windowPixel(window, 1, 1), colours[0]));

  // Full screen: the largest whole factor that fits the desktop, centred on black.
  toggleScaledFullScreen();
  window = SDL_GetVideoSurface();
  showScaledScreen(game);
  const int factor = std::min(window->w / 320, window->h / 240);
  ASSERT_GE(factor, 1);
  const int left = (window->w - 320 * factor) / 2;
  const int top = (window->h - 240 * factor) / 2;
  EXPECT_TRUE(sameColour(windowPixel(window, left, top), colours[0]));
  EXPECT_TRUE(sameColour(windowPixel(window, left + factor * 5, top + factor * 7), colours[22]));
  if (left > 0) {
    EXPECT_TRUE(sameColour(windowPixel(window, left - 1, top), SDL_Color{0, 0, 0, 0}));
  }
  toggleScaledFullScreen();
  EXPECT_EQ(SDL_GetVideoSurface()->w, 960);
}
