// The character with its sliding card, and the frame picture with the time marker.
#include "stage/display/game_display.h"

#include <gtest/gtest.h>

#include "shell/video.h"
#include "stage/stage_record.h"
#include "support/stage_harness.h"

namespace {

// Draws into the screen through the stage's drawing calls and checks the captured pixels by
// colour. Each test sets the global stage values, clears the screen, draws once and captures, so
// nothing from an earlier pass is counted. The fixture files must exist before start-up and the
// image loads.
class GameDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeStageFixture(dir);
    ASSERT_TRUE(run.startUp());
    loadImage("image/player/ri0.bmp", 1, 1);
    loadImage("image/title/data.bmp", 2, 1);
  }
  GameDir dir;
  StageRun run;
};

TEST_F(GameDisplayTest, CardSlidesInBySlideInSquared) {
  // Left edge is 100 - slideIn * slideIn: 3 gives 91, 10 gives 0.
  const int expectedX[11] = {100, 99, 96, 91, 84, 75, 64, 51, 36, 19, 0};  // slideIn 0 ... 10
  for (int s = 0; s <= 10; ++s) {
    symbolShown = 1;
    slideIn = s;
    symbol = s % 3;
    clearScreen();
    drawCharacterAndCard();
    const IndexedImage screen = captureScreen();
    const std::uint8_t colour = stagefx::kSymbol[symbol];
    EXPECT_EQ(leftmostInRow(screen, 60, colour), expectedX[s]) << "slideIn " << s;
    EXPECT_EQ(topmostInColumn(screen, expectedX[s], colour), 50) << "slideIn " << s;
    // The full count shows the card is neither clipped nor covered: even at x 100 it ends at 163,
    // left of the character at 180.
    EXPECT_EQ(countColour(screen, colour), 64 * 64) << "slideIn " << s;
    EXPECT_EQ(countColour(screen, stagefx::kCharacter), 128 * 192);
  }
}

TEST_F(GameDisplayTest, WithoutACardOnlyTheCharacterIsDrawn) {
  symbolShown = 0;
  // Slide and symbol hold drawable values, so only symbolShown can keep the card away.
  slideIn = 5;
  symbol = 2;
  clearScreen();
  drawCharacterAndCard();
  const IndexedImage screen = captureScreen();
  for (std::uint8_t c : stagefx::kSymbol) EXPECT_EQ(countColour(screen, c), 0);
  EXPECT_EQ(countColour(screen, stagefx::kCharacter), 128 * 192);
  EXPECT_EQ(leftmostInRow(screen, 0, stagefx::kCharacter), 180);
  EXPECT_EQ(leftmostInRow(screen, 191, stagefx::kCharacter), 180);
  // Row 192 is the first below the 192-row picture.
  EXPECT_NE(screen.at(180, 192), stagefx::kCharacter);
}

TEST_F(GameDisplayTest, TimeMarkerRunsAlongTheFrameAsTimeRunsOut) {
  struct Case {
    int timeLeft;
    int x;
  };
  // 7 * 100 / 703 truncates to 0, so the marker is already at its end.
  for (const Case c : {Case{1800, 16}, Case{703, 172}, Case{7, 272}, Case{0, 272}}) {
    timeLeft = c.timeLeft;
    clearScreen();
    drawFrameAndTimer();
    const IndexedImage screen = captureScreen();
    // x is 272 - timeLeft * 100 / 703 in whole numbers: 1800 gives 272 - 256 = 16.
    EXPECT_EQ(leftmostInRow(screen, 220, stagefx::kMarker), c.x) << "timeLeft " << c.timeLeft;
    EXPECT_EQ(topmostInColumn(screen, c.x, stagefx::kMarker), 208) << "timeLeft " << c.timeLeft;
    EXPECT_EQ(countColour(screen, stagefx::kMarker), 32 * 32) << "timeLeft " << c.timeLeft;
    // The marker lies over the frame picture's track.
    EXPECT_EQ(screen.at(c.x + 1, 235), stagefx::kMarker);
    EXPECT_EQ(screen.at(c.x - 1, 235), stagefx::kTrack);
  }
}

}  // namespace
