// Whole files, read and stored through the machine's file work and its store thread.
#include "persist/whole_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/files.h"
#include "platform/platform.h"

namespace {

// Set on the store thread too; a plain flag that only ever goes from 0 to 1.
volatile int storeFailed = 0;

}  // namespace

void reportFailedStore(const char* path, int error) {
  // The player should learn that settings or records were not kept; the game itself goes on.
  std::fprintf(stderr, "Couldn't write %s: %s\n", path, std::strerror(error != 0 ? error : EIO));
  storeFailed = 1;
}

int anyStoreFailed() {
  return storeFailed;
}

int isRegularFile(const char* path) {
  const int file = openFileToRead(path, NULL);
  if (file < 0) return 0;
  closeFile(file);
  return 1;
}

// A block file is written whole, so a shorter one was cut off (a power cut mid-store on a card
// whose rename is not atomic, or plain damage): it is treated as missing.
int readFileBytes(const char* path, void* buffer, std::size_t size) {
  // A file the game stored may still be on its way to its name.
  finishStores();
  return readWholeFile(path, buffer, size);
}

int writeFileBytes(const char* path, const void* buffer, std::size_t size, StoreFailed failed) {
  if (failed == NULL) failed = reportFailedStore;
  if (std::strlen(path) >= static_cast<std::size_t>(kPathBufferBytes)) {
    failed(path, ENAMETOOLONG);
    return -1;
  }
  // A machine that finishes stores later reports a late failure the same way.
  const int error = platform.storeFile != NULL ? platform.storeFile(path, buffer, size, failed)
                                               : storeWholeFile(path, buffer, size);
  if (error != 0) {
    failed(path, error);
    return -1;
  }
  if (platform.fileStored != NULL) platform.fileStored(path);
  return 0;
}
