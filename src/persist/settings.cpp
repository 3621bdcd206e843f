// The settings block, the work block and the whole-file operations behind every save.
#include "persist/settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "persist/file_words.h"
#include "platform/files.h"
#include "platform/line_reader.h"
#include "platform/platform.h"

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

// The player should learn that settings or records were not kept; the game itself goes on.
void reportFailedStore(const char* path, int error) {
  std::fprintf(stderr, "Couldn't write %s: %s\n", path, std::strerror(error != 0 ? error : EIO));
}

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

int isRegularFile(const char* path) {
  // A file the game stored may still be on its way to its name.
  finishStores();
  const int file = openFileToRead(path, NULL);
  if (file < 0) return 0;
  closeFile(file);
  return 1;
}

// A block file is written whole, so a shorter one was cut off (a power cut mid-store on a card
// whose rename is not atomic, or plain damage): it is treated as missing.
int readFileBytes(const char* path, void* buffer, std::size_t size) {
  finishStores();
  return readWholeFile(path, buffer, size);
}

int writeFileBytes(const char* path, const void* buffer, std::size_t size) {
  if (std::strlen(path) >= static_cast<std::size_t>(kPathBufferBytes)) {
    reportFailedStore(path, ENAMETOOLONG);
    return -1;
  }
  // A machine that finishes stores later reports a late failure itself, in the same words.
  const int error = platform.storeFile != NULL
                        ? platform.storeFile(path, buffer, size, reportFailedStore)
                        : storeWholeFile(path, buffer, size);
  if (error != 0) {
    reportFailedStore(path, error);
    return -1;
  }
  if (platform.fileStored != NULL) platform.fileStored(path);
  return 0;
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
    for (int r = 0; r < kScoreRecordWords; ++r) scoreRecord[r] = 99;
  }
  SettingsBlock[100] = 1;
  SettingsBlock[121] = 50;
  debugDisp = readDebugValue("debug.txt", "DebugDisp");
}
