// The stage scene: two start frames, 1800 frames of calling up and answering symbols, the
// result screen with the record check, and the saves written as the stage ends.
#include "stage/stage_scene.h"

#include <cstdio>

#include "fixmath/trig.h"
#include "persist/records.h"
#include "persist/settings.h"
#include "persist/work_saves.h"
#include "shell/input.h"
#include "shell/scene_loop.h"
#include "shell/sound.h"
#include "shell/video.h"
#include "stage/display/game_display.h"
#include "stage/display/sprites.h"
#include "stage/game_random.h"
#include "stage/stage_record.h"

namespace {

const int kStageMusic = 1;
const int kResultSlot = 3;
const int kDigitSlot = 18;
const int kDigitWidth = 10;
const int kDigitHeight = 8;
const int kStartFrames = 2;
const int kResultLockFrames = 60;  // the result screen ignores decide for this long
const int kThrowX = 100;           // answers throw from where the card rests
const int kThrowY = 50;
// A replay confirms its result screen by itself after this many frames (2 s), more than the
// lock, so the score stays on show a little.
const int kPlaybackResultFrames = 125;

// What a replay holds for the result screen: nothing, then decide (id 13, B) once.
const int32_t kNothingHeld[kButtonIds] = {0};
const int32_t kDecideHeld[kButtonIds] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

typedef char ReplayFramesHoldEveryButtonId[kReplayFrameWords == kButtonIds ? 1 : -1];

void loadStagePictures() {
  char characterSheet[64];
  std::snprintf(characterSheet, sizeof characterSheet, "image/player/ri%d.bmp", 0);
  loadImage(characterSheet, 1, 1);
  loadImage("image/title/data.bmp", 2, 1);
  loadImage("image/player/clear.bmp", kResultSlot, 1);
  loadImage("image/sys/fonts2.bmp", kDigitSlot, 1);
  loadImage("image/color.bmp", 127, 0);
}

// The buttons the next readInput gives a replay's stage: the recorded frame that the next game
// step reads (the first one through the start frames, as a live game sees it), then on the
// result screen nothing until decide.
const int32_t* playbackButtons() {
  switch (PlayState) {
    case kPlayStart:
      return replayFrame(0);
    case kPlayGame:
      return replayFrame(kGameFrames - timeLeft);
    case kPlayResult:
      return StateCounter + 1 == kPlaybackResultFrames ? kDecideHeld : kNothingHeld;
    default:
      return kNothingHeld;
  }
}

void stageStart() {
  resetStageWorld();
  if (replayPlayback != 0) {
    setGameRandPosition(replayPosition());
    useRecordedButtons(playbackButtons());
  } else {
    recordReplayPosition(gameRandDrawn);
  }
  playBgm(kStageMusic);
  // A replay leaves the settings as it found them.
  if (replayPlayback == 0) {
    SettingsBlock[71] = 0;
    SettingsBlock[70] = 0;
  }
  placeDecorations();
  loadStagePictures();
}

void debugOverlay() {
  if (debugDisp == 0) return;
  const int rows[] = {
      symbolShown,
      slideIn,
      score,
      symbol,
      0,  // a row the game keeps for nothing
      // Nothing sets the debug vector, so both headings show -32768, drawn as 00032768.
      screenHeading(debugX, debugY),
      headingOf(debugX * 256, debugY * 256),
  };
  const int count = sizeof rows / sizeof rows[0];
  for (int i = 0; i < count; ++i) {
    drawNumber(rows[i], 8, 10, 10 + 10 * i, kDigitSlot, 0, 0, kDigitWidth, kDigitHeight);
  }
}

void startStep() {
  // A press made during the start frames is taken up here, so the first game frame does not
  // see it as new.
  readInput();
  if (++StateCounter >= kStartFrames) {
    StateCounter = 0;
    PlayState = kPlayGame;
  }
}

// One answer: the card goes, a symbol is thrown in the answer's direction, and the answer
// scores when it is the one that matches the symbol on show.
void answer(int slot, int kind, int matchingSymbol) {
  if (!isPressed(buttonMap[slot]) || symbolShown != 1) return;
  symbolShown = 0;
  spawnFlyingSymbol(kThrowX, kThrowY, kind);
  if (symbol == matchingSymbol) ++score;
}

void gameStep() {
  if (replayPlayback == 0) recordReplayFrame(kGameFrames - timeLeft, heldNow);
  // The call comes first, so a call and an answer in the same frame both count.
  if (isPressed(buttonMap[kSlotRight]) && symbolShown == 0) {
    symbolShown = 1;
    slideIn = 10;
    symbol = (gameRand() % 24) / 10;
  }
  answer(kSlotX, 2, 2);
  answer(kSlotB, 1, 0);
  answer(kSlotY, 0, 1);
  if (slideIn > 0) --slideIn;
  if (timeLeft > 0) --timeLeft;
}

void timeUpCheck() {
  if (timeLeft > 0) return;
  playSe(kSeTimeUp);
  stopBgm(kStageMusic);
  PlayState = kPlayResult;
  StateCounter = 0;
}

// The game's score against the stage's record; a replay being watched stores nothing.
void storeResult() {
  if (replayPlayback == 0) storeStageResult(WorldNumber, roomNumber, score);
}

void resultStep() {
  ++StateCounter;
  blitWhole(kResultSlot, 0, 0);
  drawNumberShifted(score, 8, 130, 70, kDigitSlot, 0, 0, kDigitWidth, kDigitHeight);
  if (decidePressed() && StateCounter > kResultLockFrames) {
    storeResult();
    SceneId = kSceneTitle;
    PlayState = kPlayLeave;
  }
}

void leaveStep() {
  symbolShown = 0;
  slideIn = 0;
  StageRunning = 0;
}

void stageFrame() {
  clearScreen();
  switch (PlayState) {
    case kPlayStart:
      drawCharacterAndCard();
      updateDecorations();
      startStep();
      debugOverlay();
      break;
    case kPlayGame:
      gameStep();
      drawCharacterAndCard();
      updateFlyingSymbols();
      updateDecorations();
      drawFrameAndTimer();
      debugOverlay();
      timeUpCheck();
      break;
    case kPlayResult:
      drawCharacterAndCard();
      updateFlyingSymbols();
      updateDecorations();
      drawFrameAndTimer();
      resultStep();
      debugOverlay();
      break;
    case kPlayLeave:
      leaveStep();
      break;
    default:
      break;
  }
  presentScreen();
  if (replayPlayback != 0) useRecordedButtons(playbackButtons());
  readInput();
}

void stageEnd() {
  // Left from the result screen without the decide press (the quit chord, or the machine ending
  // the run: a closed window, Escape, a signal): the game was over, and its result is stored as
  // that press would have stored it, so that quitting does not lose a record just set.
  if (PlayState == kPlayResult) storeResult();
  if (replayPlayback == 0) writeStageSaves();
  freeAllSlots();
  if (replayPlayback != 0) {
    useRecordedButtons(NULL);
    replayPlayback = 0;
  }
  // The music is left playing on purpose: the stage is the one scene that does not stop it.
}

}  // namespace

int storeShownResult() {
  if (StageRunning != 1 || PlayState != kPlayResult || replayPlayback != 0) return 0;
  storeResult();
  writeStageSaves();
  return 1;
}

void stageScene() {
  stageStart();
  while (StageRunning == 1) {
    stageFrame();
    paceFrame();
    if (systemKeys() == 0) StageRunning = 0;
  }
  stageEnd();
}
