// A desktop: buttons from the keyboard and any gamepad, a scaled window that also goes full
// screen, a pause, data and saves in their own folders, and no device menu.
#include "platform/desktop/desktop.h"

#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

namespace {

const int kStickDeadZone = 12000;
const int kPausePollMs = 20;
const int kPadGuideButton = 5;  // the pad's centre button pauses, as P does
const char* const kCaption = "Velmorine";
const char* const kPausedCaption = "Velmorine (paused)";

// Closing the window, Escape or a signal to end holds Start, L and R for the rest of the run.
bool quitRequested = false;
volatile sig_atomic_t endSignalSeen = 0;

bool pausedByPlayer = false;
bool windowUnfocused = false;
bool windowMinimised = false;

// Presses seen by the event pump since the last one, so that a tap shorter than a frame still
// reaches the next input sample.
int latched[kRawButtons];
// An Enter that went down with Alt toggled full screen; it is not Start until it is let go.
bool enterSwallowed = false;
// Whether the renderer's scale has been made whole since the screen last changed.
bool scaleChecked = false;

char dataFileBuffer[2 * kDesktopPathBytes];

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
const int kKeyCount = sizeof kKeys / sizeof kKeys[0];

// A gamepad seen as a standard controller: face buttons by position (south X, east B,
// west A, north Y, as on the handheld), shoulders L and R, back Select, start Start.
const int kPadButton[] = {14, 13, 12, 15, 9, -1, 8, 18, -1, 10, 11, 0, 4, 2, 6};
const int kPadButtonCount = sizeof kPadButton / sizeof kPadButton[0];

bool isEnter(SDLKey key) {
  return key == SDLK_RETURN || key == SDLK_KP_ENTER;
}

void endSignal(int) {
  endSignalSeen = 1;
}

// Every way of ending the program from outside stores the settings first, as the chord does.
void catchEndSignals() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = endSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &action, NULL);
  sigaction(SIGINT, &action, NULL);
  sigaction(SIGTERM, &action, NULL);
}

// Copies a symbol's address into a function pointer without the object-to-function cast that
// older C++ forbids.
template <typename Function>
bool findSymbol(void* library, const char* name, Function& function) {
  void* symbol = dlsym(library, name);
  if (symbol == NULL) return false;
  memcpy(&function, &symbol, sizeof function);
  return true;
}

// sdl12-compat shows the 320x240 screen through an SDL 2 renderer that stretches it over the
// whole display (4.5 times on 1080 lines: uneven pixels). It hands out its SDL 2 window, so the
// renderer can be told to keep to whole factors, centred between black borders; the window may
// then take any size the player drags it to. Classic SDL 1.2 has no such window and shows full
// screen in a video mode of its own; nothing to do there.
void keepScaleWhole() {
  scaleChecked = true;
  typedef void* (*GetWindow)();
  typedef void* (*GetRenderer)(void*);
  typedef int (*SetIntegerScale)(void*, int);
  typedef void (*SetResizable)(void*, int);
  typedef void (*SetMinimumSize)(void*, int, int);
  GetWindow getWindow = NULL;
  GetRenderer getRenderer = NULL;
  SetIntegerScale setIntegerScale = NULL;
  SetResizable setResizable = NULL;
  SetMinimumSize setMinimumSize = NULL;
  if (!findSymbol(RTLD_DEFAULT, "SDL12COMPAT_GetWindow", getWindow)) return;
  void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (sdl2 == NULL) return;
  void* window = getWindow();
  if (window != NULL && findSymbol(sdl2, "SDL_GetRenderer", getRenderer) &&
      findSymbol(sdl2, "SDL_RenderSetIntegerScale", setIntegerScale)) {
    void* renderer = getRenderer(window);
    if (renderer != NULL) setIntegerScale(renderer, 1);
  }
  if (window != NULL && findSymbol(sdl2, "SDL_SetWindowResizable", setResizable) &&
      findSymbol(sdl2, "SDL_SetWindowMinimumSize", setMinimumSize)) {
    setMinimumSize(window, 320, 240);
    setResizable(window, 1);
  }
  dlclose(sdl2);
}

void toggleFullScreen() {
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (screen == NULL) return;
  SDL_WM_ToggleFullScreen(screen);
  scaleChecked = false;
}

void handleKeyDown(const SDL_keysym& key) {
  if (key.sym == SDLK_ESCAPE) quitRequested = true;
  if (key.sym == SDLK_F11 || (isEnter(key.sym) && (key.mod & KMOD_ALT) != 0)) {
    if (isEnter(key.sym)) enterSwallowed = true;
    toggleFullScreen();
    return;
  }
  if (key.sym == SDLK_p) pausedByPlayer = !pausedByPlayer;
  for (int i = 0; i < kKeyCount; ++i) {
    if (kKeys[i].key == key.sym) latched[kKeys[i].button] = 1;
  }
}

void handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quitRequested = true;
      break;
    case SDL_KEYDOWN:
      handleKeyDown(event.key.keysym);
      break;
    case SDL_KEYUP:
      if (isEnter(event.key.keysym.sym)) enterSwallowed = false;
      break;
    case SDL_JOYBUTTONDOWN:
      if (event.jbutton.button == kPadGuideButton) pausedByPlayer = !pausedByPlayer;
      if (event.jbutton.button < kPadButtonCount && kPadButton[event.jbutton.button] >= 0) {
        latched[kPadButton[event.jbutton.button]] = 1;
      }
      break;
    case SDL_ACTIVEEVENT:
      if ((event.active.state & SDL_APPINPUTFOCUS) != 0) windowUnfocused = event.active.gain == 0;
      if ((event.active.state & SDL_APPACTIVE) != 0) windowMinimised = event.active.gain == 0;
      break;
    default:
      break;
  }
}

void takeEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handleEvent(event);
  if (endSignalSeen) quitRequested = true;
}

void desktopPump() {
  // Every pending event is taken, not just one: a desktop sends mouse and window events that
  // would otherwise pile up, and the close request must not be missed.
  for (int b = 0; b < kRawButtons; ++b) latched[b] = 0;
  takeEvents();
  if (!desktopPaused() || quitRequested) return;
  // No frame passes while paused: the pace finds the frame long over and does not make it up,
  // so the game's own count of time never sees the pause. Sound holds still too.
  SDL_WM_SetCaption(kPausedCaption, "");
  SDL_PauseAudio(1);
  while (desktopPaused() && !quitRequested) {
    SDL_Delay(kPausePollMs);
    takeEvents();
  }
  SDL_PauseAudio(0);
  SDL_WM_SetCaption(kCaption, "");
  // What was pressed to come back (a click, the pause key) is not a move in the game.
  for (int b = 0; b < kRawButtons; ++b) latched[b] = 0;
}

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
  for (int i = 0; i < kPadButtonCount; ++i) {
    if (kPadButton[i] == b && i < count && SDL_JoystickGetButton(joy, i) == 1) return true;
  }
  return false;
}

int desktopButton(int b) {
  if (b < 0 || b >= kRawButtons) return 0;
  if (quitRequested && (b == 8 || b == 10 || b == 11)) return 1;
  if (latched[b]) return 1;
  const Uint8* keys = SDL_GetKeyState(NULL);
  for (int i = 0; i < kKeyCount; ++i) {
    if (kKeys[i].button != b || keys == NULL || !keys[kKeys[i].key]) continue;
    if (isEnter(kKeys[i].key) && enterSwallowed) continue;
    return 1;
  }
  return padButton(b) ? 1 : 0;
}

void desktopFramePresented() {
  if (!scaleChecked) keepScaleWhole();
}

int desktopCommandLine(int argc, char** argv) {
  const int status = readDesktopOptions(argc, argv, desktopOptions);
  if (status >= 0) return status;
  return settleDesktopFolders(desktopOptions, argv[0]) == 0 ? -1 : 1;
}

const char* desktopDataFile(const char* name) {
  if (desktopOptions.dataDir[0] == '\0') return name;
  snprintf(dataFileBuffer, sizeof dataFileBuffer, "%s/%s", desktopOptions.dataDir, name);
  return dataFileBuffer;
}

// The window's size is chosen here, once SDL can say how large the desktop is: the player's
// --scale, else the player's own sdl12-compat setting, else the largest whole factor up to 3
// that fits.
uint32_t desktopPrepareScreen(int) {
  char scale[16];
  if (desktopOptions.scale > 0) {
    snprintf(scale, sizeof scale, "%d", desktopOptions.scale);
    setenv("SDL12COMPAT_WINDOW_SCALING", scale, 1);
  } else if (getenv("SDL12COMPAT_WINDOW_SCALING") == NULL) {
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    const int fit = info != NULL && info->current_w > 0 && info->current_h > 0
                        ? fittingWindowScale(info->current_w, info->current_h)
                        : 3;
    snprintf(scale, sizeof scale, "%d", fit);
    setenv("SDL12COMPAT_WINDOW_SCALING", scale, 1);
  }
  return desktopOptions.fullScreen ? SDL_FULLSCREEN : 0;
}

// A game started from the desktop's menu has no terminal: the reason it ends goes to a message
// box too, where SDL 2 (under sdl12-compat) can show one. Classic SDL 1.2 has none, and a dummy
// video driver (a test, a headless run) has no screen to show it on.
void desktopTellPlayer(const char* message) {
  const char* driver = getenv("SDL_VIDEODRIVER");
  if (driver != NULL && strcmp(driver, "dummy") == 0) return;
  typedef int (*ShowMessageBox)(Uint32, const char*, const char*, void*);
  const Uint32 kErrorBox = 0x10;
  ShowMessageBox show = NULL;
  void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (sdl2 == NULL) return;
  if (findSymbol(sdl2, "SDL_ShowSimpleMessageBox", show)) show(kErrorBox, kCaption, message, NULL);
  dlclose(sdl2);
}

}  // namespace

int desktopPaused() {
  return pausedByPlayer || windowUnfocused || windowMinimised ? 1 : 0;
}

// The folders are settled with the options (readCommandLine): a desktop player may start the
// game anywhere.
void enterGameDirectory(const char*) {}

void useNativePlatform() {
  // A 320x240 screen is tiny on a desktop monitor: sdl12-compat scales the window by a whole
  // factor with crisp pixels, while the game still sees its 320x240 8-bit screen. A player's
  // own setting wins.
  setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
  setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", "1", 0);
  catchEndSignals();
  platform.pumpEvents = desktopPump;
  platform.rawButton = desktopButton;
  platform.framePresented = desktopFramePresented;
  platform.readCommandLine = desktopCommandLine;
  platform.prepareScreen = desktopPrepareScreen;
  platform.dataFile = desktopDataFile;
  platform.tellPlayer = desktopTellPlayer;
  platform.windowIcon = "image/icon.bmp";
}
