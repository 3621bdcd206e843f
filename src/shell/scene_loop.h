// The scene to run next, and the frame loop shared by the front-end scenes.
#pragma once

#include <stdint.h>

// Scene to run next: 0 quit, 1 title, 2 stage, 5 logo, 6 stage select; anything else quits.
// A scene hands over by storing it; the quit chord stores 0 from any scene.
extern int32_t SceneId;

enum SceneNumber {
  kSceneQuit = 0,
  kSceneTitle = 1,
  kSceneStage = 2,
  kSceneLogo = 5,
  kSceneSelect = 6
};

// While running is not 0: update, draw (which ends with readInput), present, pace, system keys.
void runFrameLoop(int32_t& running, void (*update)(), void (*draw)());

// What every scene but the stage does as it ends: all slots freed, the music halted.
void releaseSceneResources();
