// The desktop's command line, the same on every desktop system.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/desktop/desktop.h"
#include "platform/platform.h"

#ifndef VELMORINE_VERSION
#define VELMORINE_VERSION "0"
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
    "                   %s)\n"
    "  --replay FILE    watch a recorded game first (the record-setting game is kept in\n"
    "                   replay/0/replay_data_j0.dat of the save folder)\n"
    "  --clip OUT       with --replay: write the replayed game to OUT as an animated\n"
    "                   WebP picture at 640x480 that plays at the game's speed, instead\n"
    "                   of showing it\n"
    "  --records        print the stage's record, and whether the game that set it is\n"
    "                   kept to watch, then exit\n"
    "  --share [FILE]   print the link that plays the kept record-setting game (or the\n"
    "                   replay FILE) in the browser, then exit; --replay takes it back\n"
    "  --page URL       the page the links open (%s%s)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "While playing: Alt+Enter or F11 switches between window and full screen; P, Escape\n"
    "or the pad's Guide button pauses, and in the pause Escape or Q quits; M turns the\n"
    "sound off and on; closing the window quits. Your own keys go in\n"
    "%s.\n";

// A build that names no page: a link to none would reach nobody, so --share gives the code.
const char* const kNoPageHelp =
    "this build names none:\n"
    "                   without it --share prints the code alone, which --replay\n"
    "                   takes as it is; the page's address, #r= and the code make\n"
    "                   the link";

void printHelp(FILE* to) {
  const bool page = kDefaultPageAddress[0] != '\0';
  fprintf(to, kHelp, kDefaultSaveFolderHelp, page ? "default: " : "",
          page ? kDefaultPageAddress : kNoPageHelp, kKeyFileHelp);
}

int badCommandLine(const char* what, const char* option) {
  fprintf(stderr, "velmorine: %s '%s'\n\n", what, option);
  printHelp(stderr);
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

}  // namespace

int copyDesktopPath(char* to, const char* from) {
  if (from[0] == '\0' || strlen(from) >= static_cast<size_t>(kDesktopPathBytes)) return -1;
  strcpy(to, from);
  return 0;
}

int readDesktopOptions(int argc, char** argv, DesktopOptions& options) {
  memset(&options, 0, sizeof options);
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    int missing = 0;
    const char* value = NULL;
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      printHelp(stdout);
      return 0;
    } else if (strcmp(arg, "--version") == 0) {
      printf("velmorine %s\n", VELMORINE_VERSION);
      return 0;
    } else if (strcmp(arg, "--replay") == 0) {
      // The game reads this option itself, and says so when the file is missing.
      if (i + 1 < argc) options.replayArg = &argv[++i];
    } else if (strcmp(arg, "--records") == 0) {
      // The game prints them, from the save folder; no window opens for it.
      options.printsAndEnds = 1;
    } else if (strcmp(arg, "--share") == 0) {
      // The game prints the link, as it prints the records; a file may follow.
      options.printsAndEnds = 1;
      if (i + 1 < argc && argv[i + 1][0] != '-') options.shareArg = &argv[++i];
    } else if ((value = optionValue(argc, argv, i, "--clip", missing)) != NULL) {
      if (value[0] == '\0') return badCommandLine("--clip needs a file name, not", value);
      options.clipArg = value;
    } else if ((value = optionValue(argc, argv, i, "--page", missing)) != NULL) {
      // The game reads it itself.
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
      if (copyDesktopPath(options.dataDir, value) != 0)
        return badCommandLine("bad --data-dir", value);
    } else if ((value = optionValue(argc, argv, i, "--save-dir", missing)) != NULL) {
      if (copyDesktopPath(options.saveDir, value) != 0)
        return badCommandLine("bad --save-dir", value);
    } else if (missing) {
      return badCommandLine("a value is missing after", arg);
    } else {
      return badCommandLine("unknown option", arg);
    }
  }
  if (options.clipArg != NULL && options.replayArg == NULL && !options.printsAndEnds) {
    return badCommandLine("--clip writes a replayed game: add --replay FILE to", options.clipArg);
  }
  return -1;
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
