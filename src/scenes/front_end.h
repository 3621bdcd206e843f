// The front-end scenes: logo, title and stage select, each four steps around a running flag.
#pragma once

#include <stdint.h>

extern int32_t logoFrames;
extern int32_t logoRunning;
void logoInit();
void logoUpdate();
void logoDraw();
void logoFini();
void logoScene();

extern int32_t titleCursor;
extern int32_t titleRunning;
void titleInit();
void titleUpdate();
void titleDraw();
void titleFini();
void titleScene();

extern int32_t selectRunning;
void selectInit();
void selectUpdate();
void selectDraw();
void selectFini();
void selectScene();
