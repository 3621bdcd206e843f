// The settings block, the work block and the debug file.
#include "persist/settings.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "persist/file_words.h"
#include "platform/files/files.h"
#include "platform/files/line_reader.h"

int32_t SettingsBlock[kBlockWords];
int32_t WorkBlock[kBlockWords];
char PathBuffer[kPathBufferBytes];
int32_t debugDisp = 0;

// Named words of the settings block.
int32_t* const buttonMap = &SettingsBlock[kWordButtonMap];
int32_t& lastExitCode = SettingsBlock[kWordLastExitCode];
int32_t& masterVolume = SettingsBlock[kWordMasterVolume];
int32_t& playFrames = SettingsBlock[kWordPlayFrames];
int32_t& playSeconds = SettingsBlock[kWordPlaySeconds];
int32_t& playMinutes = SettingsBlock[kWordPlayMinutes];
int32_t& playHours = SettingsBlock[kWordPlayHours];
int32_t& startStage = SettingsBlock[kWordStartStage];
int32_t& resumeStage = SettingsBlock[kWordResumeStage];
int32_t& gameMode = SettingsBlock[kWordGameMode];
int32_t* const scoreRecord = &SettingsBlock[kWordScoreRecord];

// A block is stored as exactly kBlockBytes; an array of the wrong size fails to compile here.
typedef char BlocksAreWholeFiles
    [sizeof(SettingsBlock) == kBlockBytes && sizeof(WorkBlock) == kBlockBytes ? 1 : -1];

namespace {

const int32_t kDefaultButtonMap[kButtonMapSlots] = {0, 4, 2, 6, 14, 13, 15, 12, 10, 11, 8, 9};
const int kLinePieceBytes = 256;  // a longer line of "debug.txt" arrives as several pieces

}  // namespace

void clearSettings() {
  std::memset(SettingsBlock, 0, sizeof SettingsBlock);
}

void clearWorkBlock() {
  std::memset(WorkBlock, 0, sizeof WorkBlock);
}

int loadSettings(const char* path) {
  return readWordFile(path, SettingsBlock, kBlockWords);
}

int saveSettings(const char* path) {
  return writeWordFile(path, SettingsBlock, kBlockWords);
}

int saveWorkBlock(const char* path) {
  return writeWordFile(path, WorkBlock, kBlockWords);
}

int readDebugValue(const char* path, const char* key) {
  const int file = openFileToRead(path, NULL);
  if (file < 0) return 0;
  LineReader reader;
  startLines(reader, file);
  char line[kLinePieceBytes];
  int value = 0;
  while (nextLine(reader, line, kLinePieceBytes)) {
    if (std::strstr(line, key) == NULL) continue;
    // The first line naming the key decides, even when it holds no usable value.
    const char* eq = std::strchr(line, '=');
    if (eq != NULL) {
      int64_t v = 0;
      for (const char* p = eq + 1; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > INT_MAX) {  // an absurdly long number saturates instead of overflowing
          v = INT_MAX;
          break;
        }
      }
      value = static_cast<int>(v);
    }
    break;
  }
  closeFile(reader.file);
  return value;
}

void initSettings() {
  if (loadSettings(kSettingsFile) == -1) {
    clearSettings();
    for (int k = 0; k < kButtonMapSlots; ++k) buttonMap[k] = kDefaultButtonMap[k];
    masterVolume = 128;
    SettingsBlock[70] = 1;
    SettingsBlock[71] = 1;
    SettingsBlock[111] = 59;
    SettingsBlock[112] = 59;
    SettingsBlock[113] = 99;
    startStage = 1;
    SettingsBlock[121] = 1;
    resumeStage = -1;
    SettingsBlock[137] = 1595959;
    SettingsBlock[138] = 999;
    for (int w = 200; w < 300; ++w) SettingsBlock[w] = 1105959;
    for (int r = 0; r < kScoreRecordWords; ++r) scoreRecord[r] = kNoRecordYet;
  }
  SettingsBlock[100] = 1;
  SettingsBlock[121] = 50;
  debugDisp = readDebugValue("debug.txt", "DebugDisp");
}
