// The work saves written at a new game and at the end of a stage.
#include "persist/work_saves.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "persist/settings.h"
#include "stage/stage_record.h"
#include "support/game_dir.h"

namespace {

// One row of the new-game table: gameMode and startStage go in, and world is the value expected in
// word 2 of the work save.
struct NewGameCase {
  const char* name;
  int gameMode;
  int startStage;
  int world;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case shows its name instead of
// the struct's raw bytes.
void PrintTo(const NewGameCase& c, std::ostream* os) {
  *os << c.name;
}

class NewGameSavesTest : public ::testing::TestWithParam<NewGameCase> {};

TEST_P(NewGameSavesTest, WorkSaveHoldsTheNewGameWordsAndTheItemSaveIsZero) {
  const NewGameCase& c = GetParam();
  GameDir dir;
  gameMode = c.gameMode;
  startStage = c.startStage;
  // Word 500 lies past the seven head words, so the loop below fails if the fill leaves old
  // contents standing.
  WorkBlock[500] = 77;  // whatever the block held before
  writeNewGameSaves();
  const std::vector<std::int32_t> work = dir.readWords("save/work.sav");
  ASSERT_EQ(work.size(), 1024u);
  // Only words 2 and 3 vary by case: mode 1 gives world 2, modes 0 and 2 give world 1, and the
  // start stage is copied as it is, even -3.
  const std::int32_t head[7] = {256, 48, c.world, c.startStage, 0, 3, 3};
  for (int w = 0; w < 1024; ++w) EXPECT_EQ(work[w], w < 7 ? head[w] : 0) << "word " << w;
  EXPECT_EQ(dir.readBytes("save/item_wk.sav"), std::vector<std::uint8_t>(4096, 0));
  EXPECT_FALSE(dir.exists("save/config")) << "the settings are not stored here";
}

INSTANTIATE_TEST_SUITE_P(NewGame, NewGameSavesTest,
                         ::testing::Values(NewGameCase{"Mode0Stage7", 0, 7, 1},
                                           NewGameCase{"Mode1Stage7", 1, 7, 2},
                                           NewGameCase{"Mode2CountsAsWorld1", 2, -3, 1}),
                         [](const ::testing::TestParamInfo<NewGameCase>& info) {
                           // GoogleTest builds the test's name from this, so each case name must
                           // be unique and hold only letters, digits and underscores.
                           return info.param.name;
                         });

TEST(NewGameSaves, FillReadsTheSettingsAtFillTimeAndTheWriteTakesTheBlockAsFilled) {
  GameDir dir;
  startStage = 4;
  fillNewGameWorkBlock();
  startStage = 9;  // the title changes settings between the two steps
  writeNewGameWorkFiles();
  // Word 3 holds the start stage. A 9 here would mean the write step had filled the block again.
  EXPECT_EQ(dir.readWords("save/work.sav").at(3), 4);
  EXPECT_EQ(dir.readBytes("save/item_wk.sav"), std::vector<std::uint8_t>(4096, 0));
}

TEST(StageSaves, WorkSaveIsTheStageWorkRecordWithThePlayersWordsAndItemSaveTheItems) {
  GameDir dir;
  PlayerRecord[0] = 1;
  PlayerRecord[1] = 6;
  PlayerRecord[2] = 12;  // the score is not saved
  PlayerRecord[3] = 2;
  PlayerRecord[8] = 900;
  WorldNumber = 3;
  StageWorkRecord[3] = 5;  // the room number stays as it is
  StageWorkRecord[511] = 8;
  ItemTable[0] = 21;
  ItemTable[499] = 22;
  // The -1 in every word exposes any word the stage save fails to overwrite, up to word 1023.
  for (int w = 0; w < kBlockWords; ++w) WorkBlock[w] = -1;
  SettingsBlock[42] = 4242;

  writeStageSaves();

  const std::vector<std::int32_t> work = dir.readWords("save/work.sav");
  ASSERT_EQ(work.size(), 1024u);
  for (int w = 0; w < 1024; ++w) {
    // Player words 0, 1, 3 and 8 land in words 0, 1, 4 and 5, and WorldNumber in word 2, so the
    // score 12 appears nowhere.
    std::int32_t expected = 0;
    if (w == 0) expected = 1;
    if (w == 1) expected = 6;
    if (w == 2) expected = 3;
    if (w == 3) expected = 5;
    if (w == 4) expected = 2;
    if (w == 5) expected = 900;
    if (w == 511) expected = 8;
    EXPECT_EQ(work[w], expected) << "word " << w;
  }
  const std::vector<std::int32_t> items = dir.readWords("save/item_wk.sav");
  ASSERT_EQ(items.size(), 1024u);
  for (int w = 0; w < 1024; ++w) {
    EXPECT_EQ(items[w], w == 0 ? 21 : w == 499 ? 22 : 0) << "word " << w;
  }
  // Unlike the new-game saves, the stage saves store the settings block too.
  const std::vector<std::int32_t> config = dir.readWords("save/config");
  ASSERT_EQ(config.size(), 1024u);
  EXPECT_EQ(config[42], 4242);
}

TEST(StageSaves, MissingSaveFolderWritesNothingAndChangesNothing) {
  GameDir dir;
  std::filesystem::remove_all(dir.file("save"));
  // Listed after the folder is removed, so the comparison shows only what the two writers add.
  const std::vector<std::string> before = dir.listing();
  writeStageSaves();
  writeNewGameSaves();
  EXPECT_FALSE(dir.exists("save"));
  EXPECT_EQ(dir.listing(), before) << "nothing written anywhere else";
}

}  // namespace
