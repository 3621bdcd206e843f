// The settings block, the work block and the whole-file operations behind every save.
#include "persist/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "persist/file_words.h"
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

// The player should learn that settings or records were not kept; the game itself goes on.
void reportFailedStore(const char* path, int error) {
  std::fprintf(stderr, "Couldn't write %s: %s\n", path, std::strerror(error != 0 ? error : EIO));
}

// Returns 0 once every byte is written, else the reason.
int writeAll(int fd, const void* buffer, std::size_t size) {
  const char* at = static_cast<const char*>(buffer);
  std::size_t left = size;
  while (left > 0) {
    const ssize_t put = write(fd, at, left);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno != 0 ? errno : EIO;
    if (put == 0) return ENOSPC;
    at += put;
    left -= static_cast<std::size_t>(put);
  }
  return 0;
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

int openRegularFile(const char* path, long* size) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer that never comes.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  // Reads of a regular file never block anyway; the flag goes so nothing else sees it.
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (size != NULL) *size = static_cast<long>(info.st_size);
  return fd;
}

int isRegularFile(const char* path) {
  const int fd = openRegularFile(path, NULL);
  if (fd < 0) return 0;
  close(fd);
  return 1;
}

int readFileBytes(const char* path, void* buffer, std::size_t size) {
  long fileSize = 0;
  const int fd = openRegularFile(path, &fileSize);
  if (fd < 0) return -1;
  // A block file is written whole, so a shorter one was cut off (a power cut mid-store on a
  // card whose rename is not atomic, or plain damage): it is treated as missing.
  bool ok = fileSize >= 0 && static_cast<unsigned long>(fileSize) >= size;
  char* at = static_cast<char*>(buffer);
  std::size_t left = ok ? size : 0;
  while (left > 0) {
    const ssize_t got = read(fd, at, left);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = false;
      break;
    }
    at += got;
    left -= static_cast<std::size_t>(got);
  }
  close(fd);
  if (!ok) return -1;
  sync();
  return 0;
}

// A store goes to "<path>.tmp" and is renamed over the target only once every byte is on disk,
// so a crash or a full disk leaves either the old file or the new one, never a torn one. The
// temporary file is always a new one: whatever sits under its name (a stale file from a crash,
// or a link planted there) is removed first and never written through.
int writeFileBytes(const char* path, const void* buffer, std::size_t size) {
  char temp[kPathBufferBytes + kTempSuffixBytes];
  const std::size_t len = std::strlen(path);
  if (len == 0 || len >= kPathBufferBytes) {
    reportFailedStore(path, ENAMETOOLONG);
    return -1;
  }
  std::memcpy(temp, path, len);
  std::memcpy(temp + len, ".tmp", kTempSuffixBytes);

  unlink(temp);
  const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0666);
  if (fd < 0) {
    reportFailedStore(path, errno);
    return -1;
  }
  int error = writeAll(fd, buffer, size);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temp, path) != 0) error = errno;
  if (error != 0) {
    unlink(temp);
    sync();
    reportFailedStore(path, error);
    return -1;
  }
  syncDirectoryOf(path);
  sync();
  if (platform.fileStored != NULL) platform.fileStored(path);
  return 0;
}

int readDebugValue(const char* path, const char* key) {
  const int fd = openRegularFile(path, NULL);
  if (fd < 0) return 0;
  std::FILE* f = fdopen(fd, "r");
  if (f == NULL) {
    close(fd);
    return 0;
  }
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
