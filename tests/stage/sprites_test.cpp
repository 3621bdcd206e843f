// The sprite pools: flights of thrown symbols, the lowest free record, full pools, and the
// decorations' timers and shaking.
#include "stage/display/sprites.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fixmath/trig.h"
#include "shell/input.h"
#include "shell/sound.h"
#include "shell/video.h"
#include "stage/game_random.h"
#include "stage/stage_record.h"
#include "support/stage_harness.h"

namespace {

// Checks the sprite pools by reading their records and by measuring drawn pixels. The first tests
// fill the global pools through the spawn and add calls and read the fields back; the screen tests
// draw hand-set decorations and measure the captured picture; the flight tests run the whole stage
// with scripted buttons and find the thrown symbol by its colours. Pools and random sequence are
// shared global state, so the direct tests begin with clearSpritePools.
TEST(FlyingSymbolPool, TakesTheLowestFreeRecordAndFreesItAfterTenUpdates) {
  clearSpritePools();
  symbol = 2;
  for (int i = 0; i < 3; ++i) {
    // One update follows each spawn, so the three ages end as 3, 2 and 1 and the records come free
    // one update apart.
    spawnFlyingSymbol(100, 50, 1);
    updateFlyingSymbols();
  }
  EXPECT_EQ(FlyingSymbols[0].inUse + FlyingSymbols[1].inUse + FlyingSymbols[2].inUse, 3);
  EXPECT_EQ(FlyingSymbols[0].age, 3);
  EXPECT_EQ(FlyingSymbols[2].age, 1);
  for (int i = 0; i < 6; ++i) updateFlyingSymbols();
  EXPECT_EQ(FlyingSymbols[0].inUse, 1) << "nine updates";
  updateFlyingSymbols();
  EXPECT_EQ(FlyingSymbols[0].inUse, 0) << "ten updates";
  EXPECT_EQ(flyingSymbolsInUse(), 2);

  // Records 1 and 2 are still flying, so this throw must reuse record 0 and leave record 3 alone.
  // The changed global shows that the picture is taken from symbol at the spawn.
  symbol = 1;
  spawnFlyingSymbol(100, 50, 0);
  EXPECT_EQ(FlyingSymbols[0].inUse, 1);
  EXPECT_EQ(FlyingSymbols[0].age, 0);
  EXPECT_EQ(FlyingSymbols[0].frame, 1);
  EXPECT_EQ(FlyingSymbols[0].x, 100 * 65536);
  EXPECT_EQ(FlyingSymbols[0].y, 50 * 65536);
  EXPECT_EQ(FlyingSymbols[3].inUse, 0);
}

TEST(FlyingSymbolPool, UnknownKindFliesLikeKindZero) {
  clearSpritePools();
  spawnFlyingSymbol(0, 0, 7);
  EXPECT_EQ(FlyingSymbols[0].vx, kThrowSpeed[0].vx);
  EXPECT_EQ(FlyingSymbols[0].vy, kThrowSpeed[0].vy);
}

TEST(FlyingSymbolPool, FullPoolDropsTheThrowSilently) {
  clearSpritePools();
  for (int i = 0; i < kFlyingSymbols; ++i) spawnFlyingSymbol(i, i, i % 3);
  FlyingSymbol before[kFlyingSymbols];
  std::memcpy(before, FlyingSymbols, sizeof before);
  spawnFlyingSymbol(5, 5, 1);
  EXPECT_EQ(std::memcmp(before, FlyingSymbols, sizeof before), 0);
}

// From seed 1 the sequence starts 1804289383, 846930886: timers 13 + 30 and 16 + 30.
TEST(DecorationPool, TimerComesFromTheNextRandomNumber) {
  clearSpritePools();
  addDecoration(-5, 7, 2);
  addDecoration(1, 2, 0);
  EXPECT_EQ(Decorations[0].inUse, 1);
  EXPECT_EQ(Decorations[0].x, -5);
  EXPECT_EQ(Decorations[0].y, 7);
  EXPECT_EQ(Decorations[0].frame, 2);
  EXPECT_EQ(Decorations[0].shakeTimer, 43);
  EXPECT_EQ(Decorations[1].shakeTimer, 46);
  EXPECT_EQ(gameRandDrawn, 2u);
}

TEST(DecorationPool, FullPoolDropsTheDecorationWithoutDrawingANumber) {
  clearSpritePools();
  placeDecorations();
  // Four numbers for each of the 40 records, which also leaves the pool full.
  EXPECT_EQ(gameRandDrawn, 160u);
  Decoration before[kDecorations];
  std::memcpy(before, Decorations, sizeof before);
  // Drawing a timer before finding a free record would raise the count to 161 and shift the random
  // numbers that follow.
  addDecoration(0, 0, 0);
  EXPECT_EQ(std::memcmp(before, Decorations, sizeof before), 0);
  EXPECT_EQ(gameRandDrawn, 160u);
}

// A screen with the fixture's character sheet in slot 1, for drawing the pools directly.
class PoolScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeStageFixture(dir);
    ASSERT_TRUE(run.startUp());
    loadImage("image/player/ri0.bmp", 1, 1);
    clearSpritePools();
  }
  // Declared before run, so it is destroyed after it: the shut-down still finds the directory.
  GameDir dir;
  StageRun run;
};

