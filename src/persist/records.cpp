// Placeholder until the stage lands.
#include "persist/records.h"

std::int32_t ReplayBuffer[kReplayWords];

void storeStageResult(int) {}
void writeReplayFile() {}
