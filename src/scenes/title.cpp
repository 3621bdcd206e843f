// Placeholder until the front end lands: the title quits.
#include "scenes/front_end.h"
#include "shell/app.h"

std::int32_t titleCursor = 0;
std::int32_t titleRunning = 0;
void titleInit() {}
void titleUpdate() {}
void titleDraw() {}
void titleFini() {}
void titleScene() { SceneId = kSceneQuit; }
