// The OpenDingux platform on this machine, through SDL's dummy video driver: the built-in
// buttons, which the firmware sends as keys, reach the game's buttons of the same letters; the
// Home key pauses; the saves and keys.conf live under $HOME; the pictures come from the
// program's own folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/opendingux/opendingux.h"
#include "platform/platform.h"
#include "support/game_dir.h"

namespace fs = std::filesystem;

namespace {

void pushKey(int key, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = static_cast<SDLKey>(key);
  ASSERT_EQ(SDL_PushEvent(&event), 0);
}

std::vector<int> heldButtons() {
  std::vector<int> held;
  for (int b = 0; b < kRawButtons; ++b) {
    if (platform.rawButton(b)) held.push_back(b);
  }
  return held;
}

// A fresh platform on SDL's dummy screen, in a home of its own.
class OpenDinguxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousHome_ = getenv("HOME") != nullptr ? getenv("HOME") : "";
    setenv("HOME", home_.path().c_str(), 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_NE(SDL_SetVideoMode(320, 240, 8, 0), nullptr);
  }
  void start(const std::string& keysFile = "") {
    if (!keysFile.empty()) home_.writeText(".velmorine/keys.conf", keysFile);
    enterGameDirectory(nullptr);
    useNativePlatform();
  }
  void TearDown() override {
    SDL_Quit();
    setenv("HOME", previousHome_.c_str(), 1);
  }
  GameDir home_;
  std::string previousHome_;
};

}  // namespace

TEST_F(OpenDinguxTest, EachBuiltInButtonIsTheGameButtonOfItsLetter) {
  start();
  struct Case {
    const char* name;
    int key;
    std::vector<int> buttons;
  };
  const Case cases[] = {
      {"A (Left Ctrl)", SDLK_LCTRL, {12}},
      {"B (Left Alt)", SDLK_LALT, {13}},
      {"X (Left Shift)", SDLK_LSHIFT, {14}},
      {"Y (Space)", SDLK_SPACE, {15}},
      {"L (Tab)", SDLK_TAB, {10}},
      {"R (Backspace)", SDLK_BACKSPACE, {11}},
      {"Start (Return)", SDLK_RETURN, {8}},
      {"Select (Escape)", SDLK_ESCAPE, {9}},
      {"up", SDLK_UP, {0}},
      {"left", SDLK_LEFT, {2}},
      {"down", SDLK_DOWN, {4}},
      {"right", SDLK_RIGHT, {6}},
      {"a key no button has", SDLK_RCTRL, {}},
      {"a desktop's letter", SDLK_a, {}},
  };
  for (const Case& c : cases) {
    pushKey(c.key, true);
    platform.pumpEvents();
    EXPECT_EQ(heldButtons(), c.buttons) << c.name << " held";
    pushKey(c.key, false);
    platform.pumpEvents();
    EXPECT_EQ(heldButtons(), std::vector<int>{}) << c.name << " let go";
  }
}

TEST_F(OpenDinguxTest, TwoArrowsMakeADiagonalAndATapStillReachesTheFrame) {
  start();
  pushKey(SDLK_UP, true);
  pushKey(SDLK_LEFT, true);
  platform.pumpEvents();
  EXPECT_EQ(heldButtons(), (std::vector<int>{0, 2}));
  pushKey(SDLK_UP, false);
  pushKey(SDLK_LEFT, false);
  // Down and up again between two frames: the next sample still sees B.
  pushKey(SDLK_LALT, true);
  pushKey(SDLK_LALT, false);
  platform.pumpEvents();
  EXPECT_EQ(heldButtons(), std::vector<int>{13});
  platform.pumpEvents();
  EXPECT_EQ(heldButtons(), std::vector<int>{});
}

TEST_F(OpenDinguxTest, HomePausesAndTheButtonThatPlaysOnIsNoMove) {
  start();
  pushKey(SDLK_HOME, true);
  pushKey(SDLK_HOME, false);
  pushKey(SDLK_LCTRL, true);
  platform.pumpEvents();  // paused, then played on by A, in one pump
  EXPECT_EQ(openDinguxPaused(), 0);
  EXPECT_EQ(heldButtons(), std::vector<int>{}) << "A ended the pause; it is not the game's yet";
  pushKey(SDLK_LCTRL, false);
  pushKey(SDLK_LCTRL, true);
  platform.pumpEvents();
  EXPECT_EQ(heldButtons(), std::vector<int>{12}) << "pressed again, A is the game's";
}

