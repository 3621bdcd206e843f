// Placeholder until the stage lands.
#include "stage/stage_record.h"

std::int32_t PlayState = 0;
std::int32_t StageRunning = 0;
std::int32_t StateCounter = 0;
std::int32_t WorldNumber = 0;
std::int32_t PlayerRecord[kPlayerWords];
std::int32_t StageWorkRecord[kStageWorkWords];
std::int32_t ItemTable[kItemWords];

void resetStageWorld() {}
