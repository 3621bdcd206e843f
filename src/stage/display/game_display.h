// The fixed display of the symbol game: character, sliding card, frame picture, time marker.
#pragma once

void drawCharacterAndCard();
void drawFrameAndTimer();
