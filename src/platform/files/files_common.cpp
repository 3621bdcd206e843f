// The file work every system does alike, around its own calls.
#include <string.h>

#include "platform/files/files.h"

extern const char kStoreTempEnding[] = ".tmp";
extern const char* const kSaveFolders[kSaveFolderCount] = {"save", "replay", "replay/0"};

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

int isStoreLeftover(const char* name) {
  const size_t length = strlen(name);
  const size_t ending = strlen(kStoreTempEnding);
  if (length <= ending || strcmp(name + length - ending, kStoreTempEnding) != 0) return 0;
  const char* p = name + length - ending;
  const char* digitsEnd = p;
  while (p > name && isDigit(p[-1])) --p;
  if (p == digitsEnd || p == name || p[-1] != '-') return 0;
  --p;
  digitsEnd = p;
  while (p > name && isDigit(p[-1])) --p;
  return p != digitsEnd && p - 1 > name && p[-1] == '.' ? 1 : 0;
}

int isStoreLeftoverOf(const char* name, const char* file) {
  const size_t length = strlen(file);
  return strncmp(name, file, length) == 0 && name[length] == '.' && isStoreLeftover(name) &&
                 strchr(name + length + 1, '.') == strrchr(name, '.')
             ? 1
             : 0;
}

int readOpenedFileWhole(int file, long fileSize, void* buffer, size_t size) {
  bool ok = fileSize >= 0 && static_cast<unsigned long>(fileSize) >= size;
  char* at = static_cast<char*>(buffer);
  size_t left = ok ? size : 0;
  while (left > 0) {
    const long got = readFromFile(file, at, left);
    if (got <= 0) {
      ok = false;
      break;
    }
    at += got;
    left -= static_cast<size_t>(got);
  }
  closeFile(file);
  return ok ? 0 : -1;
}
