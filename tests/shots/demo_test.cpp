// The scripted demo of play.sh plays every scene through to the quit on the built game, with
// the score its comments promise and every screen as recorded; if the game's random sequence
// or its drawing changes, this says so.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>

#include "support/game_dir.h"
#include "support/runner.h"

namespace fs = std::filesystem;

namespace {

void copyBuiltAssets(const GameDir& dir) {
  for (const char* sub : {"image", "sound"}) {
    fs::copy(fs::path(builtGameDir()) / sub, fs::path(dir.path()) / sub,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

// The CRC-32 of every pixel of the demo's 2204 screens in order, as recorded from the game
// drawing with plain colour keys (before they became run-length keys, which draw the same).
constexpr uLong kDemoScreensCrc = 0xd46c406f;
constexpr long kDemoFrames = 2204;

}  // namespace

TEST(Demo, PlaysLogoTitleSelectGameAndResultThenQuits) {
  GameDir dir;
  copyBuiltAssets(dir);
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

// Pixel for pixel the demo must look as recorded: a drawing change shows here even when the
// scenes and the score stay the same. After an intended change of the pictures or of the
// drawing, record the CRC this prints instead.
TEST(Demo, EveryScreenIsAsRecorded) {
  GameDir dir;
  copyBuiltAssets(dir);
  const RunResult run = runGame(dir.path(), {"--input", VELMORINE_DEMO_INPUT, "--dump", "dumps"});
  ASSERT_EQ(run.status, 0) << run.stderrText;
  uLong crc = crc32(0, Z_NULL, 0);
  long frames = 0;
  for (long frame = 1;; ++frame) {
    char name[64];
    std::snprintf(name, sizeof name, "dumps/frame-%06ld.bmp", frame);
    if (!dir.exists(name)) break;
    const IndexedImage screen = readIndexedBmp(dir.file(name));
    ASSERT_EQ(screen.w * screen.h, 320 * 240) << name;
    crc = crc32(crc, screen.pixels.data(), static_cast<uInt>(screen.pixels.size()));
    ++frames;
  }
  EXPECT_EQ(frames, kDemoFrames);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lx", crc);
  EXPECT_EQ(crc, kDemoScreensCrc) << "the demo's screens changed; their CRC is now " << hex;
}
