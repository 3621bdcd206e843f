// Button sampling, the 16 ms frame pace with the play-time count, and the quit and volume keys.
#include "shell/input.h"

#include <SDL.h>

#include "persist/records.h"
#include "persist/settings.h"
#include "platform/platform.h"
#include "shell/scene_id.h"
#include "shell/sound.h"

int32_t heldNow[kButtonIds];
int32_t heldBefore[kButtonIds];
int32_t pressedNow[kButtonIds];
uint32_t frameMark = 0;

namespace {

const uint32_t kFrameMs = 16;
const int kVolumeStep = 10;
const int kVolumeMax = 128;

// The player's own buttons, sampled at every readInput whoever drives the scenes.
int32_t playerHeld[kButtonIds];
int32_t playerBefore[kButtonIds];
int32_t playerPressed[kButtonIds];
const int32_t* recordedHeld = NULL;

// The machine's own decide keys (a desktop's Enter and Space), edges kept apart from the buttons
// so that only decidePressed sees them.
int32_t decideKeyBefore = 0;
int32_t decideKeyPressed = 0;

// The ids each raw button sets: a diagonal counts as both of its neighbouring directions and is
// never reported itself.
const int kFoldedIds[kRawButtons][2] = {{kButtonUp, -1},    {kButtonUp, kButtonLeft},
                                        {kButtonLeft, -1},  {kButtonLeft, kButtonDown},
                                        {kButtonDown, -1},  {kButtonDown, kButtonRight},
                                        {kButtonRight, -1}, {kButtonRight, kButtonUp},
                                        {kButtonStart, -1}, {kButtonSelect, -1},
                                        {kButtonL, -1},     {kButtonR, -1},
                                        {kButtonA, -1},     {kButtonB, -1},
                                        {kButtonX, -1},     {kButtonY, -1},
                                        {kButtonVolUp, -1}, {kButtonVolDown, -1},
                                        {kButtonClick, -1}};

bool validId(int id) {
  return id >= 0 && id < kButtonIds;
}

// Each word is compared before it is counted up, so the words of a damaged settings file (any
// value at all) carry over instead of overflowing; for 0-59 and 0-999 nothing changes.
void countPlayTime() {
  if (playFrames < 59) {
    ++playFrames;
    return;
  }
  playFrames = 0;
  if (playSeconds < 59) {
    ++playSeconds;
    return;
  }
  playSeconds = 0;
  if (playMinutes < 59) {
    ++playMinutes;
    return;
  }
  playMinutes = 0;
  playHours = playHours < 998 ? playHours + 1 : 999;
}

}  // namespace

void openInput() {
  for (int i = 0; i < kButtonIds; ++i) {
    heldNow[i] = heldBefore[i] = pressedNow[i] = 0;
    playerHeld[i] = playerBefore[i] = playerPressed[i] = 0;
  }
  decideKeyBefore = decideKeyPressed = 0;
  recordedHeld = NULL;
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) return;
  if (SDL_NumJoysticks() <= 0) return;
  openedJoystick = SDL_JoystickOpen(0);
  SDL_JoystickEventState(SDL_ENABLE);
}

void closeInput() {
  if (openedJoystick != NULL && SDL_JoystickOpened(0)) SDL_JoystickClose(openedJoystick);
  openedJoystick = NULL;
}

int joystickOpen() {
  return openedJoystick != NULL ? 1 : 0;
}

void readInput() {
  for (int i = 0; i < kButtonIds; ++i) playerHeld[i] = 0;
  for (int b = 0; b < kRawButtons; ++b) {
    if (platform.rawButton == NULL || platform.rawButton(b) != 1) continue;
    for (int k = 0; k < 2; ++k) {
      const int id = kFoldedIds[b][k];
      if (id >= 0) playerHeld[id] = 1;
    }
  }
  for (int i = 0; i < kButtonIds; ++i) {
    playerPressed[i] = playerHeld[i] == 1 && playerBefore[i] == 0 ? 1 : 0;
    playerBefore[i] = playerHeld[i];
  }
  const int32_t decideKey = platform.decideKey != NULL && platform.decideKey() == 1 ? 1 : 0;
  decideKeyPressed = decideKey == 1 && decideKeyBefore == 0 ? 1 : 0;
  decideKeyBefore = decideKey;
  for (int i = 0; i < kButtonIds; ++i) {
    if (recordedHeld == NULL) {
      // The player's edges as they are: a button held through the end of a recording is not
      // new when the player's buttons come back.
      heldNow[i] = playerHeld[i];
      pressedNow[i] = playerPressed[i];
    } else {
      // Id 19 is never held, whatever a recording keeps in its word.
      heldNow[i] = i != kButtonNone && recordedHeld[i] == 1 ? 1 : 0;
      pressedNow[i] = heldNow[i] == 1 && heldBefore[i] == 0 ? 1 : 0;
    }
    heldBefore[i] = heldNow[i];
  }
}

void useRecordedButtons(const int32_t* held) {
  recordedHeld = held;
}

int recordedButtonsInUse() {
  return recordedHeld != NULL ? 1 : 0;
}

int isPressed(int id) {
  return validId(id) && pressedNow[id] == 1 ? 1 : 0;
}

int isHeld(int id) {
  return validId(id) && heldNow[id] == 1 ? 1 : 0;
}

int decidePressed() {
  // A recording decides by its own buttons alone.
  return isPressed(kButtonB) == 1 || (decideKeyPressed == 1 && recordedHeld == NULL) ? 1 : 0;
}

int cancelPressed() {
  return isPressed(kButtonY);
}

void paceFrame() {
  // A replay lost on the store thread is told here, on the game's own; a window that waits for
  // the player makes a long frame, which the pace does not make up.
  tellOfLostReplay();
  platform.pumpEvents();
  const uint32_t now = platform.ticks();
  const int32_t elapsed = static_cast<int32_t>(now - frameMark);
  if (elapsed / static_cast<int32_t>(kFrameMs) <= 0) {
    platform.sleep(elapsed < 0 ? kFrameMs : kFrameMs - static_cast<uint32_t>(elapsed));
  }
  frameMark = platform.ticks();
  if (recordedHeld == NULL) countPlayTime();
}

int systemKeys() {
  int result = 1;
  if (playerHeld[kButtonStart] == 1 && playerHeld[kButtonL] == 1 && playerHeld[kButtonR] == 1) {
    SceneId = kSceneQuit;
    result = 0;
  }
  // Wide arithmetic: a damaged settings file may hold any volume at all.
  if (playerPressed[kButtonVolUp] == 1) {
    const int64_t v = static_cast<int64_t>(masterVolume) + kVolumeStep;
    masterVolume = static_cast<int32_t>(v > kVolumeMax ? kVolumeMax : v);
    setVolume(masterVolume);
    if (platform.volumeChanged != NULL) platform.volumeChanged(masterVolume);
  }
  if (playerPressed[kButtonVolDown] == 1) {
    const int64_t v = static_cast<int64_t>(masterVolume) - kVolumeStep;
    masterVolume = static_cast<int32_t>(v < 0 ? 0 : v);
    setVolume(masterVolume);
    if (platform.volumeChanged != NULL) platform.volumeChanged(masterVolume);
  }
  takeArrivedSounds();
  followMute();
  // The machine (or the runner) may end the run here, and it ends as the chord ends it.
  if (platform.frameEnded != NULL && platform.frameEnded() != 0) {
    SceneId = kSceneQuit;
    result = 0;
  }
  return result;
}
