// A desktop on a POSIX system: its folders (the XDG data folder, the program's own, the one an
// installed game keeps its data in), its signals, and sdl12-compat's window.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/desktop/desktop.h"
#include "platform/files/posix_files.h"
#include "platform/sdl12_compat.h"

// Where an installed game keeps its data: relative to the program's folder (so an installed
// tree can move as a whole), and the path the build was configured with.
#ifndef VELMORINE_DATA_FROM_PROGRAM
#define VELMORINE_DATA_FROM_PROGRAM "../share/games/velmorine"
#endif
#ifndef VELMORINE_DATA_DIR
#define VELMORINE_DATA_DIR "/usr/share/games/velmorine"
#endif

const char* const kDefaultSaveFolderHelp = "$XDG_DATA_HOME/velmorine, or ~/.local/share/velmorine";
const char* const kKeyFileHelp = "$XDG_CONFIG_HOME/velmorine/keys.conf (see velmorine(6))";

namespace {

volatile sig_atomic_t* endRequest = NULL;

// The folder the running program lives in, or an empty string; absolute, as the game reads its
// data from there once it has changed into its save folder.
void absoluteProgramFolder(const char* programPath, char* folder) {
  char resolved[kDesktopPathBytes];
  const bool named = programPath != NULL && strchr(programPath, '/') != NULL &&
                     realpath(programPath, resolved) != NULL;
  if (programFolder(named ? resolved : NULL, folder, kDesktopPathBytes) != 0) folder[0] = '\0';
}

// The places findInstalledData looks, in order, for the message that says none held the game's
// data.
struct DataPlaces {
  char fromProgram[2 * kDesktopPathBytes];
  char programFolder[kDesktopPathBytes];
};

void reportNoGameData(const DataPlaces& places) {
  fprintf(stderr,
          "velmorine: cannot find the game's pictures and sounds (image/color.bmp) in "
          "this folder");
  if (places.programFolder[0] != '\0') {
    fprintf(stderr, ", %s, %s", places.fromProgram, places.programFolder);
  }
  fprintf(stderr, " or %s; name their folder with --data-dir\n", VELMORINE_DATA_DIR);
}

void endSignal(int) {
  if (endRequest != NULL) *endRequest = 1;
}

}  // namespace

bool isDirectory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFileThere(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool makeDirectories(const char* dir) {
  char path[kDesktopPathBytes];
  if (copyDesktopPath(path, dir) != 0) return false;
  for (char* p = path + 1; *p != '\0'; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    if (mkdir(path, 0700) != 0 && errno != EEXIST) return false;
    *p = '/';
  }
  if (mkdir(path, 0700) != 0 && errno != EEXIST) return false;
  return isDirectory(path);
}

bool absolutePath(const char* path, char* absolute) {
  return realpath(path, absolute) != NULL;
}

bool enterFolder(const char* dir) {
  return chdir(dir) == 0;
}

const char* lastErrorText() {
  return strerror(errno);
}

void cannotStart(const char* format, ...) {
  fputs("velmorine: ", stderr);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
}

bool displayReachable() {
  // A driver the player names (dummy for a test, kmsdrm on a console) is the player's choice.
  const char* const names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
  for (int i = 0; i < 3; ++i) {
    const char* value = getenv(names[i]);
    if (value != NULL && value[0] != '\0') return true;
  }
  return false;
}

const char* const kNoSaveHomeMessage =
    "no home folder to keep the saves in; name one with --save-dir";

int foldersSettled(DesktopOptions&) {
  return 0;
}

int findInstalledData(const char* programPath, char* dataDir) {
  DataPlaces places;
  absoluteProgramFolder(programPath, places.programFolder);
  places.fromProgram[0] = '\0';
  if (places.programFolder[0] != '\0') {
    snprintf(places.fromProgram, sizeof places.fromProgram, "%s/%s", places.programFolder,
             VELMORINE_DATA_FROM_PROGRAM);
    if (holdsGameData(places.fromProgram) && realpath(places.fromProgram, dataDir) != NULL) {
      return 0;
    }
    if (holdsGameData(places.programFolder) &&
        copyDesktopPath(dataDir, places.programFolder) == 0) {
      return 0;
    }
  }
  if (holdsGameData(VELMORINE_DATA_DIR) && realpath(VELMORINE_DATA_DIR, dataDir) != NULL) return 0;
  reportNoGameData(places);
  return 1;
}

SaveDirFound defaultSaveDir(char* saveDir) {
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg != NULL && xdg[0] == '/') {
    const int n = snprintf(saveDir, kDesktopPathBytes, "%s/velmorine", xdg);
    return n > 0 && n < kDesktopPathBytes ? kSaveDirFound : kSaveDirTooLong;
  }
  const char* home = getenv("HOME");
  if (home == NULL || home[0] == '\0') {
    const struct passwd* pw = getpwuid(getuid());
    home = pw != NULL ? pw->pw_dir : NULL;
  }
  if (home == NULL || home[0] == '\0') return kNoSaveHome;
  const int n = snprintf(saveDir, kDesktopPathBytes, "%s/.local/share/velmorine", home);
  return n > 0 && n < kDesktopPathBytes ? kSaveDirFound : kSaveDirTooLong;
}

