// The settings block and its files: defaults, exact images, short files, "debug.txt", and
// stores that survive failures.
#include "persist/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/files/files.h"
#include "platform/platform.h"
#include "platform/files/store_worker.h"
#include "support/game_dir.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> blockBytes() {
  const auto* p = reinterpret_cast<const std::uint8_t*>(SettingsBlock);
  return std::vector<std::uint8_t>(p, p + kBlockBytes);
}

void fillPattern() {
  for (int w = 0; w < kBlockWords; ++w) SettingsBlock[w] = w * 7919 - 123456;
}

// What `action` prints on stderr.
std::string stderrOf(const std::function<void()>& action) {
  std::fflush(stderr);
  char name[] = "/tmp/velmorine-stderr-XXXXXX";
  const int capture = mkstemp(name);
  const int saved = dup(2);
  dup2(capture, 2);
  action();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  char buffer[512];
  lseek(capture, 0, SEEK_SET);
  for (ssize_t n; (n = read(capture, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(capture);
  unlink(name);
  return text;
}

// The names in `folder` that end in ".tmp": what stores left behind.
std::vector<std::string> tempFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) names.push_back(name);
  }
  return names;
}

}  // namespace

TEST(Settings, MissingFileGivesTheDefaults) {
  GameDir dir;
  initSettings();
  const std::int32_t buttons[] = {0, 4, 2, 6, 14, 13, 15, 12, 10, 11, 8, 9};
  for (int k = 0; k < kButtonMapSlots; ++k) EXPECT_EQ(buttonMap[k], buttons[k]) << "slot " << k;
  EXPECT_EQ(masterVolume, 128);
  EXPECT_EQ(SettingsBlock[70], 1);
  EXPECT_EQ(SettingsBlock[71], 1);
  EXPECT_EQ(SettingsBlock[100], 1);
  EXPECT_EQ(SettingsBlock[111], 59);
  EXPECT_EQ(SettingsBlock[112], 59);
  EXPECT_EQ(SettingsBlock[113], 99);
  EXPECT_EQ(startStage, 1);
  EXPECT_EQ(SettingsBlock[121], 50);  // always overwritten after loading
  EXPECT_EQ(resumeStage, -1);
  EXPECT_EQ(SettingsBlock[137], 1595959);
  EXPECT_EQ(SettingsBlock[138], 999);
  for (int w = 200; w < 300; ++w) ASSERT_EQ(SettingsBlock[w], 1105959) << w;
  for (int r = 0; r < kScoreRecordWords; ++r) ASSERT_EQ(scoreRecord[r], 99) << r;
  EXPECT_EQ(lastExitCode, 0);
  EXPECT_EQ(gameMode, 0);
  EXPECT_EQ(playFrames + playSeconds + playMinutes + playHours, 0);
  EXPECT_EQ(debugDisp, 0);
  EXPECT_FALSE(dir.exists("save/config"));  // created only by the next store
}

TEST(Settings, StoredImageIsTheBlockByteForByteAndLoadsBack) {
  GameDir dir;
  fillPattern();
  const std::vector<std::uint8_t> before = blockBytes();
  ASSERT_EQ(saveSettings("save/config"), 0);
  EXPECT_EQ(dir.readBytes("save/config"), before);
  clearSettings();
  ASSERT_EQ(loadSettings("save/config"), 0);
  EXPECT_EQ(blockBytes(), before);
  // Little-endian words at offset 4n, whatever the machine's own order.
  const std::vector<std::int32_t> words = dir.readWords("save/config");
  ASSERT_EQ(words.size(), 1024u);
  EXPECT_EQ(words[60], 351684);  // 60 * 7919 - 123456
  const std::vector<std::uint8_t> bytes = dir.readBytes("save/config");
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 240, bytes.begin() + 244),
            (std::vector<std::uint8_t>{0xC4, 0x5D, 0x05, 0x00}));
}

// A block file is always written whole, so anything shorter is a damaged one (a store cut off
// by a power cut): it gives the defaults, not a block of zeros that would lock the controls.
TEST(Settings, EmptyOrShortFileGivesTheDefaults) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{42}, std::size_t{kBlockBytes - 1}}) {
    GameDir dir;
    dir.writeBytes("save/config", std::vector<std::uint8_t>(size, 0x11));
    initSettings();
    EXPECT_EQ(masterVolume, 128) << size << " bytes";
    EXPECT_EQ(buttonMap[kSlotRight], 6) << size << " bytes";
    EXPECT_EQ(scoreRecord[8], 99) << size << " bytes";
    EXPECT_EQ(SettingsBlock[121], 50) << size << " bytes";
  }
}

