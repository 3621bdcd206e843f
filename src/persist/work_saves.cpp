// Placeholder until the stage lands.
#include "persist/work_saves.h"

void fillNewGameWorkBlock() {}
void writeNewGameWorkFiles() {}
void writeNewGameSaves() {}
void writeStageSaves() {}
