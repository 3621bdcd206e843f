// Placeholder until the stage lands.
#include "stage/display/game_display.h"

void drawCharacterAndCard() {}
void drawFrameAndTimer() {}
