// The fixed display of the symbol game: the character with its sliding card, and the frame
// picture with the marker that runs along the bottom as the time runs out.
#include "stage/display/game_display.h"

#include "shell/video.h"
#include "stage/stage_record.h"

namespace {

const int kSheetSlot = 1;
const int kFrameSlot = 2;
const int kCellSize = 64;
const int kCardRestX = 100;  // where the card stops; it slides in by slideIn squared
const int kCardY = 50;
const int kMarkerEndX = 272;
const int kMarkerY = 208;
const int kMarkerSize = 32;

}  // namespace

void drawCharacterAndCard() {
  blitPart(kSheetSlot, 180, 0, 0, 96, 128, 192);
  if (symbolShown == 1) {
    blitPart(kSheetSlot, kCardRestX - slideIn * slideIn, kCardY, symbol * kCellSize, 0, kCellSize,
             kCellSize);
  }
}

void drawFrameAndTimer() {
  blitWhole(kFrameSlot, 0, 0);
  // One pixel about every 7 frames: 100 pixels for each 703 frames left.
  blitPart(kSheetSlot, kMarkerEndX - timeLeft * 100 / 703, kMarkerY, 192, 0, kMarkerSize,
           kMarkerSize);
}
