// Little-endian words on disk, whatever the CPU: free where the CPU is little-endian (the
// handheld, x86), a pass over the array around each store or load where it is not.
#include "persist/file_words.h"

#include <cstring>

#include "persist/whole_files.h"

namespace {

bool cpuIsLittleEndian() {
  // The compiler folds this to a constant.
  const uint32_t one = 1;
  unsigned char first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

}  // namespace

void reverseWordBytes(int32_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t w = static_cast<uint32_t>(words[i]);
    words[i] =
        static_cast<int32_t>((w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24));
  }
}

void wordsToFileOrder(int32_t* words, int count) {
  if (!cpuIsLittleEndian()) reverseWordBytes(words, count);
}

void wordsFromFileOrder(int32_t* words, int count) {
  if (!cpuIsLittleEndian()) reverseWordBytes(words, count);
}

int writeWordFile(const char* path, int32_t* words, int count, StoreFailed failed) {
  wordsToFileOrder(words, count);
  const int result = writeFileBytes(path, words, static_cast<std::size_t>(count) * 4, failed);
  wordsFromFileOrder(words, count);
  return result;
}

int readWordFile(const char* path, int32_t* words, int count) {
  if (readFileBytes(path, words, static_cast<std::size_t>(count) * 4) != 0) return -1;
  wordsFromFileOrder(words, count);
  return 0;
}
