// The title's choices acting on the settings and the work saves, driven in-process.
#include <gtest/gtest.h>

#include "persist/settings.h"
#include "program/app.h"
#include "scenes/front_end.h"
#include "shell/input.h"
#include "support/game_dir.h"

namespace {

// Opens the title on the given settings and presses decide on the chosen item.
void decideOn(int cursor) {
  titleInit();
  titleCursor = cursor;
  pressedNow[kButtonB] = 1;
  titleUpdate();
}

class TitleTest : public ::testing::Test {
 protected:
  void SetUp() override { initSettings(); }
  GameDir dir_;
};

}  // namespace

TEST_F(TitleTest, NewGameWritesTheWorkSavesAndStartsTheStage) {
  resumeStage = 12;
  gameMode = 1;
  for (int w : {127, 128, 129, 132}) SettingsBlock[w] = 5;
  SettingsBlock[70] = 0;
  decideOn(0);
  EXPECT_EQ(SceneId, kSceneStage);
  EXPECT_EQ(titleRunning, 0);
  EXPECT_EQ(startStage, 12);
  EXPECT_EQ(resumeStage, -1);
  EXPECT_EQ(lastExitCode, 4);
  EXPECT_EQ(SettingsBlock[70], 1);
  for (int w : {127, 128, 129, 132}) EXPECT_EQ(SettingsBlock[w], 0) << w;
  std::vector<std::int32_t> work(1024, 0);
  const std::int32_t head[] = {256, 48, 2, 12, 0, 3, 3};
  std::copy(std::begin(head), std::end(head), work.begin());
  EXPECT_EQ(dir_.readWords("save/work.sav"), work);
  EXPECT_EQ(dir_.readBytes("save/item_wk.sav"), std::vector<std::uint8_t>(4096, 0));
  // The settings reach their file only with the next store.
  EXPECT_FALSE(dir_.exists("save/config"));
}

// Quitting from the title is a row of the front end's table (QuitFromTheTitle).
TEST_F(TitleTest, StageSelectOpensWithoutAnExitCode) {
  decideOn(1);
  EXPECT_EQ(SceneId, kSceneSelect);
  EXPECT_EQ(lastExitCode, 0);
  EXPECT_FALSE(dir_.exists("save/work.sav"));
}
