// The desktop's command line, and the folders it reads its data from and keeps its saves in.
#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/desktop/desktop.h"

#ifndef VELMORINE_VERSION
#define VELMORINE_VERSION "0"
#endif
// Where an installed game keeps its data: relative to the program's folder (so an installed
// tree can move as a whole), and the path the build was configured with.
#ifndef VELMORINE_DATA_FROM_PROGRAM
#define VELMORINE_DATA_FROM_PROGRAM "../share/games/velmorine"
#endif
#ifndef VELMORINE_DATA_DIR
#define VELMORINE_DATA_DIR "/usr/share/games/velmorine"
#endif

DesktopOptions desktopOptions;

namespace {

const char* const kHelp =
    "Usage: velmorine [OPTION]...\n"
    "A small reaction game: call up a card, then throw back the symbol that matches it.\n"
    "\n"
    "  --fullscreen     start in full screen\n"
    "  --window         start in a window (the default)\n"
    "  --scale N        make the window N times 320x240 (1 to 8; the default is the\n"
    "                   largest of 1, 2 and 3 that fits the desktop)\n"
    "  --data-dir DIR   read the game's pictures and sounds from DIR\n"
    "  --save-dir DIR   keep settings, records and replays in DIR (default:\n"
    "                   $XDG_DATA_HOME/velmorine, or ~/.local/share/velmorine)\n"
    "  --replay FILE    watch a recorded game first (the record-setting game is kept in\n"
    "                   replay/0/replay_data_j0.dat of the save folder)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "While playing: Alt+Enter or F11 switches between window and full screen; P, Escape\n"
    "or the pad's Guide button pauses, and in the pause Escape or Q quits; M turns the\n"
    "sound off and on; closing the window quits. Your own keys go in\n"
    "$XDG_CONFIG_HOME/velmorine/keys.conf (see velmorine(6)).\n";

// The file every game directory has; its absence means there is no game data there.
const char* const kPaletteFile = "image/color.bmp";

int badCommandLine(const char* what, const char* option) {
  fprintf(stderr, "velmorine: %s '%s'\n\n%s", what, option, kHelp);
  return 2;
}

// The value of "--name VALUE" or "--name=VALUE", or NULL when the option is not `name`.
// `index` moves past a value taken from the next argument.
const char* optionValue(int argc, char** argv, int& index, const char* name, int& missing) {
  const char* arg = argv[index];
  const size_t n = strlen(name);
  if (strncmp(arg, name, n) != 0) return NULL;
  if (arg[n] == '=') return arg + n + 1;
  if (arg[n] != '\0') return NULL;
  if (index + 1 >= argc) {
    missing = 1;
    return NULL;
  }
  ++index;
  return argv[index];
}

int copyPath(char* to, const char* from) {
  if (from[0] == '\0' || strlen(from) >= static_cast<size_t>(kDesktopPathBytes)) return -1;
  strcpy(to, from);
  return 0;
}

bool isDirectory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool holdsGameData(const char* dir) {
  char path[kDesktopPathBytes + 32];
  const int n = snprintf(path, sizeof path, "%s/%s", dir, kPaletteFile);
  if (n < 0 || n >= static_cast<int>(sizeof path)) return false;
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Makes `dir` and any missing parents; new folders are the player's alone.
int makeDirectories(const char* dir) {
  char path[kDesktopPathBytes];
  if (copyPath(path, dir) != 0) return -1;
  for (char* p = path + 1; *p != '\0'; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    if (mkdir(path, 0700) != 0 && errno != EEXIST) return -1;
    *p = '/';
  }
  if (mkdir(path, 0700) != 0 && errno != EEXIST) return -1;
  return isDirectory(path) ? 0 : -1;
}

// The folder the running program lives in, or an empty string.
void programFolder(const char* programPath, char* folder) {
  folder[0] = '\0';
  char path[kDesktopPathBytes];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    path[n] = '\0';
  } else if (programPath == NULL || strchr(programPath, '/') == NULL ||
             realpath(programPath, path) == NULL) {
    return;
  }
  char* slash = strrchr(path, '/');
  if (slash == NULL) return;
  *slash = '\0';
  strcpy(folder, path[0] != '\0' ? path : "/");
}

// The places findDataDir looks, in order, for the message that says none held the game's data.
struct DataPlaces {
  char fromProgram[2 * kDesktopPathBytes];
  char programFolder[kDesktopPathBytes];
};

int findDataDir(const char* programPath, char* dataDir, DataPlaces& places) {
  programFolder(programPath, places.programFolder);
  places.fromProgram[0] = '\0';
  if (places.programFolder[0] != '\0') {
    snprintf(places.fromProgram, sizeof places.fromProgram, "%s/%s", places.programFolder,
             VELMORINE_DATA_FROM_PROGRAM);
    if (holdsGameData(places.fromProgram) && realpath(places.fromProgram, dataDir) != NULL) {
      return 0;
    }
    if (holdsGameData(places.programFolder) && copyPath(dataDir, places.programFolder) == 0) {
      return 0;
    }
  }
  if (holdsGameData(VELMORINE_DATA_DIR) && realpath(VELMORINE_DATA_DIR, dataDir) != NULL) return 0;
  return -1;
}

void reportNoGameData(const DataPlaces& places) {
  fprintf(stderr, "velmorine: cannot find the game's pictures and sounds (%s) in this folder",
          kPaletteFile);
  if (places.programFolder[0] != '\0') {
    fprintf(stderr, ", %s, %s", places.fromProgram, places.programFolder);
  }
  fprintf(stderr, " or %s; name their folder with --data-dir\n", VELMORINE_DATA_DIR);
}

enum SaveDirFound { kSaveDirFound, kNoHome, kSaveDirTooLong };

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
  if (home == NULL || home[0] == '\0') return kNoHome;
  const int n = snprintf(saveDir, kDesktopPathBytes, "%s/.local/share/velmorine", home);
  return n > 0 && n < kDesktopPathBytes ? kSaveDirFound : kSaveDirTooLong;
}

}  // namespace

