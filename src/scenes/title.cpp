// The title: new game, stage select or quit, chosen with a bar under the three items.
#include "persist/settings.h"
#include "persist/work_saves.h"
#include "scenes/front_end.h"
#include "shell/input.h"
#include "shell/scene_loop.h"
#include "shell/sound.h"
#include "shell/video.h"

int32_t titleCursor = 0;
int32_t titleRunning = 0;

namespace {

const int kTitleSlot = 5;
const int kBarSlot = 3;
const int kChoices = 3;
const int kBarX[kChoices] = {66, 145, 224};
const int kBarY = 188;
const int kStageLimit = 50;
const int kTitleBgm = 1;

enum TitleChoice { kNewGame = 0, kStageSelect = 1, kQuit = 2 };

// Exit codes the title leaves in the settings as it ends; nothing reads them back.
const int kExitQuit = 10;
const int kExitNewGame = 4;

void startNewGame() {
  fillNewGameWorkBlock();
  resumeStage = -1;
  SettingsBlock[70] = 1;
  SettingsBlock[127] = 0;
  SettingsBlock[132] = 0;
  SettingsBlock[128] = 0;
  SettingsBlock[129] = 0;
  writeNewGameWorkFiles();
  lastExitCode = kExitNewGame;
  SceneId = kSceneStage;
  titleRunning = 0;
}

}  // namespace

void titleInit() {
  titleCursor = kNewGame;
  titleRunning = 1;
  loadImage("image/title/title1.bmp", kTitleSlot, 1);
  loadImage("image/title/scl.bmp", kBarSlot, 1);
  if (resumeStage != -1) startStage = resumeStage;
  // Only an upper limit: a start stage of 0 or below is left as it is.
  if (startStage > kStageLimit) startStage = kStageLimit;
  playBgm(kTitleBgm);
}

void titleUpdate() {
  if (isPressed(buttonMap[kSlotLeft])) {
    playSe(kSeSelect);
    titleCursor = titleCursor == 0 ? kChoices - 1 : titleCursor - 1;
  } else if (isPressed(buttonMap[kSlotRight])) {
    playSe(kSeSelect);
    titleCursor = titleCursor == kChoices - 1 ? 0 : titleCursor + 1;
  }
  // Decide acts on the cursor as this frame's move left it.
  if (!decidePressed()) return;
  switch (titleCursor) {
    case kQuit:
      titleRunning = 0;
      lastExitCode = kExitQuit;
      resumeStage = -1;
      SceneId = kSceneQuit;
      break;
    case kStageSelect:
      SceneId = kSceneSelect;
      titleRunning = 0;
      break;
    default:
      startNewGame();
      break;
  }
}

void titleDraw() {
  clearScreen();
  blitWhole(kTitleSlot, 0, 0);
  const int cursor = titleCursor >= 0 && titleCursor < kChoices ? titleCursor : kNewGame;
  blitPart(kBarSlot, kBarX[cursor], kBarY, 0, 0, 32, 4);
  readInput();
}

void titleFini() {
  releaseSceneResources();
}

void titleScene() {
  titleInit();
  runFrameLoop(titleRunning, titleUpdate, titleDraw);
  titleFini();
}
