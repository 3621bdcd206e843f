// The stage's best record and the replay file written when it is beaten.
#include "persist/records.h"

#include <gtest/gtest.h>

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
  storeStageResult(c.score);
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
  storeStageResult(10);
  ASSERT_TRUE(dir.exists(kReplay));
  std::filesystem::remove(dir.file(kReplay));
  storeStageResult(12);
  EXPECT_FALSE(dir.exists(kReplay));
  storeStageResult(9);
  EXPECT_EQ(scoreRecord[8], 9);
  EXPECT_EQ(dir.readBytes(kReplay), std::vector<std::uint8_t>(144000, 0));
}

TEST(StoreResult, MissingReplayFolderKeepsTheRecordInMemory) {
  GameDir dir;
  std::filesystem::remove_all(dir.file("replay"));
  scoreRecord[8] = 99;
  storeStageResult(3);
  EXPECT_EQ(scoreRecord[8], 3);
  EXPECT_FALSE(dir.exists(kReplay));
}

TEST(StoreResult, ReplayFileIsTheWholeBufferAsItStands) {
  GameDir dir;
  ReplayBuffer[0] = 0x04030201;
  ReplayBuffer[kReplayWords - 1] = -1;
  writeReplayFile();
  const std::vector<std::uint8_t> bytes = dir.readBytes(kReplay);
  ASSERT_EQ(bytes.size(), 144000u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[3], 4);
  EXPECT_EQ(bytes[143999], 0xFF);
}

}  // namespace
