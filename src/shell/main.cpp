// Program entry: the native platform and its options, then the game.
#include "shell/app.h"
#include "shell/platform.h"

int main(int argc, char** argv) {
  useNativePlatform();
  if (platform.readCommandLine != NULL) {
    const int status = platform.readCommandLine(argc, argv);
    if (status >= 0) return status;
  }
  return runProgram(argc, argv);
}
