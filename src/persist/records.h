// Best scores per stage and the replay file written when one is beaten.
#pragma once

#include <cstdint>

constexpr int kReplayWords = 36000;

extern std::int32_t ReplayBuffer[kReplayWords];

void storeStageResult(int score);
void writeReplayFile();
