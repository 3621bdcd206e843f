// The OpenDingux platform on this machine, through SDL's dummy video driver: the built-in
// buttons, which the firmware sends as keys, reach the game's buttons of the same letters; the
// Home key pauses; the saves and keys.conf live under $HOME; the pictures come from the
// program's own folder.
#include <gtest/gtest.h>
#include <stdlib.h>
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
