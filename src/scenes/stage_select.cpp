// The stage-select screen: its picture until decide or cancel goes back to the title.
#include "scenes/front_end.h"
#include "shell/input.h"
#include "shell/scene_loop.h"
#include "shell/video.h"

int32_t selectRunning = 0;

namespace {

const int kSelectSlot = 2;

}  // namespace

void selectInit() {
  selectRunning = 1;
  loadImage("image/title/stageselect.bmp", kSelectSlot, 1);
}

void selectUpdate() {
  if (decidePressed() || cancelPressed()) {
    SceneId = kSceneTitle;
    selectRunning = 0;
  }
}

void selectDraw() {
  clearScreen();
  blitWhole(kSelectSlot, 0, 0);
  readInput();
}

void selectFini() {
  releaseSceneResources();
}

void selectScene() {
  selectInit();
  runFrameLoop(selectRunning, selectUpdate, selectDraw);
  selectFini();
}