TEST(Settings, ShortFileLeavesTheBlockUntouched) {
  GameDir dir;
  fillPattern();
  const std::vector<std::uint8_t> before = blockBytes();
  dir.writeBytes("save/config", std::vector<std::uint8_t>(100, 0x22));
  EXPECT_EQ(loadSettings("save/config"), -1);
  EXPECT_EQ(blockBytes(), before);
}

// Only a regular file is read: a FIFO would block the start for ever (the alarm turns a hang
// into a failure), and a folder or a device must not pass for an empty file.
TEST(Settings, OnlyARegularFileIsRead) {
  struct Case {
    const char* name;
    std::function<void(const GameDir&)> make;
    bool loads;
  };
  const Case cases[] = {
      {"FIFO", [](const GameDir& d) { ASSERT_EQ(mkfifo(d.file("save/config").c_str(), 0600), 0); },
       false},
      {"folder", [](const GameDir& d) { fs::create_directory(d.file("save/config")); }, false},
      {"link to /dev/null",
       [](const GameDir& d) { fs::create_symlink("/dev/null", d.file("save/config")); }, false},
      {"link to /dev/zero",
       [](const GameDir& d) { fs::create_symlink("/dev/zero", d.file("save/config")); }, false},
      {"link to a good file",
       [](const GameDir& d) {
         fillPattern();
         ASSERT_EQ(saveSettings("elsewhere"), 0);
         fs::create_symlink(d.file("elsewhere"), d.file("save/config"));
       },
       true},
  };
  alarm(20);
  for (const Case& c : cases) {
    GameDir dir;
    c.make(dir);
    clearSettings();
    initSettings();
    if (c.loads) {
      EXPECT_EQ(SettingsBlock[5], 5 * 7919 - 123456) << c.name;
    } else {
      EXPECT_EQ(masterVolume, 128) << c.name;
      EXPECT_EQ(buttonMap[kSlotLeft], 2) << c.name;
    }
  }
  alarm(0);
}

TEST(Settings, LongFileFillsOnlyTheBlock) {
  GameDir dir;
  std::vector<std::uint8_t> bytes(3 * kBlockBytes, 0x11);
  dir.writeBytes("save/config", bytes);
  initSettings();
  EXPECT_EQ(SettingsBlock[kBlockWords - 1], 0x11111111);
  // The same read into a block with guard words right behind it, where an overrun would land.
  struct {
    std::int32_t block[kBlockWords];
    std::int32_t guard[kBlockWords];
  } guarded;
  std::fill(std::begin(guarded.guard), std::end(guarded.guard), 77);
  ASSERT_EQ(readFileBytes("save/config", guarded.block, kBlockBytes), 0);
  EXPECT_EQ(guarded.block[kBlockWords - 1], 0x11111111);
  for (std::int32_t g : guarded.guard) ASSERT_EQ(g, 77);
}

TEST(Settings, StoreWithoutItsDirectoryIsSkipped) {
  GameDir dir;
  fillPattern();
  const std::vector<std::string> before = dir.listing();
  EXPECT_EQ(saveSettings("nowhere/config"), -1);
  EXPECT_FALSE(dir.exists("nowhere"));
  EXPECT_EQ(dir.listing(), before) << "nothing written anywhere else";
}

TEST(Settings, WorkBlockIsStoredWhole) {
  GameDir dir;
  clearWorkBlock();
  WorkBlock[0] = 256;
  WorkBlock[1023] = -1;
  ASSERT_EQ(saveWorkBlock("save/work.sav"), 0);
  const std::vector<std::int32_t> words = dir.readWords("save/work.sav");
  ASSERT_EQ(words.size(), 1024u);
  EXPECT_EQ(words[0], 256);
  EXPECT_EQ(words[1023], -1);
}

// A machine that keeps files elsewhere (the browser copies them to its own storage) hears of
// every finished store, once the file is whole under its name, and of no failed one.
TEST(Settings, ThePlatformHearsOfEveryFinishedStore) {
  GameDir dir;
  static GameDir* where = &dir;
  static std::vector<std::string> stored;
  platform.fileStored = [](const char* path) {
    stored.push_back(path);
    EXPECT_EQ(where->readBytes(path).size(), static_cast<std::size_t>(kBlockBytes)) << path;
    EXPECT_TRUE(tempFilesIn(where->file("save")).empty()) << path;
  };
  ASSERT_EQ(saveSettings("save/config"), 0);
  ASSERT_EQ(saveWorkBlock("save/work.sav"), 0);
  EXPECT_EQ(saveSettings("nowhere/config"), -1);
  EXPECT_EQ(loadSettings("save/config"), 0);
  EXPECT_EQ(stored, (std::vector<std::string>{"save/config", "save/work.sav"}));
  platform.fileStored = nullptr;
}

