// The whole-file reads and stores that every file of the game goes through, beneath the word
// files and the blocks built on them.
#pragma once

#include <cstddef>

// The longest name a store takes is one byte shorter: the size of the buffer the game formats
// its file names in.
const int kPathBufferBytes = 1024;

// What a store that failed calls, with where and why (an errno value). It may run on the
// machine's store thread, a moment after the store was asked for, but always before any later
// store is made.
typedef void (*StoreFailed)(const char* path, int error);

// Stores the file whole (see storeWholeFile: the old file or the new one, never a torn one). A
// failed write prints one line naming the file and the reason and keeps the old file; then
// `failed` is called instead, when given. Returns -1 when the store failed at once, else 0.
int writeFileBytes(const char* path, const void* buffer, std::size_t size,
                   StoreFailed failed = NULL);
// The line a failed store prints ("Couldn't write <path>: <reason>"); it also marks the run as
// one in which a store failed.
void reportFailedStore(const char* path, int error);
// 1 once any store of this run has failed (those finished on a thread once they are finished).
int anyStoreFailed();
// Fills the whole buffer or returns -1: a file shorter than the buffer is a damaged one and
// counts as missing (the buffer may then hold part of it).
int readFileBytes(const char* path, void* buffer, std::size_t size);
// 1 when path names a regular file that can be opened for reading.
int isRegularFile(const char* path);
