// The PortMaster platform on this machine, through SDL's dummy drivers: the pad's buttons by the
// letters printed on them, and the two quit chords, which end the game with its settings stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persist/settings.h"
#include "platform/platform.h"
#include "platform/portmaster/portmaster.h"
#include "program/app.h"
#include "support/game_dir.h"

namespace {

std::vector<int> chord(std::initializer_list<int> buttons) {
  std::vector<int> held(kRawButtons, 0);
  for (int b : buttons) held[b] = 1;
  return held;
}

enum { kStart = 8, kSelect = 9, kL = 10, kR = 11, kA = 12 };

}  // namespace

TEST(PortMasterButtons, EachControllerButtonIsTheGameButtonPrintedOnIt) {
  struct Case {
    int button;  // SDL 2's game controller order, as sdl12-compat numbers it
    int raw;
  };
  // a (bottom, printed B), b (right, A), x (left, Y), y (top, X), back, guide, start, left stick,
  // right stick, shoulders, d-pad; then past the end.
  const Case cases[] = {{0, 13}, {1, 12}, {2, 15}, {3, 14},  {4, 9},   {5, -1},
                        {6, 8},  {7, 18}, {8, -1}, {9, 10},  {10, 11}, {11, 0},
                        {12, 4}, {13, 2}, {14, 6}, {15, -1}, {-1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(portmasterButtonOfController(c.button), c.raw) << "controller button " << c.button;
  }
}

TEST(PortMasterButtons, QuitChords) {
  struct Case {
    const char* name;
    std::vector<int> held;
    int quits;
  };
  const Case cases[] = {
      {"Start+Select", chord({kStart, kSelect}), 1},
      {"Start+L+R", chord({kStart, kL, kR}), 1},
      {"Start+Select with A", chord({kStart, kSelect, kA}), 1},
      {"Start alone", chord({kStart}), 0},
      {"Select alone", chord({kSelect}), 0},
      {"Start+L", chord({kStart, kL}), 0},
      {"Start+R", chord({kStart, kR}), 0},
      {"Select+L+R", chord({kSelect, kL, kR}), 0},
      {"nothing", chord({}), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(portmasterQuitChord(c.held.data()), c.quits) << c.name;
}

namespace {

// Holds Start and Select (a keyboard's Enter and Backspace on the port) from this frame on.
int framesShown = 0;
void holdStartSelectAtFrame5() {
  if (++framesShown != 5) return;
  for (SDLKey key : {SDLK_RETURN, SDLK_BACKSPACE}) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
  }
}

}  // namespace

TEST(PortMasterRun, StartAndSelectEndTheGameWithItsSettingsStored) {
  GameDir dir;
  useNativePlatform();
  platform.framePresented = holdStartSelectAtFrame5;
  framesShown = 0;
  char name[] = "velmorine";
  char* argv[] = {name, nullptr};
  ASSERT_EQ(runProgram(1, argv), 0);
  // Pressed as frame 5 was shown, the keys reach its pump: the chord ends that frame.
  EXPECT_EQ(framesShown, 5);
  const std::vector<std::int32_t> config = dir.readWords(kSettingsFile);
  ASSERT_EQ(config.size(), 1024u);
  EXPECT_EQ(config[kWordPlayFrames], 5);
}
