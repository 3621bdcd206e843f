// What the machines with a keyboard and a gamepad share in reading them: a key's binding to one
// of the handheld's raw buttons, and a pad's stick, hat and buttons read as raw buttons.
#pragma once

#include <SDL.h>

// Which key stands for which of the handheld's raw buttons (0-18), in the machine's key codes.
struct KeyBinding {
  int key;
  int button;
};

// A stick pushed less than this far (of 32767) is at rest: worn sticks never quite centre.
const int kStickDeadZone = 12000;

// A gamepad's buttons by where they sit, whatever order a machine reports them in.
enum PadButton {
  kPadSouth,
  kPadEast,
  kPadWest,
  kPadNorth,
  kPadLeftShoulder,
  kPadRightShoulder,
  kPadBack,
  kPadStart,
  kPadStickPress,
  kPadUp,
  kPadDown,
  kPadLeft,
  kPadRight,
  kPadOther  // no raw button (the guide, triggers, the second stick)
};

// The raw button a pad's button stands for: the face buttons as on the handheld (south X, east B,
// west A, north Y), shoulders L and R, back Select, start Start, the stick press, the d-pad.
int rawButtonOfPad(PadButton button);

// 1 while raw button b is held on the pad: a direction (0 up, 2 left, 4 down, 6 right) by the
// first stick or the first hat, anything else by the pad's buttons, `order` naming each of them
// in the machine's numbering (`count` of them).
int padHolds(SDL_Joystick* pad, const PadButton* order, int count, int b);
