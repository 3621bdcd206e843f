// The settings block, the work block and the whole-file operations behind every save.
#include "persist/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "shell/platform.h"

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
const int kTempSuffixBytes = 5;  // ".tmp" and its terminator

// Makes the rename of a finished file durable: the directory entry is synced too.
void syncDirectoryOf(const char* path) {
  char dir[kPathBufferBytes];
  const char* slash = std::strrchr(path, '/');
  if (slash == NULL) {
    std::strcpy(dir, ".");
  } else {
    const std::size_t n = static_cast<std::size_t>(slash - path);
    std::memcpy(dir, path, n == 0 ? 1 : n);
    dir[n == 0 ? 1 : n] = '\0';
  }
  const int fd = open(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

void clearSettings() {
  std::memset(SettingsBlock, 0, sizeof SettingsBlock);
}

void clearWorkBlock() {
  std::memset(WorkBlock, 0, sizeof WorkBlock);
}

int loadSettings(const char* path) {
  return readFileBytes(path, SettingsBlock, kBlockBytes);
}

int saveSettings(const char* path) {
  return writeFileBytes(path, SettingsBlock, kBlockBytes);
}

int saveWorkBlock(const char* path) {
  return writeFileBytes(path, WorkBlock, kBlockBytes);
}

int readFileBytes(const char* path, void* buffer, std::size_t size) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == NULL) return -1;
  // A short file fills only the first bytes; the rest of the buffer keeps what it held.
  const std::size_t got = std::fread(buffer, 1, size, f);
  (void)got;
  std::fclose(f);
  sync();
  return 0;
}

// A store goes to "<path>.tmp" and is renamed over the target only once every byte is on disk,
// so a crash or a full disk leaves either the old file or the new one, never a torn one.
int writeFileBytes(const char* path, const void* buffer, std::size_t size) {
  char temp[kPathBufferBytes + kTempSuffixBytes];
  const std::size_t len = std::strlen(path);
  if (len == 0 || len >= kPathBufferBytes) return -1;
  std::memcpy(temp, path, len);
  std::memcpy(temp + len, ".tmp", kTempSuffixBytes);

  std::FILE* f = std::fopen(temp, "wb");
  if (f == NULL) return -1;
  bool ok = std::fwrite(buffer, 1, size, f) == size;
  ok = std::fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  ok = ok && std::rename(temp, path) == 0;
  if (!ok) {
    std::remove(temp);
    sync();
    return -1;
  }
  syncDirectoryOf(path);
  sync();
  if (platform.fileStored != NULL) platform.fileStored(path);
  return 0;
}

int readDebugValue(const char* path, const char* key) {
  std::FILE* f = std::fopen(path, "r");
  if (f == NULL) return 0;
  char line[256];
  int value = 0;
  while (std::fgets(line, sizeof line, f) != NULL) {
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
  std::fclose(f);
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
