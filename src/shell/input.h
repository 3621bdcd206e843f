// Buttons sampled once per frame, the frame pace and the keys that work in every scene.
#pragma once

#include <stdint.h>

const int kButtonIds = 20;

enum ButtonId {
  kButtonUp = 0,
  kButtonUpLeft = 1,
  kButtonLeft = 2,
  kButtonDownLeft = 3,
  kButtonDown = 4,
  kButtonDownRight = 5,
  kButtonRight = 6,
  kButtonUpRight = 7,
  kButtonStart = 8,
  kButtonSelect = 9,
  kButtonL = 10,
  kButtonR = 11,
  kButtonA = 12,
  kButtonB = 13,
  kButtonX = 14,
  kButtonY = 15,
  kButtonVolUp = 16,
  kButtonVolDown = 17,
  kButtonClick = 18,
  kButtonNone = 19
};

// The buttons as the scenes see them: the player's, or a recording's while one is played.
extern int32_t heldNow[kButtonIds];
extern int32_t heldBefore[kButtonIds];
extern int32_t pressedNow[kButtonIds];
extern uint32_t frameMark;

void openInput();
void closeInput();
void readInput();
int isPressed(int id);
int isHeld(int id);
int decidePressed();
int cancelPressed();
void paceFrame();
int systemKeys();

// From the next readInput on, the scenes see `held` (kButtonIds words, 1 held) instead of the
// player's buttons, until it is called again; NULL gives them the player's back. The quit chord
// and the volume buttons always answer to the player, and the frames paced meanwhile add no
// play time: watching a recorded game is not playing.
void useRecordedButtons(const int32_t* held);
// 1 while a recording stands in for the player's buttons.
int recordedButtonsInUse();

// 1 when the joystick (device 0) is open.
int joystickOpen();
