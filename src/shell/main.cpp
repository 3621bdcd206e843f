// Program entry: the native platform, then the game.
#include "shell/app.h"
#include "shell/platform.h"

int main(int argc, char** argv) {
  useNativePlatform();
  return runProgram(argc, argv);
}
