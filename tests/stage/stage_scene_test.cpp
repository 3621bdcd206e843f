// placeholder
#include <gtest/gtest.h>
#include <SDL_mixer.h>
#include "support/stage_harness.h"
#include "stage/stage_record.h"
#include "shell/sound.h"

TEST(Smoke, Runs) {
  GameDir dir;
  writeStageFixture(dir);
  StageRun run;
  ASSERT_TRUE(run.startUp());
  EXPECT_EQ(soundOn, 1);
  EXPECT_NE(BgmTable[1].music, nullptr);
  run.frameLimit = 1810;
  int playing = -1;
  run.onFrame = [&](long f) { if (f == 100) playing = Mix_PlayingMusic(); };
  EXPECT_EQ(run.runStage(), 1810);
  EXPECT_EQ(playing, 1);
  EXPECT_EQ(run.trace[1801].playState, 2);
  EXPECT_EQ(run.trace[1800].playState, 1);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}
