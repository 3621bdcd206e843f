// Program spine: start-up, the scene dispatcher and shut-down.
#pragma once

#include <stdint.h>

// Scene to run next: 0 quit, 1 title, 2 stage, 5 logo, 6 stage select; anything else quits.
extern int32_t SceneId;

enum SceneNumber {
  kSceneQuit = 0,
  kSceneTitle = 1,
  kSceneStage = 2,
  kSceneLogo = 5,
  kSceneSelect = 6
};

// The scene the dispatcher is running now (0 before the first and after the last).
extern int32_t runningScene;

// The 320x240 8-bit screen (full screen when asked), cleared, with the palette of
// "image/color.bmp". Returns 0, or -1 when no such video mode can be set.
int openScreen(int fullScreen);
void initServices();
void loadAssets();
void runScenes();
void shutDown();

// The whole program: start-up, scenes, shut-down. Returns the exit status.
int runProgram(int argc, char** argv);
