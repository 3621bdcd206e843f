// Where a desktop game reads and writes: the same decisions on every system, each step made with
// the system's own calls (posix.cpp, windows.cpp).
#include <stdio.h>
#include <string.h>

#include "platform/desktop/desktop.h"
#include "platform/files/files.h"
#include "platform/platform.h"

namespace {

// The file every game directory has; its absence means there is no game data there.
const char* const kPaletteFile = "image/color.bmp";

}  // namespace

bool holdsGameData(const char* dir) {
  char path[kDesktopPathBytes + 32];
  const int n = snprintf(path, sizeof path, "%s/%s", dir, kPaletteFile);
  return n > 0 && n < static_cast<int>(sizeof path) && isFileThere(path);
}

int settleDesktopFolders(DesktopOptions& options, const char* programPath) {
  // Inside a game directory (the game's own pictures beside a save folder, as the build's and the
  // handheld's are) everything stays where it is, as it always has. Any folder that merely has
  // an image/ and a save/ folder is not one.
  const bool insideGameDir = holdsGameData(".") && isDirectory("save");

  char dataDir[kDesktopPathBytes];
  dataDir[0] = '\0';
  if (options.dataDir[0] != '\0') {
    if (!holdsGameData(options.dataDir) || !absolutePath(options.dataDir, dataDir)) {
      cannotStart("no game data in %s (%s is missing)", options.dataDir, kPaletteFile);
      return 1;
    }
  } else if (!insideGameDir && findInstalledData(programPath, dataDir) != 0) {
    return 1;
  }
  strcpy(options.dataDir, dataDir);

  if (options.saveDir[0] == '\0' && !insideGameDir) {
    const SaveDirFound found = defaultSaveDir(options.saveDir);
    if (found == kNoSaveHome) {
      cannotStart("%s", kNoSaveHomeMessage);
      return 1;
    }
    if (found == kSaveDirTooLong) {
      options.saveDir[0] = '\0';
      cannotStart(
          "the save folder's path is too long (over %d bytes); name a shorter one with "
          "--save-dir",
          kDesktopPathBytes - 1);
      return 1;
    }
  }
  if (options.saveDir[0] == '\0') return foldersSettled(options);
  // The saves go elsewhere but the data stays in this game directory: name it before leaving.
  if (options.dataDir[0] == '\0' && !absolutePath(".", options.dataDir)) {
    cannotStart("cannot name this folder: %s", lastErrorText());
    return 1;
  }

  // Printing what is saved only reads: a save folder not made yet holds nothing to print, and
  // is left unmade, as the folders above it are.
  if (options.printsAndEnds) {
    if (!isDirectory(options.saveDir)) {
      if (isFileThere(options.saveDir)) {
        cannotStart("%s is not a folder", options.saveDir);
        return 1;
      }
      platform.savesMissing = 1;
      return foldersSettled(options);
    }
  } else {
    for (int f = -1; f < kSaveFolderCount; ++f) {
      char path[kDesktopPathBytes + 16];
      snprintf(path, sizeof path, "%s%s%s", options.saveDir, f < 0 ? "" : "/",
               f < 0 ? "" : kSaveFolders[f]);
      if (!makeDirectories(path)) {
        cannotStart("cannot create %s: %s", path, lastErrorText());
        return 1;
      }
    }
  }
  // The replays to watch or share were named from where the game started; one that cannot be
  // found there is left as given (a link, say), for the game to read or to say what is wrong.
  if (options.replayArg != NULL && absolutePath(*options.replayArg, options.replayFile)) {
    *options.replayArg = options.replayFile;
  }
  if (options.shareArg != NULL && absolutePath(*options.shareArg, options.shareFile)) {
    *options.shareArg = options.shareFile;
  }
  if (!enterFolder(options.saveDir)) {
    cannotStart("cannot enter %s: %s", options.saveDir, lastErrorText());
    return 1;
  }
  return foldersSettled(options);
}
