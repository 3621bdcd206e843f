// Best scores per stage and the replay file written when one is beaten.
#pragma once

#include <stdint.h>

const int kReplayWords = 36000;

extern int32_t ReplayBuffer[kReplayWords];

void storeStageResult(int score);
void writeReplayFile();
