// Placeholder until the stage lands: goes straight back to the title.
#include "stage/stage_scene.h"

#include "shell/app.h"

void stageScene() {
  SceneId = kSceneTitle;
}
