// Placeholder until the front end lands.
#include "scenes/front_end.h"
#include "shell/app.h"

std::int32_t selectRunning = 0;
void selectInit() {}
void selectUpdate() {}
void selectDraw() {}
void selectFini() {}
void selectScene() { SceneId = kSceneTitle; }
