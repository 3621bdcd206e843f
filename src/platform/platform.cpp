// The platform a program starts with: SDL's clock, no buttons, no device menu. Native builds
// and the runner replace its entries before anything runs.
#include "platform/platform.h"

namespace {

uint32_t sdlTicks() {
  return SDL_GetTicks();
}

void sdlSleep(uint32_t ms) {
  SDL_Delay(ms);
}

void pumpOneEvent() {
  SDL_Event event;
  SDL_PollEvent(&event);
}

int noButton(int) {
  return 0;
}

void stayHere() {}

}  // namespace

// In the order of the table's entries; a machine sets what it has.
// clang-format off
Platform platform = {
    sdlTicks, sdlSleep, pumpOneEvent, noButton,
    NULL,                          // framePresented
    NULL,                          // frameEnded
    stayHere,                      // relaunchMenu
    NULL, NULL,                    // readCommandLine, cannotShow
    NULL, NULL, NULL, NULL,        // prepareScreen, openScreen, showScreen, dataFile
    NULL, NULL, NULL,              // keyPicture, effectVolume, fileStored
    NULL, NULL,                    // storeFile, finishStores
    NULL, NULL, NULL,              // tellPlayer, storeNow, shareCode
    NULL,                          // replayEnded
    NULL,                          // dataComing
    NULL, NULL, NULL,              // decideKey, volumeChanged, soundMuted
    NULL,                          // replayPlaying
    0, NULL, 0,                    // alwaysFullScreen, windowIcon, syncEverything
    0, 0};                         // readsSavesOnly, savesMissing
// clang-format on

#ifndef VELMORINE_PAGE_ADDRESS
#define VELMORINE_PAGE_ADDRESS ""
#endif
const char* const kDefaultPageAddress = VELMORINE_PAGE_ADDRESS;

SDL_Joystick* openedJoystick = NULL;

SDL_Joystick* joystickHandle() {
  return openedJoystick;
}

void finishStores() {
  if (platform.finishStores != NULL) platform.finishStores();
}

const char* dataPath(const char* name) {
  return platform.dataFile != NULL ? platform.dataFile(name) : name;
}

int quitChordHeld(int requested, int b) {
  return requested != 0 && (b == 8 || b == 10 || b == 11) ? 1 : 0;
}
