// Placeholder until the front end lands: the logo hands straight over to the title.
#include "scenes/front_end.h"
#include "shell/app.h"

std::int32_t logoFrames = 0;
std::int32_t logoRunning = 0;
void logoInit() {}
void logoUpdate() {}
void logoDraw() {}
void logoFini() {}
void logoScene() { SceneId = kSceneTitle; }
