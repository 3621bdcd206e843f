// The file work of every POSIX machine: the handheld, a Linux desktop, the browser's emulated
// file system and the headless runner.
#include "platform/files/posix_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "platform/platform.h"

namespace {

// Longer than any path the game stores to; a longer one is refused with ENAMETOOLONG.
const int kPathBytes = 4096;
// Tries at a temporary name of our own before giving up: a name is taken only when a crashed run
// with the same process number left it behind.
const int kTempNameTries = 16;

int saveFolderLock = -1;
unsigned long storesMade = 0;

// The machine's policy: the handheld's card wants the whole file system flushed after every
// file operation; elsewhere the store's own fsyncs are enough and nothing else is waited for.
void syncIfWanted() {
  if (platform.syncEverything != 0) sync();
}

// The folder part of `path` ("." for a bare name, "/" for a name at the root).
void folderOf(const char* path, char* folder) {
  const char* slash = strrchr(path, '/');
  if (slash == NULL) {
    strcpy(folder, ".");
    return;
  }
  const size_t n = slash == path ? 1 : static_cast<size_t>(slash - path);
  memcpy(folder, path, n);
  folder[n] = '\0';
}

// Makes the rename of a finished file durable: the folder's entry is synced too. Returns 0, or
// the reason it may not be (the file is under its name now, but a power cut could undo that).
int syncFolderOf(const char* path) {
  char folder[kPathBytes];
  folderOf(path, folder);
  const int fd = open(folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return errno != 0 ? errno : EIO;
  int error = 0;
  if (fsync(fd) != 0) error = errno;
  close(fd);
  // A file system that cannot flush a folder at all makes its renames durable by itself.
  return error == EINVAL || error == EROFS ? 0 : error;
}

// The file a store at `path` replaces: `path` itself, or where a link there points (a settings
// file kept elsewhere by a dotfile manager). Returns 0, or the reason.
int storeTarget(const char* path, char* target) {
  if (strlen(path) == 0) return ENOENT;
  if (strlen(path) >= static_cast<size_t>(kPathBytes)) return ENAMETOOLONG;
  struct stat info;
  if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) {
    strcpy(target, path);
    return 0;
  }
  char resolved[PATH_MAX + 1];
  if (realpath(path, resolved) != NULL) {
    // Only a settings file is stored through. A link to anything else (a device, a folder) is
    // replaced itself, as a store always replaced what stood under the name: the thing it points
    // to is never the game's to replace.
    struct stat pointed;
    const bool regular = stat(resolved, &pointed) == 0 && S_ISREG(pointed.st_mode);
    if (!regular) {
      strcpy(target, path);
      return 0;
    }
    if (strlen(resolved) >= static_cast<size_t>(kPathBytes)) return ENAMETOOLONG;
    strcpy(target, resolved);
    return 0;
  }
  if (errno != ENOENT) return errno;
  // A link to a file not made yet: the new file goes where the link points.
  char link[kPathBytes];
  const ssize_t n = readlink(path, link, sizeof link - 1);
  if (n <= 0) return errno != 0 ? errno : ENOENT;
  link[n] = '\0';
  char folder[kPathBytes];
  folderOf(path, folder);
  const int made = link[0] == '/' ? snprintf(target, kPathBytes, "%s", link)
                                  : snprintf(target, kPathBytes, "%s/%s", folder, link);
  return made > 0 && made < kPathBytes ? 0 : ENAMETOOLONG;
}

// Creates this store's own temporary file beside `target` ("config.<process>-<store>.tmp"),
// new and not through a link. Returns the descriptor (its name in `temp`), or -1 with errno.
int createTempFile(const char* target, char* temp) {
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    const int n = snprintf(temp, kPathBytes, "%s.%ld-%lu%s", target, static_cast<long>(getpid()),
                           ++storesMade, kStoreTempEnding);
    if (n < 0 || n >= kPathBytes) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int openFileToRead(const char* path, long* size) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer that never comes.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return kNotARegularFile;
  }
  // Reads of a regular file never block anyway; the flag goes so nothing else sees it.
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (size != NULL) *size = static_cast<long>(info.st_size);
  return fd;
}

