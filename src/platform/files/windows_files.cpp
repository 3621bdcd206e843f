// The file work of every Windows program (the game and the headless runner): the same promises
// as on a POSIX machine, kept with Windows' own calls. Windows differs in what matters here:
// - the C library's files turn "\n" into CR LF unless opened binary: every file here goes through
//   Windows' handles, so no byte is ever changed;
// - rename() refuses to replace an existing file: a store moves its file over the old one with
//   MoveFileExW, which replaces it in one step;
// - there is no sync() and no fsync of a folder: the file is flushed, and the move writes through;
// - names reach Windows as UTF-16 (the game's are UTF-8), so a folder in any script works;
// - a lock is on a range of the file, not advisory: the lock file holds no data anyone reads.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "platform/files/files.h"

namespace {

// Longer than any path the game stores to; a longer one is refused with ENAMETOOLONG.
const int kPathChars = 4096;
// Tries at a temporary name of our own before giving up: a name is taken only when a crashed run
// with the same process number left it behind.
const int kTempNameTries = 16;
// One write at most this large: WriteFile counts in 32 bits.
const DWORD kWriteChunk = 1u << 30;

HANDLE saveFolderLock = INVALID_HANDLE_VALUE;
unsigned long storesMade = 0;

// The errno value a failed Windows call stands for (as the C library itself maps them), so a
// failed store says the same as on a POSIX machine ("Read-only file system", "No space left on
// device", "Permission denied").
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

int lastErrno() {
  return errnoOf(GetLastError());
}

// The UTF-16 form of a UTF-8 name; false (with Windows' reason set) when it has none here.
bool widePath(const char* path, wchar_t* wide) {
  if (strlen(path) >= static_cast<size_t>(kPathChars)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, kPathChars) > 0) {
    return true;
  }
  SetLastError(ERROR_INVALID_NAME);
  return false;
}

// Returns 0 once every byte is written, else the reason.
int writeAll(HANDLE file, const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  size_t left = size;
  while (left > 0) {
    const DWORD chunk = left > kWriteChunk ? kWriteChunk : static_cast<DWORD>(left);
    DWORD put = 0;
    if (!WriteFile(file, at, chunk, &put, NULL)) return lastErrno();
    if (put == 0) return ENOSPC;
    at += put;
    left -= put;
  }
  return 0;
}

// Creates this store's own temporary file beside `path` ("config.<process>-<store>.tmp"): new,
// never an existing file or link, and open to no one else until it is closed. Returns the handle
// (its name in `temp`), or INVALID_HANDLE_VALUE with the reason in *error.
HANDLE createTempFile(const char* path, wchar_t* temp, int* error) {
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    char name[kPathChars];
    const int n =
        snprintf(name, sizeof name, "%s.%lu-%lu%s", path,
                 static_cast<unsigned long>(GetCurrentProcessId()), ++storesMade, kStoreTempEnding);
    if (n < 0 || n >= kPathChars) {
      *error = ENAMETOOLONG;
      return INVALID_HANDLE_VALUE;
    }
    if (!widePath(name, temp)) {
      *error = lastErrno();
      return INVALID_HANDLE_VALUE;
    }
    const HANDLE file =
        CreateFileW(temp, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD why = GetLastError();
    if (why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS) {
      *error = errnoOf(why);
      return INVALID_HANDLE_VALUE;
    }
  }
  *error = EEXIST;
  return INVALID_HANDLE_VALUE;
}

}  // namespace

int openFileToRead(const char* path, long* size) {
  wchar_t wide[kPathChars];
  if (!widePath(path, wide)) {
    errno = lastErrno();
    return -1;
  }
  // Opened whatever it is (a folder too, which needs the backup flag), then looked at: only a
  // file on a disk is read. A pipe's name never waits for its other end; a device's ("CON",
  // "NUL", "COM1" in any folder) is a character device here.
  const HANDLE file =
      CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    errno = lastErrno();
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(file);
    return kNotARegularFile;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    errno = EMFILE;
    return -1;
  }
  if (size != NULL) {
    const bool huge = info.nFileSizeHigh != 0 || info.nFileSizeLow > 0x7fffffffu;
    *size = huge ? 0x7fffffffL : static_cast<long>(info.nFileSizeLow);
  }
  return fd;
}