TEST(Settings, FailedStoreReportsItAndKeepsTheOldFile) {
  GameDir dir;
  fillPattern();
  ASSERT_EQ(saveSettings("save/config"), 0);
  const std::vector<std::uint8_t> old = dir.readBytes("save/config");

  // A file-size limit makes the write come up short, as a full disk would.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{1000, 1000};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  clearSettings();
  const std::string said = stderrOf([] { EXPECT_EQ(saveSettings("save/config"), -1); });
  EXPECT_EQ(said, "Couldn't write save/config: File too large\n");
  EXPECT_EQ(dir.readBytes("save/config"), old);
  EXPECT_TRUE(tempFilesIn(dir.file("save")).empty());
}

TEST(Settings, FailedStoresNameTheFileAndTheReason) {
  struct Case {
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"nowhere/config", "Couldn't write nowhere/config: No such file or directory\n"},
      {"save/folder", "Couldn't write save/folder: Is a directory\n"},
  };
  for (const Case& c : cases) {
    GameDir dir;
    fs::create_directory(dir.file("save/folder"));
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(saveSettings(c.path), -1); }), c.message);
    EXPECT_TRUE(fs::is_directory(dir.file("save/folder")));
  }
}

// A store writes a temporary name of its own and touches no other: a link, a file or a folder
// under the name another writer (an older copy of the game) uses is never written through,
// removed or in the way.
TEST(Settings, StoreTouchesNoOtherName) {
  GameDir dir;
  dir.writeText("victim", "keep me");
  fs::create_symlink(dir.file("victim"), dir.file("save/config.tmp"));
  dir.writeText("save/work.sav.tmp", "another copy's store");
  fs::create_directories(dir.file("save/item_wk.sav.tmp"));
  fillPattern();
  ASSERT_EQ(saveSettings("save/config"), 0);
  ASSERT_EQ(saveWorkBlock("save/work.sav"), 0);
  ASSERT_EQ(saveWorkBlock("save/item_wk.sav"), 0);
  EXPECT_EQ(dir.readBytes("save/config"), blockBytes());
  EXPECT_EQ(readTextFile(dir.file("victim")), "keep me");
  EXPECT_TRUE(fs::is_symlink(dir.file("save/config.tmp")));
  EXPECT_EQ(readTextFile(dir.file("save/work.sav.tmp")), "another copy's store");
  EXPECT_TRUE(fs::is_directory(dir.file("save/item_wk.sav.tmp")));
  EXPECT_EQ(tempFilesIn(dir.file("save")).size(), 3u) << "only the planted names";
}

// A settings file that is a link (a dotfile manager keeps the real one elsewhere) is stored
// through: the file it points to is replaced in its own folder, and the link stays a link.
TEST(Settings, ALinkedSettingsFileIsStoredThrough) {
  struct Case {
    const char* name;
    const char* linkText;  // relative to save/, or absolute below the game folder when it
                           // starts with '/'
    bool targetExists;
  };
  const Case cases[] = {
      {"relative link", "../dotfiles/config", true},
      {"absolute link", "/dotfiles/config", true},
      {"link to a file not made yet", "../dotfiles/config", false},
  };
  for (const Case& c : cases) {
    GameDir dir;
    fs::create_directories(dir.file("dotfiles"));
    if (c.targetExists) dir.writeText("dotfiles/config", "old settings");
    const std::string link =
        c.linkText[0] == '/' ? dir.path() + c.linkText : std::string(c.linkText);
    fs::create_symlink(link, dir.file("save/config"));
    fillPattern();
    ASSERT_EQ(saveSettings("save/config"), 0) << c.name;
    EXPECT_TRUE(fs::is_symlink(dir.file("save/config"))) << c.name;
    EXPECT_EQ(fs::read_symlink(dir.file("save/config")).string(), link) << c.name;
    EXPECT_EQ(dir.readBytes("dotfiles/config"), blockBytes()) << c.name;
    EXPECT_TRUE(tempFilesIn(dir.file("dotfiles")).empty()) << c.name;
    EXPECT_TRUE(tempFilesIn(dir.file("save")).empty()) << c.name;
  }
}

