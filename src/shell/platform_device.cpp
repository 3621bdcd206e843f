// The handheld: buttons from the GP2X joystick, SDL's clock, and the device menu at exit.
#include <unistd.h>

#include "shell/platform.h"

namespace {

uint32_t deviceTicks() {
  return SDL_GetTicks();
}

void deviceSleep(uint32_t ms) {
  SDL_Delay(ms);
}

// One event is taken and dropped: the pump keeps the joystick's button states current.
void devicePump() {
  SDL_Event event;
  SDL_PollEvent(&event);
}

int deviceButton(int b) {
  SDL_Joystick* joy = joystickHandle();
  return joy != NULL && SDL_JoystickGetButton(joy, b) == 1 ? 1 : 0;
}

void deviceRelaunch() {
  if (chdir("/usr/gp2x") != 0) {
    // The menu may still start from an absolute path; nothing to report on a handheld.
  }
  execl("/usr/gp2x/gp2xmenu", "/usr/gp2x/gp2xmenu", static_cast<char*>(NULL));
}

}  // namespace

void useNativePlatform() {
  platform.ticks = deviceTicks;
  platform.sleep = deviceSleep;
  platform.pumpEvents = devicePump;
  platform.rawButton = deviceButton;
  platform.framePresented = NULL;
  platform.frameEnded = NULL;
  platform.relaunchMenu = deviceRelaunch;
}
