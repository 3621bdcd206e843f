// A gamepad read as the handheld's raw buttons, the same on every machine that has one.
#include "platform/controls.h"

namespace {

const int kRawOfPad[kPadOther] = {14, 13, 12, 15, 10, 11, 9, 8, 18, 0, 4, 2, 6};

bool stickOrHatHolds(SDL_Joystick* pad, int b) {
  const int axisX = SDL_JoystickNumAxes(pad) > 0 ? SDL_JoystickGetAxis(pad, 0) : 0;
  const int axisY = SDL_JoystickNumAxes(pad) > 1 ? SDL_JoystickGetAxis(pad, 1) : 0;
  const Uint8 hat = SDL_JoystickNumHats(pad) > 0 ? SDL_JoystickGetHat(pad, 0) : SDL_HAT_CENTERED;
  switch (b) {
    case 0:
      return axisY < -kStickDeadZone || (hat & SDL_HAT_UP) != 0;
    case 2:
      return axisX < -kStickDeadZone || (hat & SDL_HAT_LEFT) != 0;
    case 4:
      return axisY > kStickDeadZone || (hat & SDL_HAT_DOWN) != 0;
    case 6:
      return axisX > kStickDeadZone || (hat & SDL_HAT_RIGHT) != 0;
    default:
      return false;
  }
}

}  // namespace

int rawButtonOfPad(PadButton button) {
  return button >= 0 && button < kPadOther ? kRawOfPad[button] : -1;
}

int padHolds(SDL_Joystick* pad, const PadButton* order, int count, int b) {
  if (pad == NULL) return 0;
  if (stickOrHatHolds(pad, b)) return 1;
  const int has = SDL_JoystickNumButtons(pad);
  for (int i = 0; i < count && i < has; ++i) {
    if (rawButtonOfPad(order[i]) == b && SDL_JoystickGetButton(pad, i) == 1) return 1;
  }
  return 0;
}
