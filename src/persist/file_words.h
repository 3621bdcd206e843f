// The game's files (settings, work saves, replays) are arrays of 32-bit little-endian words on
// every CPU, so a file copied from one machine to another reads the same. The arrays in memory
// hold the CPU's own order; a store or a load goes through these.
#pragma once

#include <stdint.h>

#include "persist/whole_files.h"

// Writes `count` words as the file at `path` (see writeFileBytes). The array holds the file's
// bytes while they are written and its own words again on return.
// A failed store calls `failed` when given (see writeFileBytes).
int writeWordFile(const char* path, int32_t* words, int count, StoreFailed failed = NULL);
// Fills `count` words from the file at `path` (see readFileBytes); on -1 the words are
// undefined.
int readWordFile(const char* path, int32_t* words, int count);

// In place, between the CPU's order and the files': nothing on a little-endian CPU (x86, ARM,
// MIPS el), the bytes of every word reversed on a big-endian one.
void wordsToFileOrder(int32_t* words, int count);
void wordsFromFileOrder(int32_t* words, int count);
// What both do on a big-endian CPU.
void reverseWordBytes(int32_t* words, int count);
