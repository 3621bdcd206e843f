// The stage's best record, the replay file written when it is beaten and read to be watched.
#include "persist/records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "persist/settings.h"
#include "stage/stage_record.h"
#include "support/game_dir.h"

namespace {

constexpr const char* kReplay = "replay/0/replay_data_j0.dat";

struct RecordCase {
  const char* name;
  int stored;
  int score;
  bool beaten;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.name;
}

class StoreResultTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(StoreResultTest, OnlyAStrictlyLowerScoreReplacesTheRecordAndWritesTheReplay) {
  const RecordCase& c = GetParam();
  GameDir dir;
  scoreRecord[8] = c.stored;
  scoreRecord[7] = 55;
  scoreRecord[9] = 66;
  storeStageResult(0, 0, c.score);
  EXPECT_EQ(scoreRecord[8], c.beaten ? c.score : c.stored);
  EXPECT_EQ(scoreRecord[7], 55);
  EXPECT_EQ(scoreRecord[9], 66);
  EXPECT_EQ(dir.exists(kReplay), c.beaten);
  if (c.beaten) {
    EXPECT_EQ(dir.readBytes(kReplay), std::vector<std::uint8_t>(144000, 0));
    EXPECT_STREQ(PathBuffer, kReplay);
  }
}

INSTANTIATE_TEST_SUITE_P(Records, StoreResultTest,
                         ::testing::Values(RecordCase{"ZeroBeatsDefault", 99, 0, true},
                                           RecordCase{"NinetyEightBeatsDefault", 99, 98, true},
                                           RecordCase{"EqualKeeps", 99, 99, false},
                                           RecordCase{"HigherKeeps", 5, 6, false},
                                           RecordCase{"NothingBeatsZero", 0, 0, false}),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                           return info.param.name;
                         });

TEST(StoreResult, LaterLowerScoreWritesTheReplayAgain) {
  GameDir dir;
  scoreRecord[8] = 99;
  storeStageResult(0, 0, 10);
  ASSERT_TRUE(dir.exists(kReplay));
  std::filesystem::remove(dir.file(kReplay));
  storeStageResult(0, 0, 12);
  EXPECT_FALSE(dir.exists(kReplay));
  storeStageResult(0, 0, 9);
  EXPECT_EQ(scoreRecord[8], 9);
  EXPECT_EQ(dir.readBytes(kReplay), std::vector<std::uint8_t>(144000, 0));
}

TEST(StoreResult, MissingReplayFolderKeepsTheRecordInMemory) {
  GameDir dir;
  std::filesystem::remove_all(dir.file("replay"));
  scoreRecord[8] = 99;
  storeStageResult(0, 0, 3);
  EXPECT_EQ(scoreRecord[8], 3);
  EXPECT_FALSE(dir.exists(kReplay));
}