void startDesktopSystem() {
  // A 320x240 screen is tiny on a desktop monitor: sdl12-compat scales the window by a whole
  // factor with crisp pixels, while the game still sees its 320x240 8-bit screen. A player's
  // own setting wins.
  setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
  setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", "1", 0);
}

// Every way of ending the program from outside stores the settings first, as the chord does.
void catchEndRequests(volatile sig_atomic_t* requested) {
  endRequest = requested;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = endSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &action, NULL);
  sigaction(SIGINT, &action, NULL);
  sigaction(SIGTERM, &action, NULL);
}

// sdl12-compat's window: the player's --scale, else the player's own sdl12-compat setting, else
// the largest whole factor up to 3 that fits the desktop.
void prepareSdlScaling(int scale) {
  char value[16];
  if (scale > 0) {
    snprintf(value, sizeof value, "%d", scale);
    setenv("SDL12COMPAT_WINDOW_SCALING", value, 1);
  } else if (getenv("SDL12COMPAT_WINDOW_SCALING") == NULL) {
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    const int fit = info != NULL && info->current_w > 0 && info->current_h > 0
                        ? fittingWindowScale(info->current_w, info->current_h)
                        : 3;
    snprintf(value, sizeof value, "%d", fit);
    setenv("SDL12COMPAT_WINDOW_SCALING", value, 1);
  }
}

// A terminal keeps what every run said.
void saveFolderClaimed() {}

// The window may take any size the player drags it to, the picture kept to whole factors.
// Classic SDL 1.2 has no such window and shows full screen in a video mode of its own; nothing
// to do there.
void desktopScreenShown() {
  keepToWholeFactors(1);
}

// A game started from the desktop's menu has no terminal: the reason it ends goes to a message
// box too, where SDL 2 (under sdl12-compat) can show one. Classic SDL 1.2 has none, and a dummy
// video driver (a test, a headless run) has no screen to show it on.
void tellDesktopPlayer(const char* message) {
  const char* driver = getenv("SDL_VIDEODRIVER");
  if (driver != NULL && strcmp(driver, "dummy") == 0) return;
  typedef int (*ShowMessageBox)(Uint32, const char*, const char*, void*);
  const Uint32 kErrorBox = 0x10;
  ShowMessageBox show = NULL;
  void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (sdl2 == NULL) return;
  if (findSymbol(sdl2, "SDL_ShowSimpleMessageBox", show))
    show(kErrorBox, "Velmorine", message, NULL);
  dlclose(sdl2);
}

int keyFilePath(char* out, int bytes) {
  const char* config = getenv("XDG_CONFIG_HOME");
  int written;
  if (config != NULL && config[0] == '/') {
    written = snprintf(out, static_cast<size_t>(bytes), "%s/velmorine/keys.conf", config);
  } else {
    const char* home = getenv("HOME");
    if (home == NULL || home[0] != '/') return 0;
    written = snprintf(out, static_cast<size_t>(bytes), "%s/.config/velmorine/keys.conf", home);
  }
  return written > 0 && written < bytes ? 1 : 0;
}
