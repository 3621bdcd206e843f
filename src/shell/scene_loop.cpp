// The frame loop of the front-end scenes.
#include "shell/scene_loop.h"

#include "shell/input.h"
#include "shell/sound.h"
#include "shell/video.h"

int32_t SceneId = kSceneQuit;

void runFrameLoop(int32_t& running, void (*update)(), void (*draw)()) {
  // The flag is tested only here: a frame whose update ends the scene is still drawn and paced.
  while (running != 0) {
    update();
    draw();
    presentScreen();
    paceFrame();
    if (systemKeys() == 0) running = 0;
  }
}

void releaseSceneResources() {
  freeAllSlots();
  stopBgm(0);
}
