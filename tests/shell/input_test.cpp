// Buttons, press edges, the quit chord, volume steps, play time and the frame pace.
#include "shell/input.h"

#include <gtest/gtest.h>

#include <limits>

#include "persist/settings.h"
#include "platform/platform.h"
#include "program/app.h"

namespace {

// The fixture points the platform's hooks at functions that work on these variables, so buttons
// and time move only when a test sets them or the code under test sleeps. One readInput call
// stands for one frame, and presses are the difference between two such samples.
std::uint32_t rawHeld = 0;  // bit b: raw button b is down
std::uint32_t clockNow = 0;
std::uint32_t slept = 0;
int sleeps = 0;

int scriptedButton(int b) {
  return (rawHeld >> b) & 1u;
}
std::uint32_t fakeTicks() {
  return clockNow;
}
// Moves the fake clock on by the time slept, so pacing code that waits sees the frame end without
// any real delay.
void fakeSleep(std::uint32_t ms) {
  slept = ms;
  ++sleeps;
  clockNow += ms;
}
void noEvents() {}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform.rawButton = scriptedButton;
    platform.ticks = fakeTicks;
    platform.sleep = fakeSleep;
    platform.pumpEvents = noEvents;
    platform.frameEnded = nullptr;
    // Buttons left down by the previous test must not carry over into this one.
    rawHeld = 0;
    openInput();
  }
  void TearDown() override { closeInput(); }

  // Replaces the whole set of raw buttons, so a button missing from the mask counts as released.
  static void sample(std::uint32_t raw) {
    rawHeld = raw;
    readInput();
  }
};

// Lists the ids in rising order, so expected lists have to be sorted the same way.
std::vector<int> heldIds() {
  std::vector<int> ids;
  for (int i = 0; i < kButtonIds; ++i) {
    if (heldNow[i]) ids.push_back(i);
  }
  return ids;
}

}  // namespace

TEST_F(InputTest, RawButtonsFoldIntoIds) {
  // Raw buttons 0 to 7 go round the eight directions, and the odd ones are diagonals that hold two
  // straight ids: raw 7 gives 0 and 6. From 8 on, the id equals the raw number.
  const std::vector<std::vector<int>> expected = {
      {0},  {0, 2}, {2},  {2, 4}, {4},  {4, 6}, {6},  {0, 6}, {8},  {9},
      {10}, {11},   {12}, {13},   {14}, {15},   {16}, {17},   {18},
  };
  for (int b = 0; b < kRawButtons; ++b) {
    sample(0);
    sample(1u << b);
    EXPECT_EQ(heldIds(), expected[b]) << "raw button " << b;
  }
  // Everything at once still never reports a diagonal or the spare id.
  sample((1u << kRawButtons) - 1);
  for (int id : {1, 3, 5, 7, 19}) EXPECT_EQ(heldNow[id], 0) << id;
}

TEST_F(InputTest, APressLastsOneSample) {
  sample(1u << 13);
  EXPECT_EQ(isPressed(13), 1);
  EXPECT_EQ(decidePressed(), 1);
  EXPECT_EQ(isHeld(13), 1);
  for (int frame = 0; frame < 5; ++frame) {
    sample(1u << 13);
    EXPECT_EQ(isPressed(13), 0);
    EXPECT_EQ(isHeld(13), 1);
  }
  sample(0);
  EXPECT_EQ(isHeld(13), 0);
  sample(1u << 15);
  EXPECT_EQ(cancelPressed(), 1);
  EXPECT_EQ(decidePressed(), 0);
}

TEST_F(InputTest, DiagonalThenStraightIsNoNewPressOfTheSharedDirection) {
  sample(1u << 1);  // up-left: up and left pressed
  EXPECT_EQ(isPressed(0), 1);
  EXPECT_EQ(isPressed(2), 1);
  // Raw button 0 is newly down, yet id 0 was already held through the diagonal. Edges are
  // therefore taken on the folded ids, not on the raw buttons.
  sample(1u << 0);  // up alone: still held, not pressed again
  EXPECT_EQ(isPressed(0), 0);
  EXPECT_EQ(isHeld(2), 0);
}

