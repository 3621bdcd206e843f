// An OpenDingux handheld (the gcw0 and lepus families): its built-in buttons arrive as keys and
// its analogue stick as joystick 0; the game's pictures and sounds are read from the package's
// read-only image, its saves and keys.conf kept under $HOME; the screen is the whole framebuffer,
// the game's 320x240 at the largest whole factor it holds, centred; the power slider's Home key
// pauses; the system's menu comes back by itself.
#include "platform/opendingux/opendingux.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/controls.h"
#include "platform/files/files.h"
#include "platform/files/posix_files.h"
#include "platform/key_file.h"
#include "platform/platform.h"

const KeyBinding kOpenDinguxKeys[] = {{SDLK_LCTRL, 12}, {SDLK_LALT, 13},  {SDLK_LSHIFT, 14},
                                      {SDLK_SPACE, 15}, {SDLK_TAB, 10},   {SDLK_BACKSPACE, 11},
                                      {SDLK_RETURN, 8}, {SDLK_ESCAPE, 9}, {SDLK_UP, 0},
                                      {SDLK_LEFT, 2},   {SDLK_DOWN, 4},   {SDLK_RIGHT, 6}};
const int kOpenDinguxKeyCount = sizeof kOpenDinguxKeys / sizeof kOpenDinguxKeys[0];

namespace {

const int kPathBytes = 1024;
const int kKeyCodes = SDLK_LAST;
const int kPausePollMs = 20;

// Where the package's image is mounted: the program's own folder.
char dataDir[kPathBytes];
char dataFileBuffer[2 * kPathBytes];

// The keys down now, as the events said; a tap shorter than a frame is latched until the next
// pump, so it still reaches the game.
bool keyDown[kKeyCodes];
int latched[kRawButtons];
// A key that ended the pause is not the game's until it is let go.
bool swallowed[kKeyCodes];
bool paused = false;
// The system wants the game to end (SIGTERM, which SDL turns into SDL_QUIT): it ends as the
// quit chord ends it, settings stored.
bool quitRequested = false;

const int kGameWidth = 320;
const int kGameHeight = 240;

// The framebuffer as SDL opened it, and the game's own 8-bit screen that is copied onto it.
SDL_Surface* display = NULL;
SDL_Surface* gameScreen = NULL;
OpenDinguxPlacement placement = {1, 0, 0};
// The display's pixel value of each palette entry, made again whenever the palette changes.
Uint32 pixelOf[256];
SDL_Color paletteSeen[256];
int paletteSeenCount = -1;

SDL_Surface* openDinguxOpenScreen(uint32_t flags) {
  // The framebuffer's own size, as the console has it set; a driver that knows none (the dummy
  // one) gets the game's.
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  int width = info != NULL ? info->current_w : 0;
  int height = info != NULL ? info->current_h : 0;
  placement = openDinguxPlacement(width, height);
  if (placement.factor == 0) {
    width = kGameWidth;
    height = kGameHeight;
    placement = openDinguxPlacement(width, height);
  }
  display = SDL_SetVideoMode(width, height, 0, flags);
  if (display == NULL) return NULL;
  SDL_FillRect(display, NULL, SDL_MapRGB(display->format, 0, 0, 0));
  paletteSeenCount = -1;
  if (gameScreen == NULL) {
    gameScreen = SDL_CreateRGBSurface(SDL_SWSURFACE, kGameWidth, kGameHeight, 8, 0, 0, 0, 0);
  }
  return gameScreen;
}

void refreshPixelValues(const SDL_Palette* palette) {
  const int count = palette->ncolors < 256 ? palette->ncolors : 256;
  if (count == paletteSeenCount &&
      memcmp(paletteSeen, palette->colors, sizeof(SDL_Color) * count) == 0) {
    return;
  }
  memset(pixelOf, 0, sizeof pixelOf);
  if (display->format->BitsPerPixel == 8) {
    // A paletted framebuffer takes the game's palette and its pixels as they are.
    SDL_SetColors(display, palette->colors, 0, count);
    for (int i = 0; i < 256; ++i) pixelOf[i] = static_cast<Uint32>(i);
  } else {
    for (int i = 0; i < count; ++i) {
      const SDL_Color& c = palette->colors[i];
      pixelOf[i] = SDL_MapRGB(display->format, c.r, c.g, c.b);
    }
  }
  memcpy(paletteSeen, palette->colors, sizeof(SDL_Color) * count);
  paletteSeenCount = count;
}

// Each game row becomes `factor` rows of the framebuffer: the first drawn pixel by pixel, the
// others copies of it. Pixel is the framebuffer's pixel type (8, 16 or 32 bits).
template <typename Pixel>
void copyScaled(const SDL_Surface* from) {
  const int factor = placement.factor;
  const int rowBytes = from->w * factor * static_cast<int>(sizeof(Pixel));
  for (int y = 0; y < from->h; ++y) {
    const Uint8* in = static_cast<const Uint8*>(from->pixels) + y * from->pitch;
    Uint8* first = static_cast<Uint8*>(display->pixels) +
                   (placement.top + y * factor) * display->pitch +
                   placement.left * static_cast<int>(sizeof(Pixel));
    Pixel* out = reinterpret_cast<Pixel*>(first);
    for (int x = 0; x < from->w; ++x) {
      const Pixel value = static_cast<Pixel>(pixelOf[in[x]]);
      for (int k = 0; k < factor; ++k) *out++ = value;
    }
    for (int k = 1; k < factor; ++k) memcpy(first + k * display->pitch, first, rowBytes);
  }
}

void openDinguxShowScreen(SDL_Surface* screen) {
  if (display == NULL || screen == NULL || screen->format->palette == NULL) return;
  const int bytes = display->format->BytesPerPixel;
  if (bytes != 1 && bytes != 2 && bytes != 4) return;
  refreshPixelValues(screen->format->palette);
  if (SDL_MUSTLOCK(display) && SDL_LockSurface(display) != 0) return;
  if (bytes == 1) copyScaled<Uint8>(screen);
  if (bytes == 2) copyScaled<Uint16>(screen);
  if (bytes == 4) copyScaled<Uint32>(screen);
  if (SDL_MUSTLOCK(display)) SDL_UnlockSurface(display);
  SDL_Flip(display);
}

bool validKey(int key) {
  return key > SDLK_UNKNOWN && key < kKeyCodes;
}

void handleKey(const SDL_Event& event) {
  const int key = event.key.keysym.sym;
  if (!validKey(key)) return;
  if (event.type == SDL_KEYUP) {
    keyDown[key] = false;
    swallowed[key] = false;
    return;
  }
  keyDown[key] = true;
  if (openDinguxOwnKey(key)) {
    paused = !paused;
  } else if (paused) {
    // Any button plays on, and is not a move in the game.
    paused = false;
    swallowed[key] = true;
  } else {
    const int button = buttonOfKey(key);
    if (button >= 0) latched[button] = 1;
  }
}

bool takeEvents() {
  SDL_Event event;
  bool any = false;
  while (SDL_PollEvent(&event)) {
    any = true;
    if (event.type == SDL_QUIT) quitRequested = true;
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) handleKey(event);
  }
  return any;
}

