// A desktop: buttons from the keyboard and any gamepad, a scaled window, and no device menu.
#include <cstdlib>

#include "shell/platform.h"

namespace {

const int kStickDeadZone = 12000;

// Closing the window or pressing Escape holds Start, L and R for the rest of the run.
bool quitRequested = false;

void desktopPump() {
  // Every pending event is taken, not just one: a desktop sends mouse and window events that
  // would otherwise pile up, and the close request must not be missed.
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) quitRequested = true;
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) quitRequested = true;
  }
}

struct KeyBinding {
  SDLKey key;
  int button;
};

// Arrows are the stick (two at once make a diagonal); the keypad has the diagonals too.
const KeyBinding kKeys[] = {
    {SDLK_UP, 0},     {SDLK_LEFT, 2},      {SDLK_DOWN, 4},      {SDLK_RIGHT, 6},
    {SDLK_KP8, 0},    {SDLK_KP7, 1},       {SDLK_KP4, 2},       {SDLK_KP1, 3},
    {SDLK_KP2, 4},    {SDLK_KP3, 5},       {SDLK_KP6, 6},       {SDLK_KP9, 7},
    {SDLK_RETURN, 8}, {SDLK_KP_ENTER, 8},  {SDLK_BACKSPACE, 9}, {SDLK_l, 10},
    {SDLK_r, 11},     {SDLK_a, 12},        {SDLK_b, 13},        {SDLK_x, 14},
    {SDLK_y, 15},     {SDLK_PLUS, 16},     {SDLK_EQUALS, 16},   {SDLK_KP_PLUS, 16},
    {SDLK_MINUS, 17}, {SDLK_KP_MINUS, 17}, {SDLK_c, 18}};

// A gamepad seen as a standard controller: face buttons by position (south X, east B,
// west A, north Y, as on the handheld), shoulders L and R, back Select, start Start.
const int kPadButton[] = {14, 13, 12, 15, 9, -1, 8, 18, -1, 10, 11, 0, 4, 2, 6};

bool padDirection(SDL_Joystick* joy, int b) {
  const int axisX = SDL_JoystickNumAxes(joy) > 0 ? SDL_JoystickGetAxis(joy, 0) : 0;
  const int axisY = SDL_JoystickNumAxes(joy) > 1 ? SDL_JoystickGetAxis(joy, 1) : 0;
  const Uint8 hat = SDL_JoystickNumHats(joy) > 0 ? SDL_JoystickGetHat(joy, 0) : SDL_HAT_CENTERED;
  switch (b) {
    case 0:
      return axisY < -kStickDeadZone || (hat & SDL_HAT_UP);
    case 2:
      return axisX < -kStickDeadZone || (hat & SDL_HAT_LEFT);
    case 4:
      return axisY > kStickDeadZone || (hat & SDL_HAT_DOWN);
    case 6:
      return axisX > kStickDeadZone || (hat & SDL_HAT_RIGHT);
    default:
      return false;
  }
}

bool padButton(int b) {
  SDL_Joystick* joy = joystickHandle();
  if (joy == NULL) return false;
  if (padDirection(joy, b)) return true;
  const int count = SDL_JoystickNumButtons(joy);
  for (int i = 0; i < static_cast<int>(sizeof kPadButton / sizeof kPadButton[0]); ++i) {
    if (kPadButton[i] == b && i < count && SDL_JoystickGetButton(joy, i) == 1) return true;
  }
  return false;
}

int desktopButton(int b) {
  if (quitRequested && (b == 8 || b == 10 || b == 11)) return 1;
  const Uint8* keys = SDL_GetKeyState(NULL);
  const int count = sizeof kKeys / sizeof kKeys[0];
  for (int i = 0; i < count; ++i) {
    if (kKeys[i].button == b && keys != NULL && keys[kKeys[i].key]) return 1;
  }
  return padButton(b) ? 1 : 0;
}

}  // namespace

// A desktop player starts the game where its files are (./play.sh does): the directory stays.
void enterGameDirectory(const char*) {}

void useNativePlatform() {
  // A 320x240 screen is tiny on a desktop monitor: sdl12-compat scales the window by a whole
  // factor with crisp pixels, while the game still sees its 320x240 8-bit screen. A player's
  // own setting wins.
  setenv("SDL12COMPAT_WINDOW_SCALING", "3", 0);
  setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
  setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", "1", 0);
  platform.pumpEvents = desktopPump;
  platform.rawButton = desktopButton;
}
