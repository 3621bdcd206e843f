// The scripted demo of play.sh plays every scene through to the quit on the built game, with
// the score its comments promise; if the game's random sequence changes, this says so.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/game_dir.h"
#include "support/runner.h"

namespace fs = std::filesystem;

TEST(Demo, PlaysLogoTitleSelectGameAndResultThenQuits) {
  GameDir dir;
  for (const char* sub : {"image", "sound"}) {
    fs::copy(fs::path(builtGameDir()) / sub, fs::path(dir.path()) / sub,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  const RunResult run =
      runGame(dir.path(), {"--input", VELMORINE_DEMO_INPUT, "--trace", "trace.txt"});
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<TraceLine> trace = readTrace(dir.file("trace.txt"));
  ASSERT_FALSE(trace.empty());
  std::vector<long> scenes;
  long finalScore = -1;
  bool resultShown = false;
  for (const TraceLine& line : trace) {
    if (scenes.empty() || scenes.back() != line.at("scene")) scenes.push_back(line.at("scene"));
    if (line.at("scene") == 2 && line.at("playState") == 2) {
      resultShown = true;
      finalScore = line.at("score");
    }
  }
  EXPECT_EQ(scenes, (std::vector<long>{5, 1, 6, 1, 2, 1}));
  EXPECT_TRUE(resultShown);
  // tools/demo/compose-demo.py answers 74 cards with three slips.
  EXPECT_EQ(finalScore, 71) << "the cards changed: rerun tools/demo/compose-demo.py";
  EXPECT_EQ(trace.back().at("next"), 0) << "the demo ends by choosing QUIT";
}
