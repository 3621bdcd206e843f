// The handheld: buttons from the GP2X joystick, SDL's clock, always the full screen, its own
// directory as the working one, a quit request honoured, and the device menu at exit.
#include "platform/handheld/handheld.h"

#include <unistd.h>

#include "platform/files/posix_files.h"
#include "platform/platform.h"

const char* handheldMenuDir = "/usr/gp2x";
const char* handheldMenu = "/usr/gp2x/gp2xmenu";

namespace {

// Longer than any path on the device's SD card; a longer one counts as unknown.
const int kPathBytes = 1024;

// SDL_QUIT was seen: the firmware, or SIGTERM (which SDL turns into that event), wants the game
// to end, and it ends as the quit chord ends it, settings stored.
bool quitRequested = false;

uint32_t deviceTicks() {
  return SDL_GetTicks();
}

void deviceSleep(uint32_t ms) {
  SDL_Delay(ms);
}

// Every waiting event is taken, not just one: the pump keeps the joystick's button states
// current either way, but a queue left to fill up with button events would make SDL drop the
// quit request.
void devicePump() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) quitRequested = true;
  }
}

int deviceButton(int b) {
  SDL_Joystick* joy = joystickHandle();
  return joy != NULL && SDL_JoystickGetButton(joy, b) == 1 ? 1 : 0;
}

int deviceFrameEnded() {
  return quitRequested ? 1 : 0;
}

void deviceRelaunch() {
  if (chdir(handheldMenuDir) != 0) {
    // The menu may still start from an absolute path; nothing to report on a handheld.
  }
  execl(handheldMenu, handheldMenu, static_cast<char*>(NULL));
}

}  // namespace

int enterDirectoryOf(const char* programPath) {
  char dir[kPathBytes];
  if (directoryOf(programPath, dir, kPathBytes) != 0) return -1;
  return chdir(dir) == 0 ? 0 : -1;
}

void enterGameDirectory(const char* argv0) {
  // The menu starts games from its own directory, and a player may start it from a shell
  // anywhere: the program's own file says where its pictures, sounds and saves are. argv[0]
  // serves when /proc is not there; a bare name (found on PATH) leaves the directory as it is.
  char dir[kPathBytes];
  if (programFolder(NULL, dir, kPathBytes) == 0 && chdir(dir) == 0) return;
  enterDirectoryOf(argv0);
}

void useNativePlatform() {
  quitRequested = false;
  platform.ticks = deviceTicks;
  platform.sleep = deviceSleep;
  platform.pumpEvents = devicePump;
  platform.rawButton = deviceButton;
  platform.framePresented = NULL;
  platform.frameEnded = deviceFrameEnded;
  platform.relaunchMenu = deviceRelaunch;
  platform.alwaysFullScreen = 1;
  // The memory card keeps only what has been flushed when the player switches the device off.
  platform.syncEverything = 1;
}
