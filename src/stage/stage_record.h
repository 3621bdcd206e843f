// The records of the one stage being played, reset at every stage start.
#pragma once

#include <stdint.h>

const int kPlayerWords = 50;
const int kStageWorkWords = 512;
const int kItemWords = 500;
const int kGameFrames = 1800;

enum PlayStateValue { kPlayStart = 0, kPlayGame = 1, kPlayResult = 2, kPlayLeave = 10 };

extern int32_t PlayState;
extern int32_t StageRunning;
extern int32_t StateCounter;
extern int32_t WorldNumber;
// 1 while the stage plays back the recording in the replay buffer instead of a live game; set
// before the stage starts, cleared as it ends. A reset leaves it, and the buffer, alone.
extern int32_t replayPlayback;
extern int32_t PlayerRecord[kPlayerWords];
extern int32_t StageWorkRecord[kStageWorkWords];
extern int32_t ItemTable[kItemWords];

extern int32_t& symbolShown;
extern int32_t& slideIn;
extern int32_t& score;
extern int32_t& symbol;
extern int32_t& timeLeft;
extern int32_t& debugX;
extern int32_t& debugY;
extern int32_t& roomNumber;

void resetStageWorld();
// At the end of a played stage: "save/config", then the stage work and item records as the work
// saves.
void writeStageSaves();
