// The file work the game asks of the machine: files read without waiting on anything that is not
// a file, whole files stored so that neither a crash nor a second writer leaves a torn or foreign
// one, and the lock that keeps a second copy of the game out of a save folder. Each machine's
// file system lies behind these few calls; how hard a store presses the data to the disk is the
// machine's choice (Platform::syncEverything).
#pragma once

#include <stddef.h>

// openFileToRead's answer when something is there but it is not a regular file.
const int kNotARegularFile = -2;

// Opens a regular file to read. A FIFO, device or folder in its place is refused
// (kNotARegularFile), and opening never waits on it. Returns a handle for readFromFile (the file's
// size in *size, when given), or -1 when it cannot be opened (errno says why).
int openFileToRead(const char* path, long* size);
// Reads up to `size` bytes: how many were read, 0 at the end of the file, -1 on an error.
long readFromFile(int file, void* buffer, size_t size);
void closeFile(int file);

// Reads the first `size` bytes of a regular file whole. Returns 0, or -1 when the file is missing,
// not a regular file, shorter than `size` or unreadable (the buffer may then hold part of it).
int readWholeFile(const char* path, void* buffer, size_t size);

// Makes `bytes` the whole content of `path` in one step: they go to a temporary file of this
// store's own beside the target (created new, never through a link, never under another's name),
// which is renamed over the target only once every byte is written, so a crash, a full disk or a
// second writer leaves the old file or the new one, never a torn one. A `path` that is a symbolic
// link is stored through: its target is replaced and the link stays. Returns 0 once the new file
// is under its name (a folder that could not be flushed after the rename is said on stderr, and
// the file stays stored), or the reason it failed (an errno value); the old file is then
// untouched and nothing of the store is left.
int storeWholeFile(const char* path, const void* bytes, size_t size);

// The lock that makes a save folder one copy's alone, held until the program ends (it is not
// handed to a program the game starts). `lockFile` names the lock file, created if need be.
enum SaveFolderLock {
  kSaveFolderLocked = 0,    // ours now
  kSaveFolderInUse = 1,     // another running copy holds it
  kSaveFolderUnlocked = 2,  // the folder takes no files (missing, read-only): play, storing nothing
  kSaveFolderUnusable = 3   // the folder takes files but the lock cannot be had; `why` says why
};
// `why` (whySize bytes) gets the reason when the answer is kSaveFolderUnusable.
int lockSaveFolder(const char* lockFile, char* why, int whySize);

// The folders the game stores into, relative to the save folder, each after its parent.
const int kSaveFolderCount = 3;
extern const char* const kSaveFolders[kSaveFolderCount];

// Removes what stores of crashed runs left in `folder` (their temporary files, by their pattern;
// nothing else), and beside the file that a link in `folder` stands for, what stores through
// that link left. Only the holder of the save folder's lock may call it: a running copy's
// temporary files look the same.
void removeLeftoverStores(const char* folder);

// Removes a file the game stored (a link there goes, not what it points to). Returns 0, or the
// reason (an errno value); a file already missing is no error.
int removeStoredFile(const char* path);

// Makes sure the standard input, output and error are open (on the null device where they were
// closed), so that no file the program opens later takes their place and receives its messages.
void keepStandardStreamsOpen();

// What the systems' file work shares (files_common.cpp); the game itself has no use for these.
// The ending of a store's temporary file: "<file>.<process>-<store>.tmp".
extern const char kStoreTempEnding[];
// Whether a file's name is that of a store's temporary file; with `file`, one of a store of
// that file (a name in the same folder).
int isStoreLeftover(const char* name);
int isStoreLeftoverOf(const char* name, const char* file);
// Reads the first `size` bytes of a file opened by openFileToRead (`fileSize` long) and closes
// it. Returns 0, or -1 when it is shorter than `size` or cannot be read.
int readOpenedFileWhole(int file, long fileSize, void* buffer, size_t size);
