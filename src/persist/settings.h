// The settings block kept in "save/config", the work block, and the whole-file operations
// every file access goes through.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kBlockWords = 1024;
constexpr int kBlockBytes = kBlockWords * 4;
constexpr int kPathBufferBytes = 1024;

// Where the settings live, loaded at start and stored at stage end and shut-down.
constexpr const char* kSettingsFile = "save/config";

extern std::int32_t SettingsBlock[kBlockWords];
extern std::int32_t WorkBlock[kBlockWords];
extern char PathBuffer[kPathBufferBytes];
extern std::int32_t debugDisp;

// Word numbers of the settings block.
constexpr int kWordButtonMap = 0;
constexpr int kButtonMapSlots = 12;
constexpr int kWordLastExitCode = 40;
constexpr int kWordMasterVolume = 60;
constexpr int kWordPlayFrames = 107;
constexpr int kWordPlaySeconds = 108;
constexpr int kWordPlayMinutes = 109;
constexpr int kWordPlayHours = 110;
constexpr int kWordStartStage = 120;
constexpr int kWordResumeStage = 123;
constexpr int kWordGameMode = 126;
constexpr int kWordScoreRecord = 300;
constexpr int kScoreRecordWords = 100;

// Logical button slots of buttonMap.
enum ButtonSlot : int {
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
  kSlotSelect = 11,
};

inline std::int32_t* const buttonMap = &SettingsBlock[kWordButtonMap];
inline std::int32_t& lastExitCode = SettingsBlock[kWordLastExitCode];
inline std::int32_t& masterVolume = SettingsBlock[kWordMasterVolume];
inline std::int32_t& playFrames = SettingsBlock[kWordPlayFrames];
inline std::int32_t& playSeconds = SettingsBlock[kWordPlaySeconds];
inline std::int32_t& playMinutes = SettingsBlock[kWordPlayMinutes];
inline std::int32_t& playHours = SettingsBlock[kWordPlayHours];
inline std::int32_t& startStage = SettingsBlock[kWordStartStage];
inline std::int32_t& resumeStage = SettingsBlock[kWordResumeStage];
inline std::int32_t& gameMode = SettingsBlock[kWordGameMode];
inline std::int32_t* const scoreRecord = &SettingsBlock[kWordScoreRecord];

void clearSettings();
int loadSettings(const char* path);
int saveSettings(const char* path);
void clearWorkBlock();
int saveWorkBlock(const char* path);
int writeFileBytes(const char* path, const void* buffer, std::size_t size);
int readFileBytes(const char* path, void* buffer, std::size_t size);
int readDebugValue(const char* path, const char* key);
void initSettings();