// A link to anything but a file (a FIFO, a folder, a device) is no settings file kept elsewhere:
// the store replaces the link and leaves what it pointed to alone.
TEST(Settings, ALinkToSomethingElseIsReplacedNotFollowed) {
  for (const char* kind : {"FIFO", "folder"}) {
    GameDir dir;
    const std::string pointed = dir.file("pointed");
    if (std::string(kind) == "FIFO") {
      ASSERT_EQ(mkfifo(pointed.c_str(), 0600), 0);
    } else {
      fs::create_directories(pointed);
    }
    fs::create_symlink(pointed, dir.file("save/config"));
    fillPattern();
    ASSERT_EQ(saveSettings("save/config"), 0) << kind;
    EXPECT_FALSE(fs::is_symlink(dir.file("save/config"))) << kind;
    EXPECT_EQ(dir.readBytes("save/config"), blockBytes()) << kind;
    EXPECT_EQ(fs::status(pointed).type(),
              std::string(kind) == "FIFO" ? fs::file_type::fifo : fs::file_type::directory);
    EXPECT_TRUE(tempFilesIn(dir.path()).empty()) << kind;
  }
}

TEST(Settings, CrashDuringAStoreLeavesTheOldCompleteFile) {
  GameDir dir;
  fillPattern();
  ASSERT_EQ(saveSettings("save/config"), 0);
  const std::vector<std::uint8_t> old = dir.readBytes("save/config");

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The default action of SIGXFSZ kills the process in the middle of the write.
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{2048, 2048};
    setrlimit(RLIMIT_FSIZE, &limit);
    clearSettings();
    saveSettings("save/config");
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child was meant to die mid-store";
  EXPECT_EQ(dir.readBytes("save/config"), old);

  // The next start loads the old settings, not a torn image.
  clearSettings();
  initSettings();
  EXPECT_EQ(SettingsBlock[5], 5 * 7919 - 123456);
}

// Killed at random moments while storing over and over, the program always leaves one of the
// complete images behind, never a torn one.
TEST(Settings, KillsDuringStoresNeverLeaveATornFile) {
  GameDir dir;
  const auto fillImage = [](int which) {
    for (int w = 0; w < kBlockWords; ++w) SettingsBlock[w] = which == 0 ? w * 3 + 1 : -w * 5 - 7;
  };
  std::vector<std::uint8_t> images[2];
  for (int i = 0; i < 2; ++i) {
    fillImage(i);
    images[i] = blockBytes();
  }
  ASSERT_EQ(saveSettings("save/config"), 0);

  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int n = 0;; ++n) {
        fillImage(n % 2);
        saveSettings("save/config");
      }
    }
    usleep(static_cast<useconds_t>(random() % 20000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::vector<std::uint8_t> left = dir.readBytes("save/config");
    ASSERT_TRUE(left == images[0] || left == images[1]) << "torn after kill " << round;
  }
  // Whatever temporary files the kills left do not stand in the way of the next store, and the
  // holder of the folder's lock clears them and nothing else.
  ASSERT_EQ(saveSettings("save/config"), 0);
  EXPECT_EQ(dir.readBytes("save/config"), images[1]);
  removeLeftoverStores(dir.file("save").c_str());
  EXPECT_TRUE(tempFilesIn(dir.file("save")).empty());
  EXPECT_EQ(dir.readBytes("save/config"), images[1]);
}

struct DebugCase {
  const char* text;
  int value;
};

// A desktop's stores, finished by a thread of its own so that no frame waits for the disk.
class StoreThread : public ::testing::Test {
 protected:
  void SetUp() override {
    platform.storeFile = storeInBackground;
    platform.finishStores = finishBackgroundStores;
  }
  void TearDown() override {
    finishBackgroundStores();
    platform.storeFile = nullptr;
    platform.finishStores = nullptr;
  }
};

// The game reads back what it just stored (a replay watched right after its game) and finds it,
// never the file before; many stores to one name in a row leave the last one.
TEST_F(StoreThread, AFileReadBackHoldsWhatWasJustStored) {
  GameDir dir;
  fillPattern();
  for (int round = 0; round < 200; ++round) {
    SettingsBlock[0] = round;
    ASSERT_EQ(saveSettings("save/config"), 0);
    SettingsBlock[0] = -1;
    ASSERT_EQ(loadSettings("save/config"), 0);
    ASSERT_EQ(SettingsBlock[0], round) << "read before the store had finished";
  }
  // More stores than there are slots, without a read between: each one waits its turn.
  for (int round = 0; round < 50; ++round) {
    SettingsBlock[0] = round;
    ASSERT_EQ(saveSettings("save/config"), 0);
  }
  finishBackgroundStores();
  EXPECT_EQ(dir.readWords("save/config")[0], 49);
  EXPECT_TRUE(tempFilesIn(dir.file("save")).empty());
}