void openDinguxPump() {
  for (int b = 0; b < kRawButtons; ++b) latched[b] = 0;
  takeEvents();
  if (!paused || quitRequested) return;
  // No frame passes while paused, and the sound holds still: the pace finds the frame long over
  // and does not make it up, so the game's count of time never sees the pause.
  SDL_PauseAudio(1);
  while (paused && !quitRequested) {
    SDL_Delay(kPausePollMs);
    takeEvents();
  }
  SDL_PauseAudio(0);
  for (int b = 0; b < kRawButtons; ++b) latched[b] = 0;
}

int openDinguxButton(int b) {
  if (b < 0 || b >= kRawButtons) return 0;
  if (quitChordHeld(quitRequested, b)) return 1;
  if (latched[b]) return 1;
  for (int i = 0; i < boundKeyCount; ++i) {
    const int key = boundKeys[i].key;
    if (boundKeys[i].button == b && validKey(key) && keyDown[key] && !swallowed[key]) return 1;
  }
  // The RG350's analogue stick: directions only.
  return padHolds(joystickHandle(), NULL, 0, b);
}

const char* openDinguxDataFile(const char* name) {
  if (dataDir[0] == '\0') return name;
  snprintf(dataFileBuffer, sizeof dataFileBuffer, "%s/%s", dataDir, name);
  return dataFileBuffer;
}

bool makeFolder(const char* path) {
  return mkdir(path, 0755) == 0 || errno == EEXIST;
}

// The program's folder from its own file (argv[0] where /proc is not there).
void findDataDir(const char* argv0) {
  if (programFolder(argv0, dataDir, kPathBytes) != 0) dataDir[0] = '\0';
}

}  // namespace

OpenDinguxPlacement openDinguxPlacement(int width, int height) {
  const int across = width / kGameWidth;
  const int down = height / kGameHeight;
  OpenDinguxPlacement at;
  at.factor = across < down ? across : down;
  if (at.factor < 0) at.factor = 0;
  at.left = (width - kGameWidth * at.factor) / 2;
  at.top = (height - kGameHeight * at.factor) / 2;
  return at;
}

int openDinguxOwnKey(int key) {
  return key == SDLK_HOME ? 1 : 0;
}

int openDinguxSaveDir(char* dir, int size) {
  const char* home = getenv("HOME");
  if (home == NULL || home[0] != '/') return -1;
  const int n = snprintf(dir, static_cast<size_t>(size), "%s/.velmorine", home);
  return n > 0 && n < size ? 0 : -1;
}

int openDinguxPaused() {
  return paused ? 1 : 0;
}

void enterGameDirectory(const char* argv0) {
  findDataDir(argv0);
  // The saves and the player's keys live in the home folder; the game works in it, so every
  // file it stores is relative to it. Without one it plays from the image, storing nothing.
  char saveDir[kPathBytes];
  if (openDinguxSaveDir(saveDir, kPathBytes) != 0 || !makeFolder(saveDir) || chdir(saveDir) != 0) {
    if (dataDir[0] != '\0' && chdir(dataDir) == 0) dataDir[0] = '\0';
    return;
  }
  for (int f = 0; f < kSaveFolderCount; ++f) makeFolder(kSaveFolders[f]);
}

void useNativePlatform() {
  memset(keyDown, 0, sizeof keyDown);
  memset(swallowed, 0, sizeof swallowed);
  paused = false;
  quitRequested = false;
  bindKeys(kOpenDinguxKeys, kOpenDinguxKeyCount);
  // A bad line is said on stderr (the system's log) and left out; the game plays all the same.
  readKeyFile("keys.conf", openDinguxOwnKey);
  platform.pumpEvents = openDinguxPump;
  platform.rawButton = openDinguxButton;
  platform.dataFile = openDinguxDataFile;
  platform.openScreen = openDinguxOpenScreen;
  platform.showScreen = openDinguxShowScreen;
  platform.alwaysFullScreen = 1;
  // A memory card keeps only what has been flushed when the player switches the device off.
  platform.syncEverything = 1;
}
