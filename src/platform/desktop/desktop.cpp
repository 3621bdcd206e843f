// A desktop: buttons from the keyboard (the player's own keys if set) and any gamepad, a scaled
// window that also goes full screen, a pause that shows, a mute, data and saves in their own
// folders, and no device menu.
#include "platform/desktop/desktop.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/controls.h"
#include "platform/files/store_worker.h"
#include "platform/key_file.h"
#include "platform/platform.h"

namespace {

const int kPausePollMs = 20;
const int kPadGuideButton = 5;  // the pad's centre button pauses, as P does
const int kKeyCodes = SDLK_LAST;

// Closing the window, Escape twice or the system asking the program to end holds Start, L and R
// for the rest of the run.
bool quitRequested = false;
volatile sig_atomic_t endRequested = 0;

// Paused by P, Escape or the pad's guide button, or by the window leaving the player's sight;
// only a key (or a pad button) brings the game back, whatever became of the window meanwhile.
bool paused = false;
bool muted = false;
// While a replay plays, the caption says so: the buttons of the game are not the player's.
bool replaying = false;
// No display to show the game on: said once the replay named, if any, has been judged.
bool noDisplay = false;

// Presses seen by the event pump since the last one, so that a tap shorter than a frame still
// reaches the next input sample.
int latched[kRawButtons];
bool decideLatched = false;
// Keys that did something else as they went down (Alt+Enter switched the screen, a key ended
// the pause): they are not the game's until they are let go.
bool swallowed[kKeyCodes];
// Whether the system has seen the screen since it last changed.
bool screenSeen = false;
// Classic SDL 1.2 shows the screen only at its own size: the desktop scales it itself, from the
// game's own 320x240 screen.
bool scalesItself = false;
SDL_Surface* gameScreen = NULL;

char dataFileBuffer[2 * kDesktopPathBytes];
const char* const kCaption = "Velmorine";
char keyFileBuffer[kDesktopPathBytes];

// A gamepad seen as a standard controller (SDL 2's game controller order, as sdl12-compat
// reports it).
const PadButton kPadButton[] = {kPadSouth, kPadEast,         kPadWest,          kPadNorth,
                                kPadBack,  kPadOther,        kPadStart,         kPadStickPress,
                                kPadOther, kPadLeftShoulder, kPadRightShoulder, kPadUp,
                                kPadDown,  kPadLeft,         kPadRight};
const int kPadButtonCount = sizeof kPadButton / sizeof kPadButton[0];

bool isEnter(SDLKey key) {
  return key == SDLK_RETURN || key == SDLK_KP_ENTER;
}

// Enter and Space decide wherever B does; Enter is Start for the game as well.
bool isDecideKey(SDLKey key) {
  return isEnter(key) || key == SDLK_SPACE;
}

bool isModifier(SDLKey key) {
  return key >= SDLK_NUMLOCK && key <= SDLK_COMPOSE;
}

// The volume the player just set, shown in the caption until this tick.
int shownVolume = -1;
Uint32 volumeShownUntil = 0;
const Uint32 kVolumeShownMs = 1500;

void showCaption() {
  char caption[64];
  snprintf(caption, sizeof caption, "%s", kCaption);
  const char* state[4] = {NULL, NULL, NULL, NULL};
  int states = 0;
  if (replaying) state[states++] = "replay";
  if (paused) state[states++] = "paused";
  if (muted) state[states++] = "muted";
  char volume[32];
  if (shownVolume >= 0) {
    // The game's 0-128 as a player reads a volume.
    snprintf(volume, sizeof volume, "volume %d%%", (shownVolume * 100 + 64) / 128);
    state[states++] = volume;
  }
  for (int i = 0; i < states; ++i) {
    const size_t n = strlen(caption);
    snprintf(caption + n, sizeof caption - n, "%s%s%s", i == 0 ? " (" : ", ", state[i],
             i == states - 1 ? ")" : "");
  }
  SDL_WM_SetCaption(caption, "");
}

void desktopVolumeChanged(int volume) {
  shownVolume = volume;
  volumeShownUntil = SDL_GetTicks() + kVolumeShownMs;
  showCaption();
}

void desktopReplayPlaying(int playing) {
  replaying = playing != 0;
  showCaption();
}

// The volume leaves the caption once its moment is over.
void forgetShownVolume() {
  if (shownVolume < 0 || static_cast<Sint32>(SDL_GetTicks() - volumeShownUntil) < 0) return;
  shownVolume = -1;
  showCaption();
}

// The screen the game draws on: with classic SDL its own 320x240 surface.
SDL_Surface* desktopGameScreen() {
  return scalesItself ? gameScreen : SDL_GetVideoSurface();
}

void toggleFullScreen() {
  if (scalesItself) {
    toggleScaledFullScreen();
  } else {
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (screen == NULL) return;
    SDL_WM_ToggleFullScreen(screen);
  }
  screenSeen = false;
  // The panel is shown again on the new screen.
  if (paused) showPausePanel(desktopGameScreen());
}

void swallow(SDLKey key) {
  if (key > SDLK_UNKNOWN && key < kKeyCodes) swallowed[key] = true;
}

void setPaused(bool on) {
  paused = on;
  showCaption();
}

void handleKeyDown(const SDL_keysym& key) {
  if (key.sym == SDLK_F11 || (isEnter(key.sym) && (key.mod & KMOD_ALT) != 0)) {
    swallow(key.sym);
    toggleFullScreen();
    return;
  }
  if (key.sym == SDLK_m) {
    muted = !muted;
    showCaption();
    return;
  }
  if (paused) {
    // The pause asks: Escape again or Q ends the game, any other key plays on. Shift, Alt and
    // the like, alone, are on their way to something else (Alt+Tab back to the game).
    if (key.sym == SDLK_ESCAPE || key.sym == SDLK_q) {
      quitRequested = true;
    } else if (!isModifier(key.sym)) {
      swallow(key.sym);
      setPaused(false);
    }
    return;
  }
  if (key.sym == SDLK_ESCAPE || key.sym == SDLK_p) {
    setPaused(true);
    return;
  }
  if (isDecideKey(key.sym)) decideLatched = true;
  for (int i = 0; i < boundKeyCount; ++i) {
    if (boundKeys[i].key == key.sym) latched[boundKeys[i].button] = 1;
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
      if (event.key.keysym.sym > SDLK_UNKNOWN && event.key.keysym.sym < kKeyCodes) {
        swallowed[event.key.keysym.sym] = false;
      }
      break;
    case SDL_JOYBUTTONDOWN:
      if (paused) {
        setPaused(false);
        break;
      }
      if (event.jbutton.button == kPadGuideButton) setPaused(true);
      if (event.jbutton.button < kPadButtonCount &&
          rawButtonOfPad(kPadButton[event.jbutton.button]) >= 0) {
        latched[rawButtonOfPad(kPadButton[event.jbutton.button])] = 1;
      }
      break;
    case SDL_ACTIVEEVENT:
      // Out of sight, the game waits; back in sight, it waits for the player.
      if ((event.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) != 0 &&
          event.active.gain == 0 && !paused) {
        setPaused(true);
      }
      break;
    default:
      break;
  }
}

bool takeEvents() {
  SDL_Event event;
  bool any = false;
  while (SDL_PollEvent(&event)) {
    handleEvent(event);
    any = true;
  }
  if (endRequested) quitRequested = true;
  return any;
}

void desktopPump() {
  // Every pending event is taken, not just one: a desktop sends mouse and window events that
  // would otherwise pile up, and the close request must not be missed.
  for (int b = 0; b < kRawButtons; ++b) latched[b] = 0;
  decideLatched = false;
  takeEvents();
  forgetShownVolume();
  if (!paused || quitRequested) return;
  // No frame passes while paused: the pace finds the frame long over and does not make it up,
  // so the game's own count of time never sees the pause. Sound holds still too. The frame
  // on the screen is the one that was shown; the panel goes over a dimmed copy of it.
  SDL_Surface* screen = desktopGameScreen();
  SDL_PauseAudio(1);
  showPausePanel(screen);
  while (paused && !quitRequested) {
    SDL_Delay(kPausePollMs);
    // A window shown again, uncovered or resized is drawn again.
    if (takeEvents() && paused) showDesktopScreen(screen);
  }
  hidePausePanel(screen);
  SDL_PauseAudio(0);
  // What was pressed to come back (a click, the pause key) is not a move in the game.
  for (int b = 0; b < kRawButtons; ++b) latched[b] = 0;
  decideLatched = false;
}

bool padButton(int b) {
  return padHolds(joystickHandle(), kPadButton, kPadButtonCount, b) != 0;
}

bool keyHeld(const Uint8* keys, SDLKey key) {
  return keys != NULL && key > SDLK_UNKNOWN && key < kKeyCodes && keys[key] && !swallowed[key];
}

int desktopButton(int b) {
  if (b < 0 || b >= kRawButtons) return 0;
  if (quitChordHeld(quitRequested, b)) return 1;
  if (latched[b]) return 1;
  const Uint8* keys = SDL_GetKeyState(NULL);
  for (int i = 0; i < boundKeyCount; ++i) {
    if (boundKeys[i].button == b && keyHeld(keys, static_cast<SDLKey>(boundKeys[i].key))) {
      return 1;
    }
  }
  return padButton(b) ? 1 : 0;
}

int desktopDecideKey() {
  if (decideLatched) return 1;
  const Uint8* keys = SDL_GetKeyState(NULL);
  return keyHeld(keys, SDLK_RETURN) || keyHeld(keys, SDLK_KP_ENTER) || keyHeld(keys, SDLK_SPACE)
             ? 1
             : 0;
}

void desktopFramePresented() {
  if (!screenSeen) desktopScreenShown();
  screenSeen = true;
}

int desktopCommandLine(int argc, char** argv) {
  const int status = readDesktopOptions(argc, argv, desktopOptions);
  if (status >= 0) return status;
  const bool clip = desktopOptions.clipArg != NULL && !desktopOptions.printsAndEnds;
  if (clip) {
    const int unwritable = nameClipFile(desktopOptions.clipArg, *desktopOptions.replayArg);
    if (unwritable != 0) return unwritable;
    useClipPlatform();
    // From here a signal ends the clip; one that came before asked for no clip at all.
    if (endRequested) return 1;
  }
  // Unseen, the game would play its music for nobody while holding its save folder. A replay
  // named is judged first (from where the game started, nothing settled or made meanwhile): a
  // damaged link is the news then, not the display.
  noDisplay = !desktopOptions.printsAndEnds && !clip && !displayReachable();
  if (noDisplay) return -1;
  if (settleDesktopFolders(desktopOptions, argv[0]) != 0) return 1;
  // The player's own keys (the config folder is the player's wherever the game plays from),
  // once the folders are settled: a window program's messages go to its log from then on. A bad
  // line is said and left out; the game plays all the same.
  if (keyFilePath(keyFileBuffer, sizeof keyFileBuffer)) readKeyFile(keyFileBuffer);
  return -1;
}

int desktopCannotShow() {
  if (!noDisplay) return 0;
  cannotStart("no display to show the game on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  return 1;
}

const char* desktopDataFile(const char* name) {
  if (desktopOptions.dataDir[0] == '\0') return name;
  snprintf(dataFileBuffer, sizeof dataFileBuffer, "%s/%s", desktopOptions.dataDir, name);
  return dataFileBuffer;
}

// The window's size is chosen here, once SDL can say how large the desktop is: the player's
// --scale, else the largest whole factor up to 3 that fits.
uint32_t desktopPrepareScreen(int) {
  saveFolderClaimed();
  if (!scalesItself) prepareSdlScaling(desktopOptions.scale);
  return desktopOptions.fullScreen ? SDL_FULLSCREEN : 0;
}

SDL_Surface* desktopOpenScreen(uint32_t flags) {
  gameScreen = openScaledScreen(desktopOptions.scale, (flags & SDL_FULLSCREEN) != 0 ? 1 : 0);
  return gameScreen;
}

// sdl12-compat calls itself 1.2.50 and later; classic SDL 1.2 ended at 1.2.15.
bool sdlIsClassic() {
  const SDL_version* v = SDL_Linked_Version();
  return v != NULL && v->major == 1 && v->minor == 2 && v->patch < 50;
}

}  // namespace

void showDesktopScreen(SDL_Surface* screen) {
  if (screen == NULL) return;
  if (scalesItself) {
    showScaledScreen(screen);
  } else {
    SDL_Flip(screen);
  }
}

int desktopPaused() {
  return paused ? 1 : 0;
}

int desktopMuted() {
  return muted ? 1 : 0;
}

// The folders are settled with the options (readCommandLine): a desktop player may start the
// game anywhere.
void enterGameDirectory(const char*) {}

void useNativePlatform() {
  startDesktopSystem();
  catchEndRequests(&endRequested);
  useDefaultKeys();
  platform.pumpEvents = desktopPump;
  platform.rawButton = desktopButton;
  platform.framePresented = desktopFramePresented;
  platform.readCommandLine = desktopCommandLine;
  platform.cannotShow = desktopCannotShow;
  platform.prepareScreen = desktopPrepareScreen;
  platform.dataFile = desktopDataFile;
  platform.tellPlayer = tellDesktopPlayer;
  platform.windowIcon = "image/icon.bmp";
  platform.decideKey = desktopDecideKey;
  platform.soundMuted = desktopMuted;
  platform.volumeChanged = desktopVolumeChanged;
  platform.replayPlaying = desktopReplayPlaying;
  // A disk busy with another program's writing would hold a store's flushes for a tenth of a
  // second or more: the game's frames leave them to a thread.
  platform.storeFile = storeInBackground;
  platform.finishStores = finishBackgroundStores;
  scalesItself = sdlIsClassic();
  if (scalesItself) {
    platform.openScreen = desktopOpenScreen;
    platform.showScreen = showScaledScreen;
  }
}