TEST_F(OpenDinguxTest, SavesAndKeysLiveUnderHomeAndPicturesBesideTheProgram) {
  start("A = space\nY = lctrl\nB = home\n");
  EXPECT_EQ(fs::current_path(), fs::canonical(home_.file(".velmorine")));
  for (const char* folder : {"save", "replay", "replay/0"}) {
    EXPECT_TRUE(fs::is_directory(home_.file(std::string(".velmorine/") + folder))) << folder;
  }
  // The player's own keys: A and Y swapped; Home stays the pause's.
  pushKey(SDLK_SPACE, true);
  platform.pumpEvents();
  EXPECT_EQ(heldButtons(), std::vector<int>{12});
  pushKey(SDLK_SPACE, false);
  pushKey(SDLK_LCTRL, true);
  platform.pumpEvents();
  EXPECT_EQ(heldButtons(), std::vector<int>{15});
  const fs::path program = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(std::string(dataPath("image/color.bmp")),
            (program.parent_path() / "image/color.bmp").string());
}

TEST_F(OpenDinguxTest, WithoutAHomeItPlaysFromTheProgramsFolder) {
  unsetenv("HOME");
  enterGameDirectory(nullptr);
  useNativePlatform();
  const fs::path program = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(fs::current_path(), program.parent_path());
  EXPECT_EQ(std::string(dataPath("image/color.bmp")), "image/color.bmp");
}

TEST(OpenDinguxScreen, TheFramebuffersSizeChoosesTheFactorAndTheGameIsCentred) {
  struct Case {
    int width, height, factor, left, top;
  };
  const Case cases[] = {
      {320, 240, 1, 0, 0},    // the gcw0 family's own screen
      {640, 480, 2, 0, 0},    // the RG350M's
      {480, 272, 1, 80, 16},  // a wider one: centred at its own size
      {960, 720, 3, 0, 0},     {1024, 768, 3, 32, 24},
      {639, 479, 1, 159, 119},  // a pixel short of 2x on both sides
      {320, 480, 1, 0, 120},    // the narrow side decides
      {319, 240, 0, 159, 120},  // not even the game's own size fits
  };
  for (const Case& c : cases) {
    const OpenDinguxPlacement at = openDinguxPlacement(c.width, c.height);
    EXPECT_EQ(at.factor, c.factor) << c.width << "x" << c.height;
    if (c.factor == 0) continue;
    EXPECT_EQ(at.left, c.left) << c.width << "x" << c.height;
    EXPECT_EQ(at.top, c.top) << c.width << "x" << c.height;
  }
}

// Through the seam on the dummy display (1024x768 here): the game draws on its own 320x240
// screen, and each frame lands on the whole display at 3x, centred, black around.
TEST(OpenDinguxScreen, AFrameFillsTheDisplayAtItsFactorWithBlackAround) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  useNativePlatform();
  SDL_Surface* game = platform.openScreen(0);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->w, 320);
  EXPECT_EQ(game->h, 240);
  EXPECT_EQ(game->format->BitsPerPixel, 8);
  SDL_Surface* display = SDL_GetVideoSurface();
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display->w, 1024);
  ASSERT_EQ(display->h, 768);
  SDL_Color colours[3] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}};
  SDL_SetColors(game, colours, 0, 3);
  SDL_FillRect(game, nullptr, 1);
  SDL_Rect corner = {319, 239, 1, 1};
  SDL_FillRect(game, &corner, 2);
  platform.showScreen(game);
  auto pixel = [&](int x, int y) {
    Uint32 value = 0;
    const Uint8* at = static_cast<const Uint8*>(display->pixels) + y * display->pitch +
                      x * display->format->BytesPerPixel;
    memcpy(&value, at, display->format->BytesPerPixel);
    return value;
  };
  const Uint32 black = SDL_MapRGB(display->format, 0, 0, 0);
  const Uint32 red = SDL_MapRGB(display->format, 255, 0, 0);
  const Uint32 blue = SDL_MapRGB(display->format, 0, 0, 255);
  EXPECT_EQ(pixel(31, 24), black) << "left of the picture";
  EXPECT_EQ(pixel(32, 23), black) << "above the picture";
  EXPECT_EQ(pixel(32, 24), red) << "the picture's first pixel";
  EXPECT_EQ(pixel(32 + 956, 24 + 719), red) << "left of the last game pixel's block";
  EXPECT_EQ(pixel(32 + 957, 24 + 716), red) << "above the last game pixel's block";
  EXPECT_EQ(pixel(32 + 957, 24 + 717), blue) << "the last game pixel, 3x3";
  EXPECT_EQ(pixel(32 + 959, 24 + 719), blue);
  EXPECT_EQ(pixel(32 + 960, 24 + 719), black) << "right of the picture";
  EXPECT_EQ(pixel(32 + 959, 24 + 720), black) << "below the picture";
  SDL_Quit();
}
