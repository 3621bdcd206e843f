// A PortMaster handheld (ArkOS, ROCKNIX, muOS, Knulli, AmberELEC on ARM64): SDL 1.2 is the
// bundled sdl12-compat over the device's SDL 2, the buttons come through SDL 2's game controller
// mapping that PortMaster provides, the screen shows the game whole at the largest whole factor,
// centred; the game, its saves and keys.conf share the port's folder, and the launcher hands the
// device back to its menu.
#include "platform/portmaster/portmaster.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/controls.h"
#include "platform/files/posix_files.h"
#include "platform/key_file.h"
#include "platform/platform.h"
#include "platform/sdl12_compat.h"

namespace {

const int kPathBytes = 1024;
const int kKeyCodes = SDLK_LAST;

// SDL 2's game controller buttons in its order, each taken by the letter printed on it, and so
// named where the handheld has that letter (B east, A west, Y north, X south). Back is Select,
// the left stick's press the stick press. The guide and the right stick are left to the system
// (its hotkey).
const PadButton kControllerOrder[kControllerButtons] = {
    kPadEast,          kPadWest,  kPadNorth,      kPadSouth, kPadBack,
    kPadOther,         kPadStart, kPadStickPress, kPadOther, kPadLeftShoulder,
    kPadRightShoulder, kPadUp,    kPadDown,       kPadLeft,  kPadRight};

bool keyDown[kKeyCodes];
int latched[kRawButtons];
// The system wants the game to end (SIGTERM, which SDL turns into SDL_QUIT): it ends as the
// quit chord ends it, settings stored.
bool quitRequested = false;
bool screenSeen = false;

void portPump() {
  for (int b = 0; b < kRawButtons; ++b) latched[b] = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        quitRequested = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const int key = event.key.keysym.sym;
        if (key <= SDLK_UNKNOWN || key >= kKeyCodes) break;
        keyDown[key] = event.type == SDL_KEYDOWN;
        const int button = buttonOfKey(key);
        if (event.type == SDL_KEYDOWN && button >= 0) latched[button] = 1;
        break;
      }
      case SDL_JOYBUTTONDOWN: {
        // A tap shorter than a frame still reaches the next input sample.
        const int button = portmasterButtonOfController(event.jbutton.button);
        if (button >= 0) latched[button] = 1;
        break;
      }
      default:
        break;
    }
  }
}

bool controllerHolds(int b) {
  // The left stick and the hat as directions, the buttons by their letters.
  return padHolds(joystickHandle(), kControllerOrder, kControllerButtons, b) != 0;
}

int portButton(int b) {
  if (b < 0 || b >= kRawButtons) return 0;
  if (quitChordHeld(quitRequested, b)) return 1;
  if (latched[b] || controllerHolds(b)) return 1;
  for (int i = 0; i < boundKeyCount; ++i) {
    const int key = boundKeys[i].key;
    if (boundKeys[i].button == b && key > SDLK_UNKNOWN && key < kKeyCodes && keyDown[key]) {
      return 1;
    }
  }
  return 0;
}

int portFrameEnded() {
  int held[kRawButtons];
  for (int b = 0; b < kRawButtons; ++b) held[b] = portButton(b);
  return portmasterQuitChord(held);
}

void portFramePresented() {
  if (!screenSeen) keepToWholeFactors(0);
  screenSeen = true;
}

}  // namespace

int portmasterButtonOfController(int button) {
  return button >= 0 && button < kControllerButtons ? rawButtonOfPad(kControllerOrder[button]) : -1;
}

int portmasterQuitChord(const int* held) {
  const bool start = held[8] != 0;
  return start && (held[9] != 0 || (held[10] != 0 && held[11] != 0)) ? 1 : 0;
}

void enterGameDirectory(const char* argv0) {
  // The launcher starts the game in the port's folder; started any other way, the program's own
  // file says where that folder is.
  char dir[kPathBytes];
  if (programFolder(argv0, dir, kPathBytes) != 0) return;
  if (chdir(dir) != 0) {
    // Left where it was started: the launcher's folder is the port's.
  }
}

void useNativePlatform() {
  // sdl12-compat reads these as SDL starts: the pad as SDL 2's game controller (so PortMaster's
  // mapping names its buttons), and crisp pixels. A player's own setting wins.
  setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", "1", 0);
  setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
  memset(keyDown, 0, sizeof keyDown);
  quitRequested = false;
  screenSeen = false;
  bindKeys(kKeyboardKeys, kSmallKeyboardKeyCount);
  readKeyFile("keys.conf", NULL);
  platform.pumpEvents = portPump;
  platform.rawButton = portButton;
  platform.frameEnded = portFrameEnded;
  platform.framePresented = portFramePresented;
  platform.alwaysFullScreen = 1;
  // SD cards again: what is not flushed is lost when the device is switched off.
  platform.syncEverything = 1;
}
