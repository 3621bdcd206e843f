// The store thread. SDL's own threads, so the same code runs on a POSIX desktop and on Windows.
#include "platform/files/store_worker.h"

#include <SDL.h>
#include <SDL_thread.h>
#include <string.h>

#include "platform/files/files.h"

namespace {

// A game's end hands over four stores at once (the replay, the settings, two work saves).
const int kSlots = 8;
// The largest file the game stores, a replay, fits.
const size_t kSlotBytes = 144 * 1024;
const size_t kSlotPathBytes = 4096;

struct Slot {
  char path[kSlotPathBytes];
  unsigned char bytes[kSlotBytes];
  size_t size;
  void (*failed)(const char* path, int error);
};

Slot slots[kSlots];
// The oldest store not finished (the thread may be making it) and how many are waiting in all.
// Only the thread moves `first`; only a full slot is the thread's to read.
int first = 0;
int pending = 0;
SDL_mutex* lock = NULL;
// Signalled when a store is taken and when one finishes.
SDL_cond* changed = NULL;
SDL_Thread* thread = NULL;
bool noThread = false;

int storeThread(void*) {
  SDL_mutexP(lock);
  for (;;) {
    while (pending == 0) SDL_CondWait(changed, lock);
    Slot& slot = slots[first];
    SDL_mutexV(lock);
    const int error = storeWholeFile(slot.path, slot.bytes, slot.size);
    if (error != 0 && slot.failed != NULL) slot.failed(slot.path, error);
    SDL_mutexP(lock);
    first = (first + 1) % kSlots;
    --pending;
    SDL_CondBroadcast(changed);
  }
  return 0;
}

bool threadRunning() {
  if (thread != NULL) return true;
  if (noThread) return false;
  lock = SDL_CreateMutex();
  changed = lock != NULL ? SDL_CreateCond() : NULL;
  thread = changed != NULL ? SDL_CreateThread(storeThread, NULL) : NULL;
  // Without a thread every store is made at once, as on a machine that has none.
  noThread = thread == NULL;
  return thread != NULL;
}

}  // namespace

int storeInBackground(const char* path, const void* bytes, size_t size,
                      void (*failed)(const char* path, int error)) {
  if (size > kSlotBytes || strlen(path) >= kSlotPathBytes || !threadRunning()) {
    finishBackgroundStores();
    return storeWholeFile(path, bytes, size);
  }
  SDL_mutexP(lock);
  while (pending == kSlots) SDL_CondWait(changed, lock);
  Slot& slot = slots[(first + pending) % kSlots];
  strcpy(slot.path, path);
  memcpy(slot.bytes, bytes, size);
  slot.size = size;
  slot.failed = failed;
  ++pending;
  SDL_CondBroadcast(changed);
  SDL_mutexV(lock);
  return 0;
}

void finishBackgroundStores() {
  if (thread == NULL) return;
  SDL_mutexP(lock);
  while (pending > 0) SDL_CondWait(changed, lock);
  SDL_mutexV(lock);
}
