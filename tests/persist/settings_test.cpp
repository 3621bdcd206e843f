// The settings block and its files: defaults, exact images, short files, "debug.txt", and
// stores that survive failures.
#include "persist/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "shell/platform.h"
#include "support/game_dir.h"

namespace {

std::vector<std::uint8_t> blockBytes() {
  const auto* p = reinterpret_cast<const std::uint8_t*>(SettingsBlock);
  return std::vector<std::uint8_t>(p, p + kBlockBytes);
}

void fillPattern() {
  for (int w = 0; w < kBlockWords; ++w) SettingsBlock[w] = w * 7919 - 123456;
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
  // Little-endian words at offset 4n.
  const std::vector<std::int32_t> words = dir.readWords("save/config");
  ASSERT_EQ(words.size(), 1024u);
  EXPECT_EQ(words[60], SettingsBlock[60]);
}

TEST(Settings, EmptyFileGivesZerosButTheTwoStartWords) {
  GameDir dir;
  dir.writeBytes("save/config", {});
  initSettings();
  for (int w = 0; w < kBlockWords; ++w) {
    if (w == 100 || w == 121) continue;
    ASSERT_EQ(SettingsBlock[w], 0) << "word " << w;
  }
  EXPECT_EQ(SettingsBlock[100], 1);
  EXPECT_EQ(SettingsBlock[121], 50);
}

TEST(Settings, ShortFileFillsOnlyItsBytes) {
  GameDir dir;
  std::vector<std::uint8_t> bytes(10 * 4 + 2, 0);
  bytes[4 * 3] = 0x2A;  // word 3 = 42
  bytes[40] = 0x01;     // word 10, low half only
  bytes[41] = 0x02;
  dir.writeBytes("save/config", bytes);
  initSettings();
  EXPECT_EQ(buttonMap[3], 42);
  EXPECT_EQ(buttonMap[10], 0x0201);
  EXPECT_EQ(masterVolume, 0);  // past the end of the file: not defaulted
  EXPECT_EQ(scoreRecord[8], 0);
}

TEST(Settings, LongFileFillsOnlyTheBlock) {
  GameDir dir;
  std::vector<std::uint8_t> bytes(3 * kBlockBytes, 0x11);
  dir.writeBytes("save/config", bytes);
  WorkBlock[0] = 77;  // the block that lies next to the settings must be untouched
  initSettings();
  EXPECT_EQ(SettingsBlock[kBlockWords - 1], 0x11111111);
  EXPECT_EQ(WorkBlock[0], 77);
}

TEST(Settings, StoreWithoutItsDirectoryIsSkipped) {
  GameDir dir;
  fillPattern();
  EXPECT_EQ(saveSettings("nowhere/config"), -1);
  EXPECT_FALSE(dir.exists("nowhere"));
  EXPECT_EQ(SettingsBlock[5], 5 * 7919 - 123456);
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
    EXPECT_FALSE(where->exists(std::string(path) + ".tmp")) << path;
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
  EXPECT_EQ(saveSettings("save/config"), -1);
  EXPECT_EQ(dir.readBytes("save/config"), old);
  EXPECT_FALSE(dir.exists("save/config.tmp"));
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

struct DebugCase {
  const char* text;
  int value;
};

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