TEST_F(InputTest, IdsOutsideTheTableAreNeverDown) {
  sample((1u << kRawButtons) - 1);
  // Covers both sides of the table, with 20 as the first id past its end.
  for (int id : {-1, 20, 1000, -2147483647}) {
    EXPECT_EQ(isHeld(id), 0);
    EXPECT_EQ(isPressed(id), 0);
  }
}

TEST_F(InputTest, QuitChordStopsTheScene) {
  SceneId = kSceneTitle;
  sample((1u << 8) | (1u << 10));
  EXPECT_EQ(systemKeys(), 1);
  EXPECT_EQ(SceneId, kSceneTitle);
  sample((1u << 8) | (1u << 10) | (1u << 11));
  EXPECT_EQ(systemKeys(), 0);
  EXPECT_EQ(SceneId, kSceneQuit);
}

struct VolumeCase {
  int start;
  std::uint32_t raw;
  int after;
};

TEST_F(InputTest, VolumeButtonsStepAndClamp) {
  // A step is 10, and up is applied before down: with both pressed, 125 rises to 135, is cut to
  // 128 and then drops to 118. The extreme values check that a step does not overflow before it is
  // clamped.
  const VolumeCase cases[] = {
      {125, 1u << 16, 128},
      {128, 1u << 16, 128},
      {5, 1u << 17, 0},
      {0, 1u << 17, 0},
      {125, (1u << 16) | (1u << 17), 118},
      {200, 1u << 17, 190},  // a damaged value is clamped only on the side it moves toward
      {2147483647, 1u << 16, 128},
      {-2147483647 - 1, 1u << 17, 0},
  };
  for (const VolumeCase& c : cases) {
    // Releases everything so that the row's button is a new press. Without it, the row starting at
    // 200 would not step, as button 17 is still down from the row before.
    sample(0);
    masterVolume = c.start;
    sample(c.raw);
    systemKeys();
    EXPECT_EQ(masterVolume, c.after) << "from " << c.start;
  }
}

TEST_F(InputTest, VolumeStepsOncePerPress) {
  masterVolume = 50;
  sample(1u << 16);
  systemKeys();
  sample(1u << 16);
  systemKeys();
  EXPECT_EQ(masterVolume, 60);
}

// Frames carry into seconds, minutes and hours, which stop at 999. A damaged settings file may
// hold any count at all: each word carries over instead of overflowing.
TEST_F(InputTest, PlayTimeCarriesAndNeverOverflows) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::int32_t before[4];  // frames, seconds, minutes, hours
    std::int32_t after[4];
    int frames = 1;
  };
  // A word at or past its limit returns to zero and carries just one, however large it was: kMax
  // frames become one second. Negative words simply count up, so -40 hours become -39.
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 1, 0, 0}, 60},
      {{59, 59, 59, 999}, {0, 0, 0, 999}},
      {{59, 59, 59, 5}, {0, 0, 0, 6}},
      {{kMax, 0, 0, 0}, {0, 1, 0, 0}},
      {{kMax, kMax, kMax, kMax}, {0, 0, 0, 999}},
      {{59, 59, 59, kMax}, {0, 0, 0, 999}},
      {{59, 59, kMax, 7}, {0, 0, 0, 8}},
      {{59, 59, 59, 997}, {0, 0, 0, 998}},
      {{59, 59, 59, -40}, {0, 0, 0, -39}},
      {{kMin, 3, 3, 3}, {kMin + 1, 3, 3, 3}},
      {{60, 60, 60, 1000}, {0, 0, 0, 999}},
  };
  // Clock and mark start out equal and the fake sleep moves the clock, so the many paceFrame calls
  // take no real time.
  clockNow = 0;
  frameMark = 0;
  for (const Case& c : cases) {
    playFrames = c.before[0];
    playSeconds = c.before[1];
    playMinutes = c.before[2];
    playHours = c.before[3];
    for (int f = 0; f < c.frames; ++f) paceFrame();
    EXPECT_EQ((std::vector<std::int32_t>{playFrames, playSeconds, playMinutes, playHours}),
              (std::vector<std::int32_t>(c.after, c.after + 4)))
        << c.before[0] << " " << c.before[1] << " " << c.before[2] << " " << c.before[3] << ", "
        << c.frames << " frames";
  }
}

