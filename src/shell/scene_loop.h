// The scene to run next, and the frame loop shared by the front-end scenes.
#pragma once

#include <stdint.h>

#include "shell/scene_id.h"

// While running is not 0: update, draw (which ends with readInput), present, pace, system keys.
void runFrameLoop(int32_t& running, void (*update)(), void (*draw)());

// What every scene but the stage does as it ends: all slots freed, the music halted.
void releaseSceneResources();
