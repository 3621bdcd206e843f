// Program entry: the game's directory and the native platform, then the game.
#include "shell/app.h"
#include "shell/platform.h"

int main(int argc, char** argv) {
  enterGameDirectory(argc > 0 ? argv[0] : NULL);
  useNativePlatform();
  return runProgram(argc, argv);
}
