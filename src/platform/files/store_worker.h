// A thread of the desktop's own that finishes the game's stores, so that the game never waits
// for the disk in a frame: a store's bytes are copied into one of a few fixed slots and the
// thread writes, flushes and renames each in the order handed over. The game waits only when
// every slot is taken, before it reads a file back, and at the end.
#pragma once

#include <stddef.h>

// Takes a copy of `bytes` to be stored as the whole of `path` (storeWholeFile) on the thread.
// Returns 0 once the store is taken; if it fails later, `failed` is called on the thread with
// the path and the reason (an errno value). A store too big for a slot, or taken when no thread
// can be had, is made at once after those before it, and its failure returned here instead.
int storeInBackground(const char* path, const void* bytes, size_t size,
                      void (*failed)(const char* path, int error));
// Returns once every store taken so far is on the disk (or has failed and said so).
void finishBackgroundStores();
