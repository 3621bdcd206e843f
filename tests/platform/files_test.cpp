// The machine's file work beyond whole-file stores: the save folder's lock between processes,
// what a crashed store leaves and who may clear it, and a closed standard stream.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/game_dir.h"

namespace fs = std::filesystem;

namespace {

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
    const char answer = static_cast<char>('0' + lockSaveFolder(lockFile.c_str()));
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
  EXPECT_EQ(inChild([&] { return lockSaveFolder(lockFile.c_str()); }), kSaveFolderInUse);
  EXPECT_EQ(inChild([&] { return lockSaveFolder(lockFile.c_str()); }), kSaveFolderInUse);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(release);
  EXPECT_EQ(inChild([&] { return lockSaveFolder(lockFile.c_str()); }), kSaveFolderLocked);
}

// The program the game starts at its end (the device menu) must not keep the folder locked, or
// the menu could never start the game again.
TEST(SaveFolderLock, AProgramStartedAfterwardsDoesNotInheritIt) {
  GameDir dir;
  const std::string lockFile = dir.file("save/velmorine.lock");
  const pid_t pid = fork();
  if (pid == 0) {
    if (lockSaveFolder(lockFile.c_str()) != kSaveFolderLocked) _exit(3);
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
  EXPECT_EQ(inChild([&] { return lockSaveFolder(lockFile.c_str()); }), kSaveFolderLocked);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

TEST(SaveFolderLock, WithoutAPlaceForTheLockTheGamePlaysUnlocked) {
  GameDir dir;
  fs::create_directories(dir.file("save/velmorine.lock"));
  EXPECT_EQ(inChild([&] { return lockSaveFolder(dir.file("nowhere/velmorine.lock").c_str()); }),
            kSaveFolderUnlocked);
  EXPECT_EQ(inChild([&] { return lockSaveFolder(dir.file("save/velmorine.lock").c_str()); }),
            kSaveFolderUnlocked);
  EXPECT_TRUE(fs::is_directory(dir.file("save/velmorine.lock")));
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