// A store that fails on the thread says so in the same words as one made at once; the files
// stored around it are kept.
TEST_F(StoreThread, ALateFailureIsReportedInTheSameWords) {
  GameDir dir;
  fillPattern();
  const std::string said = stderrOf([&] {
    EXPECT_EQ(saveSettings("save/config"), 0);
    EXPECT_EQ(saveSettings("nowhere/config"), 0) << "taken, to be finished later";
    EXPECT_EQ(saveWorkBlock("save/work.sav"), 0);
    finishBackgroundStores();
  });
  EXPECT_EQ(said, "Couldn't write nowhere/config: No such file or directory\n");
  EXPECT_EQ(dir.readBytes("save/config"), blockBytes());
  EXPECT_TRUE(dir.exists("save/work.sav"));
  EXPECT_FALSE(dir.exists("nowhere"));
}

// A file bigger than a slot is stored at once, after every store taken before it, and its
// failure is the caller's to report.
TEST_F(StoreThread, AFileTooBigForASlotIsStoredAtOnceInItsTurn) {
  GameDir dir;
  static std::uint8_t big[256 * 1024];
  std::memset(big, 0x5a, sizeof big);
  for (int round = 0; round < 5; ++round) {
    SettingsBlock[0] = round;
    ASSERT_EQ(saveSettings("save/config"), 0);
  }
  ASSERT_EQ(storeInBackground("save/big", big, sizeof big, nullptr), 0);
  // No wait: both are on disk the moment the big store returns.
  EXPECT_EQ(std::filesystem::file_size(dir.file("save/big")), sizeof big);
  EXPECT_EQ(dir.readWords("save/config")[0], 4);
  EXPECT_EQ(storeInBackground("nowhere/big", big, sizeof big, nullptr), ENOENT);
}

TEST(DebugFile, ValuesByLine) {
  const DebugCase cases[] = {
      {"DebugDisp=12\n", 12},
      {"DebugDisp=-1\n", 0},
      {"DebugDisp= 1\n", 0},
      {"DebugDisp=3x\n", 3},
      {"DebugDisplay=7\n", 7},
      {"a=5 DebugDisp=9\n", 5},
      {"DebugDisp\nDebugDisp=4\n", 0},
      {"other=3\nDebugDisp=8", 8},
      {"debugdisp=8\n", 0},
      {"", 0},
      {"DebugDisp=\n", 0},
      {"DebugDisp=99999999999999999999\n", 2147483647},
  };
  for (const DebugCase& c : cases) {
    GameDir dir;
    dir.writeText("debug.txt", c.text);
    EXPECT_EQ(readDebugValue("debug.txt", "DebugDisp"), c.value) << "text: " << c.text;
  }
}

TEST(DebugFile, MissingFileGivesZero) {
  GameDir dir;
  EXPECT_EQ(readDebugValue("debug.txt", "DebugDisp"), 0);
}

TEST(DebugFile, OnlyARegularFileIsRead) {
  GameDir dir;
  alarm(20);  // a FIFO must not block the start
  ASSERT_EQ(mkfifo("debug.txt", 0600), 0);
  EXPECT_EQ(readDebugValue("debug.txt", "DebugDisp"), 0);
  alarm(0);
  ASSERT_EQ(unlink("debug.txt"), 0);
  fs::create_directory("debug.txt");
  EXPECT_EQ(readDebugValue("debug.txt", "DebugDisp"), 0);
}

TEST(DebugFile, LongLinesArriveInPieces) {
  GameDir dir;
  // 300 characters: the key falls in the second 255-character piece, whose first "=" is the
  // one right after the key.
  std::string line(260, 'z');
  line += "DebugDisp=6";
  line += std::string(30, 'q');
  dir.writeText("debug.txt", "x=1" + line.substr(3) + "\n");
  EXPECT_EQ(readDebugValue("debug.txt", "DebugDisp"), 6);
}

TEST(DebugFile, StartUpReadsIt) {
  GameDir dir;
  dir.writeText("debug.txt", "DebugDisp=1\n");
  initSettings();
  EXPECT_EQ(debugDisp, 1);
}
