// The program on top of everything: start-up, the scene dispatcher and shut-down.
#pragma once

#include <stdint.h>

#include "shell/scene_loop.h"

// The scene the dispatcher is running now (0 before the first and after the last).
extern int32_t runningScene;

// The 320x240 8-bit screen with these SDL video flags, cleared, with the palette of
// "image/color.bmp". Returns 0, or -1 when no such video mode can be set.
int openScreen(uint32_t flags);
void initServices();
void loadAssets();
void runScenes();
void shutDown();

// Takes the save folder (the working directory) for this run and clears what crashed runs left
// in it. Returns 0, or -1 after saying so when another copy of the game holds it.
int claimSaveFolder();

// The whole program: start-up, scenes, shut-down. Returns the exit status: 0, 1 when another copy
// holds the save folder, the game cannot be shown (Platform::cannotShow) or the video mode
// cannot be set, 2 for a replay that cannot be played.
// The command line is answered first (answerCommandLine: --records, --share, --replay); any
// argument but a replay asks for full screen.
int runProgram(int argc, char** argv);