struct PaceCase {
  std::uint32_t mark;
  std::uint32_t now;
  int sleepMs;  // -1: no sleep
};

TEST_F(InputTest, PacingWaitsOutTheFrame) {
  // A frame lasts 16 ms: 5 ms after the mark, 11 remain. In the wrapping row the unsigned
  // difference from 0xFFFFFFF8 to 3 is 11, which leaves 5.
  const PaceCase cases[] = {
      {1000, 1005, 11}, {1000, 1000, 16}, {1000, 1015, 1},
      {1000, 1016, -1}, {1000, 1100, -1}, {0xFFFFFFF8u, 3, 5},  // the tick counter wrapping
  };
  for (const PaceCase& c : cases) {
    frameMark = c.mark;
    clockNow = c.now;
    sleeps = 0;
    slept = 0;
    paceFrame();
    if (c.sleepMs < 0) {
      EXPECT_EQ(sleeps, 0) << "now " << c.now;
      // A late frame restarts the mark at the present time, so the following frames do not run
      // short to catch up.
      EXPECT_EQ(frameMark, c.now);
    } else {
      EXPECT_EQ(sleeps, 1);
      EXPECT_EQ(static_cast<int>(slept), c.sleepMs) << "now " << c.now;
      EXPECT_EQ(frameMark, c.now + c.sleepMs);
    }
  }
}

TEST_F(InputTest, RecordedButtonsStandInForThePlayersButNotForTheSystemKeys) {
  std::int32_t recorded[kButtonIds] = {};
  recorded[kButtonRight] = 1;
  recorded[kButtonVolUp] = 1;
  recorded[kButtonNone] = 1;  // a replay keeps other data in id 19's words
  masterVolume = 50;
  SceneId = kSceneStage;
  useRecordedButtons(recorded);
  EXPECT_EQ(recordedButtonsInUse(), 1);
  sample(1u << kButtonB);  // the watching player holds B throughout
  EXPECT_EQ(isPressed(kButtonRight), 1);
  EXPECT_EQ(isHeld(kButtonB), 0);
  EXPECT_EQ(isHeld(kButtonNone), 0);
  EXPECT_EQ(systemKeys(), 1);
  EXPECT_EQ(masterVolume, 50) << "the recorded volume press is not obeyed";
  // The recorded array has not changed, so its RIGHT is now held rather than pressed, while the
  // player's own volume button still makes a fresh edge.
  sample((1u << kButtonB) | (1u << kButtonVolDown));
  EXPECT_EQ(isPressed(kButtonRight), 0);
  EXPECT_EQ(systemKeys(), 1);
  EXPECT_EQ(masterVolume, 40) << "the player's is";

  // The player's buttons are followed even while a recording stands in for them, which is how B
  // counts as held but not pressed afterwards.
  useRecordedButtons(nullptr);
  EXPECT_EQ(recordedButtonsInUse(), 0);
  sample(1u << kButtonB);
  EXPECT_EQ(isHeld(kButtonB), 1);
  EXPECT_EQ(isPressed(kButtonB), 0) << "held all along: no new press when the player's return";
  EXPECT_EQ(isHeld(kButtonRight), 0);

  useRecordedButtons(recorded);
  // The recording holds no chord, so the stop can come only from the player's buttons.
  sample((1u << kButtonStart) | (1u << kButtonL) | (1u << kButtonR));
  EXPECT_EQ(systemKeys(), 0);
  EXPECT_EQ(SceneId, kSceneQuit);
}

TEST_F(InputTest, WatchingARecordingAddsNoPlayTime) {
  playFrames = playSeconds = playMinutes = playHours = 0;
  // No button is down in this recording: having one in use is enough to stop the count.
  const std::int32_t recorded[kButtonIds] = {};
  useRecordedButtons(recorded);
  for (int i = 0; i < 100; ++i) paceFrame();
  EXPECT_EQ(playFrames, 0);
  EXPECT_EQ(playSeconds, 0);
  useRecordedButtons(nullptr);
  paceFrame();
  EXPECT_EQ(playFrames, 1);
}
