// The machine's file work beyond whole-file stores: the save folder's lock between processes,
// what a crashed store leaves and who may clear it, and a closed standard stream.
#include "platform/files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "support/game_dir.h"

namespace fs = std::filesystem;

namespace {

// The lock's answer, its reason left aside.
int lockHere(const std::string& lockFile) {
  char why[256];
  return lockSaveFolder(lockFile.c_str(), why, sizeof why);
}

// Runs `child` in a forked process and returns its exit status (-1 when it did not exit).
template <typename Child>
int inChild(Child child) {
  const pid_t pid = fork();
  if (pid == 0) _exit(child());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child that takes the lock and waits for the pipe to close; returns its pid once it holds it.
pid_t holdLockInChild(const std::string& lockFile, int& release) {
  int ready[2];
  int hold[2];
  if (pipe(ready) != 0 || pipe(hold) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(hold[1]);
    const char answer = static_cast<char>('0' + lockHere(lockFile));
    if (write(ready[1], &answer, 1) != 1) _exit(3);
    char ignored;
    while (read(hold[0], &ignored, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(hold[0]);
  char answer = 'x';
  const bool told = read(ready[0], &answer, 1) == 1;
  close(ready[0]);
  release = hold[1];
  return told && answer == '0' + kSaveFolderLocked ? pid : -1;
}

}  // namespace

// One process holds a folder's lock at a time; it is free again the moment the holder ends,
// however it ends.
TEST(SaveFolderLock, OneHolderAtATime) {
  GameDir dir;
  const std::string lockFile = dir.file("save/velmorine.lock");
  int release = -1;
  const pid_t holder = holdLockInChild(lockFile, release);
  ASSERT_GT(holder, 0);
  EXPECT_EQ(inChild([&] { return lockHere(lockFile); }), kSaveFolderInUse);
  EXPECT_EQ(inChild([&] { return lockHere(lockFile); }), kSaveFolderInUse);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(release);
  EXPECT_EQ(inChild([&] { return lockHere(lockFile); }), kSaveFolderLocked);
}

// The program the game starts at its end (the device menu) must not keep the folder locked, or
// the menu could never start the game again.
TEST(SaveFolderLock, AProgramStartedAfterwardsDoesNotInheritIt) {
  GameDir dir;
  const std::string lockFile = dir.file("save/velmorine.lock");
  const pid_t pid = fork();
  if (pid == 0) {
    if (lockHere(lockFile) != kSaveFolderLocked) _exit(3);
    execl("/bin/sleep", "sleep", "5", static_cast<char*>(nullptr));
    _exit(4);
  }
  // Once the child has become `sleep`, the lock must be free.
  bool replaced = false;
  for (int i = 0; i < 500 && !replaced; ++i) {
    replaced = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe").filename() == "sleep";
    if (!replaced) usleep(10000);
  }
  EXPECT_TRUE(replaced);
  EXPECT_EQ(inChild([&] { return lockHere(lockFile); }), kSaveFolderLocked);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// A folder that takes no files plays unlocked (nothing can be stored there for another copy to
// lose); a lock file that is there but no lock (a folder, a link, a FIFO) keeps the game out, and
// says why. Each case's lock file is left as it was.
TEST(SaveFolderLock, WhereNoLockCanBeHad) {
  struct Case {
    const char* name;
    void (*prepare)(GameDir&);
    int answer;
    const char* why;
  };
  const Case cases[] = {
      {"no save folder", [](GameDir& d) { fs::remove_all(d.file("save")); }, kSaveFolderUnlocked,
       ""},
      {"a folder", [](GameDir& d) { fs::create_directories(d.file("save/velmorine.lock")); },
       kSaveFolderUnusable, "Is a directory"},
      {"a link",
       [](GameDir& d) {
         d.writeText("null-stand-in", "");
         fs::create_symlink(d.file("null-stand-in"), d.file("save/velmorine.lock"));
       },
       kSaveFolderUnusable, "it is a symbolic link"},
      {"a FIFO", [](GameDir& d) { mkfifo(d.file("save/velmorine.lock").c_str(), 0600); },
       kSaveFolderUnusable, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    GameDir dir;
    c.prepare(dir);
    const std::string lockFile = dir.file("save/velmorine.lock");
    const fs::file_status before = fs::symlink_status(lockFile);
    char why[256] = "";
    EXPECT_EQ(lockSaveFolder(lockFile.c_str(), why, sizeof why), c.answer) << c.name;
    EXPECT_STREQ(why, c.why) << c.name;
    EXPECT_EQ(fs::symlink_status(lockFile).type(), before.type()) << c.name;
  }
}

// Only the names a store's temporary file takes are cleared; anything like them stays.
TEST(LeftoverStores, OnlyTheStoresOwnNamesAreCleared) {
  struct Case {
    const char* name;
    bool cleared;
  };
  const Case cases[] = {
      {"config.4242-1.tmp", true},   {"replay_data_j0.dat.7-12.tmp", true},
      {"config.tmp", false},         {"config.4242.tmp", false},
      {"config.-1.tmp", false},      {"config.4242-.tmp", false},
      {"config.42a2-1.tmp", false},  {".4242-1.tmp", false},
      {"config.4242-1.tmpx", false}, {"config", false},
      {"notes.txt", false},
  };
  GameDir dir;
  for (const Case& c : cases) dir.writeText(std::string("save/") + c.name, "x");
  removeLeftoverStores(dir.file("save").c_str());
  for (const Case& c : cases) {
    EXPECT_EQ(dir.exists(std::string("save/") + c.name), !c.cleared) << c.name;
  }
}

// A program started with stderr closed must not have its next file land on descriptor 2, where
// every message would go into it.
TEST(StandardStreams, ClosedOnesAreOpenedOnTheNullDevice) {
  GameDir dir;
  const std::string path = dir.file("opened.txt");
  const int status = inChild([&] {
    close(0);
    close(2);
    keepStandardStreamsOpen();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    return fd > 2 && fcntl(0, F_GETFD) != -1 && fcntl(2, F_GETFD) != -1 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

// Once renamed, the new file is the stored one (the old one is gone): a folder that cannot be
// flushed after that (here one that may be written but not opened) is said, with the reason, and
// the store counts as made, so that no caller takes it for a failed one and removes the file.
TEST(WholeFileStore, AFolderThatCannotBeFlushedAfterTheRenameKeepsTheStore) {
  GameDir dir;
  fs::permissions(dir.path(),
                  fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  fs::create_directory(dir.file("writeonly"));
  dir.writeText("writeonly/config", "old");
  fs::permissions(dir.file("writeonly"), fs::perms::owner_write | fs::perms::owner_exec |
                                             fs::perms::others_write | fs::perms::others_exec |
                                             fs::perms::group_write | fs::perms::group_exec);
  const std::string target = dir.file("writeonly/config");
  const std::string said = dir.file("said.txt");
  // Root opens any folder: the store is made as nobody.
  const int error = inChild([&] {
    const int to = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (to < 0 || dup2(to, 2) < 0) return 101;
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 100;
    return storeWholeFile(target.c_str(), "x", 1);
  });
  EXPECT_EQ(error, 0);
  EXPECT_EQ(readTextFile(said),
            "Stored " + target + ", but could not flush its folder: Permission denied\n");
  fs::permissions(dir.file("writeonly"), fs::perms::owner_all);
  EXPECT_EQ(readTextFile(target), "x");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("writeonly")), fs::directory_iterator()),
            1)
      << "nothing of the store is left beside it";
}
