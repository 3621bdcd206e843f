// The logo: one picture in silence until X or B is pressed or about three seconds pass.
#include "persist/settings.h"
#include "scenes/front_end.h"
#include "shell/input.h"
#include "shell/scene_loop.h"
#include "shell/sound.h"
#include "shell/video.h"

int32_t logoFrames = 0;
int32_t logoRunning = 0;

namespace {

const int kLogoSlot = 2;
const int kLogoTimeout = 180;  // the update of frame 182 sees 181 and ends the scene

}  // namespace

void logoInit() {
  logoRunning = 1;
  logoFrames = 0;
  loadImage("image/a_logo.bmp", kLogoSlot, 1);
  stopBgm(0);
}

void logoUpdate() {
  if (isPressed(buttonMap[kSlotX]) || isPressed(buttonMap[kSlotB]) || logoFrames > kLogoTimeout) {
    SceneId = kSceneTitle;
    logoRunning = 0;
    lastExitCode = 0;
  }
}

void logoDraw() {
  clearScreen();
  ++logoFrames;
  blitWhole(kLogoSlot, 0, 0);
  readInput();
}

void logoFini() {
  releaseSceneResources();
}

void logoScene() {
  logoInit();
  runFrameLoop(logoRunning, logoUpdate, logoDraw);
  logoFini();
}
