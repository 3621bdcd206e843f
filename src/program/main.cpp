// Program entry: the game's directory, the native platform and its options, then the game.
#include "platform/files/files.h"
#include "platform/platform.h"
#include "program/app.h"

int main(int argc, char** argv) {
  // Before anything opens: a file must never take the place of a closed stderr.
  keepStandardStreamsOpen();
  enterGameDirectory(argc > 0 ? argv[0] : NULL);
  useNativePlatform();
  if (platform.readCommandLine != NULL) {
    const int status = platform.readCommandLine(argc, argv);
    if (status >= 0) return status;
  }
  return runProgram(argc, argv);
}