// From seed 1 the sequence starts 1804289383, 846930886, 1681692777, 1714636915, 1957747793,
// 424238335, 719885386, 1649760492, 596516649: each shaking frame takes two of them, modulo
// twice the timer, and the new timer is the next modulo 120, plus 60.
TEST_F(PoolScreenTest, DecorationStandsStillShakesOnItsLastFourFramesThenGetsANewTimer) {
  // The timer comes fourth and the picture last.
  Decorations[0] = Decoration{1, 10, 20, 30, 1};
  const std::uint8_t colour = stagefx::kSymbol[1];
  // The shake drawn at timer 4, 3, 2, 1.
  const int shakeX[5] = {0, 0, 1, 3, 7};
  // Both tables are indexed by the timer; entry 0 is never read. At timer 4 the modulus is 8:
  // 1804289383 gives x 7, then 846930886 gives y 6.
  const int shakeY[5] = {0, 0, 3, 1, 6};
  for (int frame = 1; frame <= 31; ++frame) {
    clearScreen();
    updateDecorations();
    const IndexedImage screen = captureScreen();
    // Drawing comes before the countdown, so frame 1 shows timer 30 and frame 30 shows timer 1.
    // Frame 31 already has the new timer and stands still.
    const int timer = frame <= 30 ? 31 - frame : 0;  // its value when drawn
    const int dx = timer >= 1 && timer <= 4 ? shakeX[timer] : 0;
    const int dy = timer >= 1 && timer <= 4 ? shakeY[timer] : 0;
    // Row 50 and column 40 cross the 64 by 64 picture at every shake offset, so they find its true
    // left and top edges.
    EXPECT_EQ(leftmostInRow(screen, 50, colour), 10 + dx) << "frame " << frame;
    EXPECT_EQ(topmostInColumn(screen, 40, colour), 20 + dy) << "frame " << frame;
    EXPECT_EQ(countColour(screen, colour), 64 * 64) << "frame " << frame;
    if (frame == 30) {
      EXPECT_EQ(Decorations[0].shakeTimer, 69);
    }
  }
  EXPECT_EQ(gameRandDrawn, 9u);
  // The shake moves only the drawing, never the stored position.
  EXPECT_EQ(Decorations[0].x, 10);
  EXPECT_EQ(Decorations[0].y, 20);
}

TEST_F(PoolScreenTest, DecorationsOffTheTopLeftAreClipped) {
  // Of 64 by 64 pixels, 64 - 30 = 34 columns and 64 - 60 = 4 rows remain. Timer 100 keeps the
  // picture from shaking.
  Decorations[0] = Decoration{1, -30, -60, 100, 0};
  clearScreen();
  updateDecorations();
  const IndexedImage screen = captureScreen();
  EXPECT_EQ(countColour(screen, stagefx::kSymbol[0]), 34 * 4);
  EXPECT_EQ(screen.at(33, 3), stagefx::kSymbol[0]);
  EXPECT_NE(screen.at(34, 3), stagefx::kSymbol[0]);
}

// A symbol thrown in the game: where it is drawn on each of its ten frames.
struct FlightCase {
  const char* name;
  int button;
  // In degrees, with 0 pointing down the screen and 90 to the right, since x moves by the sine and
  // y by the cosine.
  int angle;
  int firstX[3];
  int firstY[3];
};

