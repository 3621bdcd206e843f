// The settings block kept in "save/config", the work block, and the debug file.
#pragma once

#include <stdint.h>

#include "persist/whole_files.h"

const int kBlockWords = 1024;
const int kBlockBytes = kBlockWords * 4;

// Where the settings live, loaded at start and stored at stage end and shut-down.
const char* const kSettingsFile = "save/config";

extern int32_t SettingsBlock[kBlockWords];
extern int32_t WorkBlock[kBlockWords];
extern char PathBuffer[kPathBufferBytes];
extern int32_t debugDisp;

// Word numbers of the settings block.
const int kWordButtonMap = 0;
const int kButtonMapSlots = 12;
const int kWordLastExitCode = 40;
const int kWordMasterVolume = 60;
const int kWordPlayFrames = 107;
const int kWordPlaySeconds = 108;
const int kWordPlayMinutes = 109;
const int kWordPlayHours = 110;
const int kWordStartStage = 120;
const int kWordResumeStage = 123;
const int kWordGameMode = 126;
const int kWordScoreRecord = 300;
const int kScoreRecordWords = 100;
// Every record starts here, and a game that scores no lower leaves it so.
const int kNoRecordYet = 99;

// Logical button slots of buttonMap.
enum ButtonSlot {
  kSlotUp = 0,
  kSlotDown = 1,
  kSlotLeft = 2,
  kSlotRight = 3,
  kSlotX = 4,
  kSlotB = 5,
  kSlotY = 6,
  kSlotA = 7,
  kSlotL = 8,
  kSlotR = 9,
  kSlotStart = 10,
  kSlotSelect = 11
};

extern int32_t* const buttonMap;
extern int32_t& lastExitCode;
extern int32_t& masterVolume;
extern int32_t& playFrames;
extern int32_t& playSeconds;
extern int32_t& playMinutes;
extern int32_t& playHours;
extern int32_t& startStage;
extern int32_t& resumeStage;
extern int32_t& gameMode;
extern int32_t* const scoreRecord;

void clearSettings();
int loadSettings(const char* path);
int saveSettings(const char* path);
void clearWorkBlock();
int saveWorkBlock(const char* path);
int readDebugValue(const char* path, const char* key);
void initSettings();