long readFromFile(int file, void* buffer, size_t size) {
  const unsigned int chunk = size > kWriteChunk ? kWriteChunk : static_cast<unsigned int>(size);
  return _read(file, buffer, chunk);
}

void closeFile(int file) {
  if (file >= 0) _close(file);
}

int readWholeFile(const char* path, void* buffer, size_t size) {
  long fileSize = 0;
  const int fd = openFileToRead(path, &fileSize);
  return fd < 0 ? -1 : readOpenedFileWhole(fd, fileSize, buffer, size);
}

int storeWholeFile(const char* path, const void* bytes, size_t size) {
  if (path[0] == '\0') return ENOENT;
  wchar_t target[kPathChars];
  if (!widePath(path, target)) return lastErrno();
  wchar_t temp[kPathChars];
  int error = 0;
  const HANDLE file = createTempFile(path, temp, &error);
  if (file == INVALID_HANDLE_VALUE) return error;
  error = writeAll(file, bytes, size);
  // The bytes reach the disk before the name does, so a power cut cannot publish an empty file.
  if (error == 0 && !FlushFileBuffers(file)) error = lastErrno();
  if (!CloseHandle(file) && error == 0) error = lastErrno();
  // rename() would refuse an existing target here; this replaces it in one step, and returns
  // only once the new name is on the disk too.
  if (error == 0 &&
      !MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = lastErrno();
  }
  if (error != 0) DeleteFileW(temp);
  return error;
}

int lockSaveFolder(const char* lockFile, char* why, int whySize) {
  if (saveFolderLock != INVALID_HANDLE_VALUE) return kSaveFolderLocked;
  wchar_t wide[kPathChars];
  if (!widePath(lockFile, wide)) {
    snprintf(why, static_cast<size_t>(whySize), "%s", strerror(lastErrno()));
    return kSaveFolderUnusable;
  }
  // Others may open it (to find it locked); a link in its place is opened as itself, and then
  // refused. The handle is not inherited: a program the game starts must not keep the folder.
  const HANDLE file = CreateFileW(
      wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    const int error = lastErrno();
    // No save folder, or one that takes no new file: the game plays, and stores nothing there
    // for another copy to lose. A lock file that is there but cannot be opened is another matter.
    const bool there = GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
    if (error == ENOENT || error == EROFS || (error == EACCES && !there)) {
      return kSaveFolderUnlocked;
    }
    snprintf(why, static_cast<size_t>(whySize), "%s", strerror(error));
    return kSaveFolderUnusable;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    CloseHandle(file);
    snprintf(why, static_cast<size_t>(whySize), "it is not a regular file");
    return kSaveFolderUnusable;
  }
  OVERLAPPED whole;
  memset(&whole, 0, sizeof whole);
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                  &whole)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return kSaveFolderInUse;
    snprintf(why, static_cast<size_t>(whySize), "%s", strerror(errnoOf(error)));
    return kSaveFolderUnusable;
  }
  // Kept open for the whole run; Windows drops the lock when the process ends, however it ends.
  saveFolderLock = file;
  return kSaveFolderLocked;
}

int removeStoredFile(const char* path) {
  wchar_t wide[kPathChars];
  if (!widePath(path, wide)) return lastErrno();
  if (DeleteFileW(wide)) return 0;
  const int error = lastErrno();
  return error == ENOENT ? 0 : error;
}

void removeLeftoverStores(const char* folder) {
  char pattern[kPathChars];
  wchar_t wide[kPathChars];
  const int n = snprintf(pattern, sizeof pattern, "%s/*%s", folder, kStoreTempEnding);
  if (n < 0 || n >= kPathChars || !widePath(pattern, wide)) return;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(wide, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    char name[kPathChars];
    char path[kPathChars];
    // The pattern also matches short 8.3 names: the long name decides.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, NULL, NULL) <= 0 ||
        !isStoreLeftover(name)) {
      continue;
    }
    const int m = snprintf(path, sizeof path, "%s/%s", folder, name);
    if (m > 0 && m < kPathChars && widePath(path, wide)) DeleteFileW(wide);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

void keepStandardStreamsOpen() {
  // Nothing to do: every file the game writes goes through a Windows handle, never a C library
  // descriptor, so a missing standard stream cannot carry messages into one. (A window program
  // starts without any; the desktop gives its stderr a log of its own.)
}
