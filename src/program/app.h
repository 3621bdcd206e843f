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

// Reads and checks the replay file at `path` (or the link or bare code it is instead, when no
// such file is there) and has the program start by playing it (instead of the logo), then go on
// to the title. A file that cannot be played, a damaged link or an empty name gets one line on
// stderr after `program`, and 0 back; nothing else is touched.
int prepareReplay(const char* program, const char* path);

// The page a replay's link opens, as the build names it ("" while it names none); "--page URL"
// names another.
extern const char* const kDefaultPageAddress;

// Prints the link (`page`, "#r=", the code) of the replay file `file`, or with NULL of the
// stage's kept replay, on stdout; with no page (NULL or "") the code alone, and on stderr how
// it becomes a link. Returns 0; 1 after saying on stderr that the stage has no record yet, or
// a record without a replay; 2 after saying what of `file` cannot be read.
int printShareLinks(const char* program, const char* file, const char* page);

// The code of the link to the stored record's game, or NULL when none can be read. The file is
// read beside the replay buffer, which a game may be recording into meanwhile.
const char* storedRecordCode();

// Takes the save folder (the working directory) for this run and clears what crashed runs left
// in it. Returns 0, or -1 after saying so when another copy of the game holds it.
int claimSaveFolder();

// The whole program: start-up, scenes, shut-down. Returns the exit status: 0, 1 when another copy
// holds the save folder, the game cannot be shown (Platform::cannotShow) or the video mode
// cannot be set, 2 for a replay that cannot be played.
// "--replay FILE" plays a recorded game first; any other argument asks for full screen.
// "--records" and "--share [FILE]" (with "--page URL") print and end at once.
int runProgram(int argc, char** argv);
