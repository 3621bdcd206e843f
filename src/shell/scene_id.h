// The scene to run next: the one word through which scenes, the quit chord and the dispatcher
// hand the game over to each other.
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