void PrintTo(const FlightCase& c, std::ostream* os) {
  *os << c.name;
}

class FlightTest : public ::testing::TestWithParam<FlightCase> {};

TEST_P(FlightTest, ThrownSymbolIsDrawnTenTimesAlongItsLineThenLandsWithEffectTwo) {
  const FlightCase& c = GetParam();
  GameDir dir;
  writeStageFixture(dir);
  StageRun run;
  ASSERT_TRUE(run.startUp());
  constexpr long kLaunch = 6;
  run.hold(3, rawBit(kButtonRight));  // called in frame 4
  run.hold(4, 0);
  // A button held in frame 5 is newly pressed for the game step of frame 6, which throws the
  // symbol and draws it at once.
  run.hold(kLaunch - 1, rawBit(c.button));
  run.hold(kLaunch, 0);
  struct Seen {
    int x = -1;
    int y = -1;
    int landingChannel = -1;
  } seen[12];
  int picture = -1;
  run.onFrame = [&](long f) {
    if (f == kLaunch) picture = FlyingSymbols[0].frame;
    if (f < kLaunch || f >= kLaunch + 12) return;
    const IndexedImage screen = captureScreen();
    Seen& s = seen[f - kLaunch];
    for (int i = 0; i < 8; ++i) {
      if (ChannelOwner[i] == kSeLanding) s.landingChannel = i;
    }
    // Decorations stay left of x 84, so any symbol colour right of it is the thrown one.
    for (int y = 0; y < kScreenHeight; ++y) {
      // Decorations start at x 19 at most and are 64 wide, so they end at column 82; their timers
      // of 30 or more outlast this 17-frame run.
      for (int x = 84; x < kScreenWidth; ++x) {
        bool symbolColour = false;
        for (std::uint8_t col : stagefx::kSymbol) symbolColour |= screen.at(x, y) == col;
        if (!symbolColour) continue;
        if (s.x < 0 || x < s.x) s.x = x;
        if (s.y < 0 || y < s.y) s.y = y;
      }
    }
  };
  run.frameLimit = kLaunch + 11;
  run.runStage();
  EXPECT_EQ(picture, run.trace[kLaunch - 1].symbol);
  const int vx = 12 * sinDeg(c.angle);
  const int vy = 12 * cosDeg(c.angle);
  for (int n = 0; n < 10; ++n) {
    const int x = (100 * 65536 + n * vx) >> 16;
    // The shift rounds down. At 60 degrees y goes 50, 55, 61 and not 50, 56, 62, because the
    // cosine used lies just under one half.
    const int y = (50 * 65536 + n * vy) >> 16;
    EXPECT_EQ(seen[n].x, x) << "drawing " << n + 1;
    // Kind 2 leaves the top edge on its tenth drawing, 50 - 9 * 6 = -4, where the topmost visible
    // row is 0.
    EXPECT_EQ(seen[n].y, y < 0 ? 0 : y) << "drawing " << n + 1;
    if (n < 3) {
      EXPECT_EQ(x, c.firstX[n]);
      EXPECT_EQ(y, c.firstY[n]);
    }
    EXPECT_EQ(seen[n].landingChannel >= 0, n == 9) << "drawing " << n + 1;
  }
  EXPECT_EQ(seen[10].x, -1) << "gone after ten drawings";
  EXPECT_EQ(run.trace[kLaunch + 7].flying, 1);  // the ninth drawing
  // The tenth update draws the symbol and then frees it, so the count is already 0 in a frame that
  // still shows it.
  EXPECT_EQ(run.trace[kLaunch + 8].flying, 0);  // the tenth
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FlightTest,
    ::testing::Values(FlightCase{"Kind1Right", kButtonB, 90, {100, 112, 124}, {50, 50, 50}},
                      FlightCase{"Kind0RightAndDown", kButtonY, 60, {100, 110, 120}, {50, 55, 61}},
                      FlightCase{"Kind2RightAndUp", kButtonX, 120, {100, 110, 120}, {50, 44, 38}}),
    [](const ::testing::TestParamInfo<FlightCase>& info) { return info.param.name; });

}  // namespace