// A new record's replay once renamed into place is the record's, even when its folder cannot be
// flushed after that (here one that may be written but not opened): it is not taken for lost.
TEST(StoreResult, AReplayStoredIntoAFolderThatCannotBeFlushedStays) {
  namespace fs = std::filesystem;
  GameDir dir;
  fs::permissions(dir.path(),
                  fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  fs::permissions(dir.file("replay/0"), fs::perms::owner_write | fs::perms::owner_exec |
                                            fs::perms::others_write | fs::perms::others_exec |
                                            fs::perms::group_write | fs::perms::group_exec);
  const std::string said = dir.file("said.txt");
  const pid_t pid = fork();
  if (pid == 0) {
    const int to = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (to < 0 || dup2(to, 2) < 0) _exit(101);
    // Root opens any folder: the store is made as nobody.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    std::memset(ReplayBuffer, 0, sizeof ReplayBuffer);
    scoreRecord[8] = 99;
    storeStageResult(0, 0, 3);
    tellOfLostReplay();
    _exit(scoreRecord[8] == 3 ? 0 : 102);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  fs::permissions(dir.file("replay/0"), fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.readBytes(kReplay), std::vector<std::uint8_t>(144000, 0));
  const std::string text = readTextFile(said);
  EXPECT_NE(text.find("could not flush its folder: Permission denied"), std::string::npos) << text;
  EXPECT_EQ(text.find("could not be stored"), std::string::npos) << text;
}

TEST(StoreResult, ReplayFileIsTheWholeBufferAsItStands) {
  GameDir dir;
  ReplayBuffer[0] = 0x04030201;
  ReplayBuffer[kReplayWords - 1] = -1;
  writeReplayFile(0, 0);
  const std::vector<std::uint8_t> bytes = dir.readBytes(kReplay);
  ASSERT_EQ(bytes.size(), 144000u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[3], 4);
  EXPECT_EQ(bytes[143999], 0xFF);
}

}  // namespace

namespace {

// A replay file's words: every frame empty, the position 0.
std::vector<std::int32_t> emptyReplay() {
  return std::vector<std::int32_t>(kReplayWords, 0);
}

std::size_t wordOf(int frame, int id) {
  return static_cast<std::size_t>(frame * kReplayFrameWords + id);
}

struct DamagedCase {
  const char* name;
  void (*make)(const GameDir& dir);  // writes "r.dat"
  const char* why;                   // part of the reason given
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
  *os << c.name;
}

void withWord(const GameDir& dir, int frame, int id, std::int32_t value) {
  std::vector<std::int32_t> words = emptyReplay();
  words[wordOf(frame, id)] = value;
  dir.writeWords("r.dat", words);
}

class DamagedReplayTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedReplayTest, IsRefusedWithItsReasonAndLeavesTheBufferEmpty) {
  const DamagedCase& c = GetParam();
  GameDir dir;
  c.make(dir);
  ReplayBuffer[5] = 1;
  char why[256] = "";
  EXPECT_EQ(readReplayFile("r.dat", why, sizeof why), -1);
  EXPECT_NE(std::string(why).find(c.why), std::string::npos) << why;
  EXPECT_EQ(std::string(why).find('\n'), std::string::npos);
  for (int w = 0; w < kReplayWords; ++w) ASSERT_EQ(ReplayBuffer[w], 0) << w;
}

INSTANTIATE_TEST_SUITE_P(
    Replays, DamagedReplayTest,
    ::testing::Values(
        DamagedCase{"Missing", [](const GameDir&) {}, "there is no such file"},
        DamagedCase{"Empty", [](const GameDir& d) { d.writeBytes("r.dat", {}); },
                    "wrong size: 0 bytes, a replay holds 144000"},
        DamagedCase{"OneWordShort",
                    [](const GameDir& d) {
                      d.writeWords("r.dat", std::vector<std::int32_t>(kReplayWords - 1, 0));
                    },
                    "wrong size: 143996 bytes"},
        DamagedCase{
            "OneByteLong",
            [](const GameDir& d) { d.writeBytes("r.dat", std::vector<std::uint8_t>(144001, 0)); },
            "wrong size: 144001 bytes"},
        DamagedCase{"Directory",
                    [](const GameDir& d) { std::filesystem::create_directory(d.file("r.dat")); },
                    "not a regular file"},
        // A pipe with no writer would block a plain open; it is refused at once instead.
        DamagedCase{"Pipe",
                    [](const GameDir& d) { ASSERT_EQ(mkfifo(d.file("r.dat").c_str(), 0600), 0); },
                    "not a regular file"},
        DamagedCase{"ButtonHeldAsTwo", [](const GameDir& d) { withWord(d, 7, 13, 2); },
                    "frame 7, button 13 holds 2, not 0 or 1"},
        DamagedCase{"LastButtonNegative", [](const GameDir& d) { withWord(d, 1799, 18, -1); },
                    "frame 1799, button 18 holds -1"},
        DamagedCase{"DiagonalHeld", [](const GameDir& d) { withWord(d, 0, 5, 1); },
                    "frame 0 holds button 5, a diagonal"},
        DamagedCase{"SpareWordAfterThePosition", [](const GameDir& d) { withWord(d, 2, 19, 1); },
                    "frame 2 holds 1 in word 19"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

TEST(ReplayFile, RecordedGameRoundTripsThroughTheFile) {
  GameDir dir;
  std::memset(ReplayBuffer, 0, sizeof ReplayBuffer);
  const std::int32_t held[kReplayFrameWords] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0, 0, 0, 1, 0, 0, 0, 1, 1};
  recordReplayFrame(1799, held);
  recordReplayFrame(1800, held);  // past the game: nowhere
  recordReplayFrame(-1, held);
  const std::uint64_t position = (std::uint64_t{7} << 32) | 0xFFFFFFF0u;
  recordReplayPosition(position);
  writeReplayFile(0, 0);

  const std::vector<std::int32_t> words = dir.readWords(kReplay);
  ASSERT_EQ(words.size(), static_cast<std::size_t>(kReplayWords));
  for (int w = 0; w < kReplayWords; ++w) {
    const int frame = w / kReplayFrameWords;
    const int id = w % kReplayFrameWords;
    std::int32_t expected = 0;
    if (frame == 1799 && id < 19) expected = held[id];  // id 19 is not a button: not recorded
    if (w == 19) expected = static_cast<std::int32_t>(0xFFFFFFF0u);
    if (w == 39) expected = 7;
    ASSERT_EQ(words[static_cast<std::size_t>(w)], expected) << "frame " << frame << " id " << id;
  }

  std::memset(ReplayBuffer, 0, sizeof ReplayBuffer);
  char why[256] = "";
  ASSERT_EQ(readReplayFile(kReplay, why, sizeof why), 0) << why;
  EXPECT_EQ(replayPosition(), position);
  EXPECT_EQ(replayFrame(1799)[14], 1);
  EXPECT_EQ(replayFrame(1799)[19], 0);
  EXPECT_EQ(replayFrame(0)[0], 0);
}

TEST(ReplayFile, ZeroFileIsAGameWithoutPressesFromTheProgramStart) {
  GameDir dir;
  dir.writeWords("r.dat", emptyReplay());
  char why[256] = "";
  ASSERT_EQ(readReplayFile("r.dat", why, sizeof why), 0) << why;
  EXPECT_EQ(replayPosition(), 0u);
}

}  // namespace