int readDesktopOptions(int argc, char** argv, DesktopOptions& options) {
  memset(&options, 0, sizeof options);
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    int missing = 0;
    const char* value = NULL;
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      fputs(kHelp, stdout);
      return 0;
    } else if (strcmp(arg, "--version") == 0) {
      printf("velmorine %s\n", VELMORINE_VERSION);
      return 0;
    } else if (strcmp(arg, "--replay") == 0) {
      // The game reads this option itself, and says so when the file is missing.
      if (i + 1 < argc) options.replayArg = &argv[++i];
    } else if (strcmp(arg, "--fullscreen") == 0) {
      options.fullScreen = 1;
    } else if (strcmp(arg, "--window") == 0) {
      options.fullScreen = 0;
    } else if ((value = optionValue(argc, argv, i, "--scale", missing)) != NULL) {
      char* end = NULL;
      const long scale = strtol(value, &end, 10);
      if (end == value || *end != '\0' || scale < 1 || scale > kMaxWindowScale) {
        return badCommandLine("--scale takes a whole number from 1 to 8, not", value);
      }
      options.scale = static_cast<int>(scale);
    } else if ((value = optionValue(argc, argv, i, "--data-dir", missing)) != NULL) {
      if (copyPath(options.dataDir, value) != 0) return badCommandLine("bad --data-dir", value);
    } else if ((value = optionValue(argc, argv, i, "--save-dir", missing)) != NULL) {
      if (copyPath(options.saveDir, value) != 0) return badCommandLine("bad --save-dir", value);
    } else if (missing) {
      return badCommandLine("a value is missing after", arg);
    } else {
      return badCommandLine("unknown option", arg);
    }
  }
  return -1;
}

int settleDesktopFolders(DesktopOptions& options, const char* programPath) {
  // Inside a game directory (the game's own pictures beside a save folder, as the build's and the
  // handheld's are) everything stays where it is, as it always has. Any folder that merely has
  // an image/ and a save/ folder is not one.
  const bool insideGameDir = holdsGameData(".") && isDirectory("save");

  char dataDir[kDesktopPathBytes];
  dataDir[0] = '\0';
  if (options.dataDir[0] != '\0') {
    if (!holdsGameData(options.dataDir) || realpath(options.dataDir, dataDir) == NULL) {
      fprintf(stderr, "velmorine: no game data in %s (%s is missing)\n", options.dataDir,
              kPaletteFile);
      return 1;
    }
  } else if (!insideGameDir) {
    DataPlaces places;
    if (findDataDir(programPath, dataDir, places) != 0) {
      reportNoGameData(places);
      return 1;
    }
  }
  strcpy(options.dataDir, dataDir);

  if (options.saveDir[0] == '\0' && !insideGameDir) {
    const SaveDirFound found = defaultSaveDir(options.saveDir);
    if (found == kNoHome) {
      fputs("velmorine: no home folder to keep the saves in; name one with --save-dir\n", stderr);
      return 1;
    }
    if (found == kSaveDirTooLong) {
      options.saveDir[0] = '\0';
      fprintf(stderr,
              "velmorine: the save folder's path is too long (over %d bytes); name a shorter one "
              "with --save-dir\n",
              kDesktopPathBytes - 1);
      return 1;
    }
  }
  if (options.saveDir[0] == '\0') return 0;
  // The saves go elsewhere but the data stays in this game directory: name it before leaving.
  if (options.dataDir[0] == '\0' && realpath(".", options.dataDir) == NULL) {
    fprintf(stderr, "velmorine: cannot name this folder: %s\n", strerror(errno));
    return 1;
  }

  const char* const folders[] = {"", "/save", "/replay", "/replay/0"};
  for (int f = 0; f < 4; ++f) {
    char path[kDesktopPathBytes + 16];
    snprintf(path, sizeof path, "%s%s", options.saveDir, folders[f]);
    if (makeDirectories(path) != 0) {
      fprintf(stderr, "velmorine: cannot create %s: %s\n", path, strerror(errno));
      return 1;
    }
  }
  // The replay to watch was named from where the game started; one that cannot be found there
  // is left as given, for the game to say so.
  if (options.replayArg != NULL && realpath(*options.replayArg, options.replayFile) != NULL) {
    *options.replayArg = options.replayFile;
  }
  if (chdir(options.saveDir) != 0) {
    fprintf(stderr, "velmorine: cannot enter %s: %s\n", options.saveDir, strerror(errno));
    return 1;
  }
  return 0;
}

int fittingWindowScale(int w, int h) {
  // A title bar and a desktop panel take some of the screen's height; the sides need little.
  const int kRoomAcross = 16;
  const int kRoomDown = 80;
  for (int scale = 3; scale > 1; --scale) {
    if (320 * scale + kRoomAcross <= w && 240 * scale + kRoomDown <= h) return scale;
  }
  return 1;
}