long readFromFile(int file, void* buffer, size_t size) {
  for (;;) {
    const ssize_t got = read(file, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

void closeFile(int file) {
  if (file >= 0) close(file);
}

int readWholeFile(const char* path, void* buffer, size_t size) {
  long fileSize = 0;
  const int fd = openFileToRead(path, &fileSize);
  if (fd < 0 || readOpenedFileWhole(fd, fileSize, buffer, size) != 0) return -1;
  syncIfWanted();
  return 0;
}

int storeWholeFile(const char* path, const void* bytes, size_t size) {
  char target[kPathBytes];
  int error = storeTarget(path, target);
  if (error != 0) return error;
  char temp[kPathBytes];
  const int fd = createTempFile(target, temp);
  if (fd < 0) return errno != 0 ? errno : EIO;
  // A file replaced keeps its permissions.
  struct stat old;
  if (stat(target, &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);
  error = writeAll(fd, bytes, size);
  // The bytes reach the disk before the name does, so a power cut cannot publish an empty file.
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp, target) != 0) error = errno;
  if (error != 0) {
    unlink(temp);
    syncIfWanted();
    return error;
  }
  // Renamed, the new file is the stored one, and the old one is gone: a folder that cannot be
  // flushed now leaves it stored all the same, only less surely through a power cut. That is
  // said, and the store counts as made, so that nobody removes the file it stored.
  error = syncFolderOf(target);
  if (error != 0) {
    fprintf(stderr, "Stored %s, but could not flush its folder: %s\n", target, strerror(error));
  }
  syncIfWanted();
  return 0;
}

int lockSaveFolder(const char* lockFile, char* why, int whySize) {
  if (saveFolderLock >= 0) return kSaveFolderLocked;
  const int fd = open(lockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    const int error = errno;
    // No save folder, or one that takes no new file: the game plays, and stores nothing there
    // for another copy to lose. A lock file that is there but cannot be opened is another matter.
    struct stat info;
    const bool there = lstat(lockFile, &info) == 0;
    if (error == ENOENT || error == EROFS || (error == EACCES && !there)) {
      return kSaveFolderUnlocked;
    }
    snprintf(why, static_cast<size_t>(whySize), "%s",
             error == ELOOP ? "it is a symbolic link" : strerror(error));
    return kSaveFolderUnusable;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    snprintf(why, static_cast<size_t>(whySize), "it is not a regular file");
    return kSaveFolderUnusable;
  }
  // The device menu started at the end must not inherit the lock, or the next start of the game
  // would find its folder taken.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  struct flock whole;
  memset(&whole, 0, sizeof whole);
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(fd, F_SETLK, &whole) != 0) {
    const int error = errno;
    close(fd);
    if (error == EACCES || error == EAGAIN) return kSaveFolderInUse;
    snprintf(why, static_cast<size_t>(whySize), "%s", strerror(error));
    return kSaveFolderUnusable;
  }
  // Kept open for the whole run: closing any descriptor of the file would drop the lock.
  saveFolderLock = fd;
  return kSaveFolderLocked;
}

int writeAll(int fd, const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  size_t left = size;
  while (left > 0) {
    const ssize_t put = write(fd, at, left);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno != 0 ? errno : EIO;
    if (put == 0) return ENOSPC;
    at += put;
    left -= static_cast<size_t>(put);
  }
  return 0;
}

int directoryOf(const char* path, char* dir, int size) {
  if (path == NULL) return -1;
  int slash = -1;
  for (int i = 0; path[i] != '\0'; ++i) {
    if (path[i] == '/') slash = i;
  }
  if (slash < 0) return -1;
  // A program at the root keeps its one slash.
  const int length = slash == 0 ? 1 : slash;
  if (length + 1 > size) return -1;
  for (int i = 0; i < length; ++i) dir[i] = path[i];
  dir[length] = '\0';
  return 0;
}

int programFolder(const char* argv0, char* folder, int size) {
  // A path that fills the buffer may have been cut short: it counts as unknown.
  char exe[kPathBytes];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe);
  if (length > 0 && length < kPathBytes) {
    exe[length] = '\0';
    if (directoryOf(exe, folder, size) == 0) return 0;
  }
  return directoryOf(argv0, folder, size);
}

namespace {

// Removes from `folder` the temporary files of stores: of any file, or of `file` alone.
void removeMatching(const char* folder, const char* file) {
  DIR* dir = opendir(folder);
  if (dir == NULL) return;
  char path[kPathBytes];
  for (struct dirent* entry = readdir(dir); entry != NULL; entry = readdir(dir)) {
    const int leftover =
        file != NULL ? isStoreLeftoverOf(entry->d_name, file) : isStoreLeftover(entry->d_name);
    if (!leftover) continue;
    const int n = snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
    if (n > 0 && n < kPathBytes) unlink(path);
  }
  closedir(dir);
}

}  // namespace

void removeLeftoverStores(const char* folder) {
  removeMatching(folder, NULL);
  // A store through a link makes its temporary file beside the link's target, in a folder that is
  // not the game's (a dotfile manager's): there only that file's own leftovers go.
  DIR* dir = opendir(folder);
  if (dir == NULL) return;
  char path[kPathBytes];
  for (struct dirent* entry = readdir(dir); entry != NULL; entry = readdir(dir)) {
    const int n = snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
    struct stat info;
    if (n <= 0 || n >= kPathBytes || lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) continue;
    char target[kPathBytes];
    if (storeTarget(path, target) != 0 || strcmp(target, path) == 0) continue;
    char targetFolder[kPathBytes];
    folderOf(target, targetFolder);
    const char* slash = strrchr(target, '/');
    removeMatching(targetFolder, slash != NULL ? slash + 1 : target);
  }
  closedir(dir);
}

int removeStoredFile(const char* path) {
  int error = unlink(path) == 0 || errno == ENOENT ? 0 : errno;
  if (error == 0) error = syncFolderOf(path);
  syncIfWanted();
  return error;
}

void keepStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the one missing.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) close(null);
  }
}
