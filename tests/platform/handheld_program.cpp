// The handheld program as the tests start it: main's own steps with the device platform, except
// that the menu it starts at exit is the stand-in VELMORINE_MENU names (never the device's), and
// that it writes "first-frame" in its working directory once its first frame is on screen.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/handheld/handheld.h"
#include "platform/platform.h"
#include "program/app.h"

namespace {

std::string menu;
std::string menuDir;

void markFirstFrame() {
  static bool marked = false;
  if (marked) return;
  marked = true;
  if (std::FILE* f = std::fopen("first-frame", "w")) std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  enterGameDirectory(argc > 0 ? argv[0] : nullptr);
  useNativePlatform();
  const char* standIn = std::getenv("VELMORINE_MENU");
  menu = standIn != nullptr ? standIn : "";
  const std::size_t slash = menu.find_last_of('/');
  menuDir = slash == std::string::npos ? "" : menu.substr(0, slash);
  handheldMenu = menu.c_str();
  handheldMenuDir = menuDir.c_str();
  platform.framePresented = markFirstFrame;
  return runProgram(argc, argv);
}
