// The stage scene run in-process: its start, the symbol game, time-up, the result screen,
// leaving it and what it leaves behind.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstring>

#include "persist/records.h"
#include "persist/settings.h"
#include "program/app.h"
#include "shell/input.h"
#include "shell/sound.h"
#include "shell/video.h"
#include "stage/display/sprites.h"
#include "stage/game_random.h"
#include "stage/stage_record.h"
#include "support/stage_harness.h"

namespace {

constexpr long kFirstGameFrame = 3;
constexpr long kTimeUpFrame = 1802;  // the 1800th game frame
// Result frame n (StateCounter n) is frame kTimeUpFrame + n.
constexpr long resultFrame(int n) {
  return kTimeUpFrame + n;
}

constexpr unsigned kCall = rawBit(kButtonRight);  // default buttonMap slot 3
constexpr unsigned kAnswer4 = rawBit(kButtonX);   // slot 4: kind 2, scores on symbol 2
constexpr unsigned kAnswer5 = rawBit(kButtonB);   // slot 5: kind 1, scores on symbol 0
constexpr unsigned kAnswer6 = rawBit(kButtonY);   // slot 6: kind 0, scores on symbol 1
constexpr unsigned kDecide = rawBit(kButtonB);
constexpr unsigned kQuitChord = rawBit(kButtonStart) | rawBit(kButtonL) | rawBit(kButtonR);

int channelOwning(int effect) {
  for (int c = 0; c < kMixChannels; ++c) {
    if (ChannelOwner[c] == effect) return c;
  }
  return -1;
}

// Holds `raw` for exactly frame `frame`, so it is newly pressed in the next frame's game step.
void tap(StageRun& run, long frame, unsigned raw) {
  run.hold(frame, raw);
  run.hold(frame + 1, 0);
}

class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeStageFixture(dir);
    ASSERT_TRUE(run.startUp());
  }
  const StageSnapshot& at(long frame) const {
    return run.trace.at(static_cast<std::size_t>(frame - 1));
  }

  GameDir dir;
  StageRun run;  // after dir: its shut-down stores the settings while the directory exists
};

TEST_F(StageTest, TwoStartFramesThenExactly1800GameFramesWithoutPressesScoreZero) {
  run.frameLimit = resultFrame(3);
  int musicBefore = -1;
  int musicAfter = -1;
  int timeUpChannelBefore = 0;
  int timeUpChannelAfter = -1;
  run.onFrame = [&](long f) {
    if (f == kTimeUpFrame - 1) {
      musicBefore = Mix_PlayingMusic();
      timeUpChannelBefore = channelOwning(kSeTimeUp);
    }
    if (f == kTimeUpFrame) {
      musicAfter = Mix_PlayingMusic();
      timeUpChannelAfter = channelOwning(kSeTimeUp);
    }
  };
  run.runStage();

  EXPECT_EQ(at(1).playState, kPlayStart);
  EXPECT_EQ(at(1).stateCounter, 1);
  EXPECT_EQ(at(1).timeLeft, 1800);
  EXPECT_EQ(at(2).playState, kPlayGame);  // switched at the end of the second start step
  EXPECT_EQ(at(2).stateCounter, 0);
  EXPECT_EQ(at(2).timeLeft, 1800);
  for (long f = kFirstGameFrame; f < kTimeUpFrame; ++f) {
    ASSERT_EQ(at(f).playState, kPlayGame) << "frame " << f;
    ASSERT_EQ(at(f).timeLeft, 1800 - (f - kFirstGameFrame + 1)) << "frame " << f;
  }
  EXPECT_EQ(at(kTimeUpFrame).playState, kPlayResult);
  EXPECT_EQ(at(kTimeUpFrame).timeLeft, 0);
  EXPECT_EQ(at(kTimeUpFrame).stateCounter, 0);
  EXPECT_EQ(at(resultFrame(1)).stateCounter, 1);
  EXPECT_EQ(at(resultFrame(3)).timeLeft, 0);
  EXPECT_EQ(at(resultFrame(3)).score, 0);
  EXPECT_EQ(musicBefore, 1);
  EXPECT_EQ(musicAfter, 0);
  EXPECT_EQ(timeUpChannelBefore, -1);
  EXPECT_GE(timeUpChannelAfter, 0);
}

TEST_F(StageTest, StartClearsWords70And71PlaysMusicAndLoadsFivePictures) {
  ASSERT_EQ(SettingsBlock[70], 1);
  ASSERT_EQ(SettingsBlock[71], 1);
  run.frameLimit = 5;
  run.onFrame = [&](long f) {
    if (f != 1) return;
    EXPECT_EQ(SettingsBlock[70], 0);
    EXPECT_EQ(SettingsBlock[71], 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    for (int s = 0; s < kSurfaceSlots; ++s) {
      const bool loaded = s == 1 || s == 2 || s == 3 || s == 18 || s == 127;
      EXPECT_EQ(SurfaceTable[s] != nullptr, loaded) << "slot " << s;
    }
    for (int s : {1, 2, 3, 18}) EXPECT_NE(SurfaceTable[s]->flags & SDL_SRCCOLORKEY, 0u) << s;
    EXPECT_EQ(SurfaceTable[127]->flags & SDL_SRCCOLORKEY, 0u);
  };
  run.runStage();
  for (int s = 0; s < kSurfaceSlots; ++s) EXPECT_EQ(SurfaceTable[s], nullptr) << "slot " << s;
  EXPECT_EQ(Mix_PlayingMusic(), 1) << "the stage leaves its music playing";
}

// Four numbers a decoration: x from the first (modulo 50, less 30), y from the second (modulo
// 220, less 60), the picture from the third (modulo 24, tenths), the timer from the fourth
// (modulo 30, plus 30). From seed 1 the sequence starts 1804289383, 846930886, 1681692777,
// 1714636915, then 1957747793, 424238335, 719885386, 1649760492.
TEST_F(StageTest, FortyDecorationsArePlacedFromTheRandomSequenceInOrder) {
  const std::vector<int> r = referenceRand(200);
  run.frameLimit = 1;
  run.onFrame = [&](long) {
    struct Placed {
      int x, y, frame, timer;
    };
    const Placed first[2] = {{3, 126, 0, 55}, {13, -45, 1, 42}};
    for (int i = 0; i < 2; ++i) {
      const Decoration& d = Decorations[i];
      EXPECT_EQ((std::vector<int>{d.x, d.y, d.frame, d.shakeTimer + 1}),
                (std::vector<int>{first[i].x, first[i].y, first[i].frame, first[i].timer}))
          << i;  // one frame has run
    }
    // The rest follow in the same order.
    for (int i = 0; i < kDecorations; ++i) {
      const Decoration& d = Decorations[i];
      EXPECT_EQ(d.inUse, 1);
      EXPECT_EQ(d.x, r[4 * i] % 50 - 30) << i;
      EXPECT_EQ(d.y, r[4 * i + 1] % 220 - 60) << i;
      EXPECT_EQ(d.frame, (r[4 * i + 2] % 24) / 10) << i;
      EXPECT_EQ(d.shakeTimer, r[4 * i + 3] % 30 + 30 - 1) << i;  // one frame has run
    }
  };
  run.runStage();
  // 160 numbers at the start and none in the first frame: no timer starts at 4 or less.
  EXPECT_EQ(at(1).randDrawn, 160u);
}

// The decorations take the first 160 numbers and none shake so early; the 161st from seed 1 is
// 1231192379, 11 modulo 24: symbol 1.
TEST_F(StageTest, CallTakesTheNextRandomNumberBeforeTheFramesDecorations) {
  tap(run, kFirstGameFrame, kCall);
  run.frameLimit = kFirstGameFrame + 1;
  run.runStage();
  EXPECT_EQ(at(kFirstGameFrame).randDrawn, 160u);
  EXPECT_EQ(at(kFirstGameFrame).symbolShown, 0);
  EXPECT_EQ(at(kFirstGameFrame + 1).symbolShown, 1);
  EXPECT_EQ(at(kFirstGameFrame + 1).randDrawn, 161u);
  EXPECT_EQ(at(kFirstGameFrame + 1).symbol, 1);
}

struct StartPressCase {
  const char* name;
  long heldFrom;  // the call button held from this frame on
  long calledIn;  // the frame whose game step takes it (0: never)
};

void PrintTo(const StartPressCase& c, std::ostream* os) {
  *os << c.name;
}

class StartPressTest : public StageTest, public ::testing::WithParamInterface<StartPressCase> {};

TEST_P(StartPressTest, PressDuringTheStartFramesIsNotNewInTheGame) {
  const StartPressCase& c = GetParam();
  run.hold(c.heldFrom, kCall);
  run.frameLimit = 8;
  run.runStage();
  for (long f = 1; f <= 8; ++f) {
    EXPECT_EQ(at(f).symbolShown, c.calledIn != 0 && f >= c.calledIn ? 1 : 0) << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Start, StartPressTest,
                         ::testing::Values(StartPressCase{"FirstStartFrame", 1, 0},
                                           StartPressCase{"SecondStartFrame", 2, 0},
                                           StartPressCase{"FirstGameFrame", 3, 4}),
                         [](const ::testing::TestParamInfo<StartPressCase>& info) {
                           return info.param.name;
                         });

TEST_F(StageTest, CardSlidesInOverTenFramesAndAnotherCallWhileShownDoesNothing) {
  tap(run, kFirstGameFrame, kCall);
  tap(run, kFirstGameFrame + 4, kCall);
  run.frameLimit = 20;
  run.runStage();
  const long called = kFirstGameFrame + 1;
  const int symbolOnShow = at(called).symbol;
  for (long f = called; f <= 20; ++f) {
    const int expected = f - called < 9 ? 9 - static_cast<int>(f - called) : 0;
    EXPECT_EQ(at(f).slideIn, expected) << "frame " << f;
    EXPECT_EQ(at(f).symbolShown, 1);
    EXPECT_EQ(at(f).symbol, symbolOnShow);
  }
}

TEST_F(StageTest, AnswersWithoutACardThrowNothingAndScoreNothing) {
  run.hold(kFirstGameFrame, kAnswer4 | kAnswer5 | kAnswer6);
  run.hold(kFirstGameFrame + 2, 0);
  run.hold(kFirstGameFrame + 4, kAnswer5);
  run.frameLimit = 15;
  run.runStage();
  for (long f = 1; f <= 15; ++f) {
    EXPECT_EQ(at(f).flying, 0) << f;
    EXPECT_EQ(at(f).score, 0) << f;
  }
}

TEST_F(StageTest, CallAndAnswerInOneFrameThrowTheSymbolJustPicked) {
  tap(run, kFirstGameFrame, kCall | kAnswer5);
  int thrownPicture = -1;
  run.onFrame = [&](long f) {
    if (f == kFirstGameFrame + 1) thrownPicture = FlyingSymbols[0].frame;
  };
  run.frameLimit = kFirstGameFrame + 1;
  run.runStage();
  const StageSnapshot& s = at(kFirstGameFrame + 1);
  EXPECT_EQ(s.symbolShown, 0);
  EXPECT_EQ(s.flying, 1);
  EXPECT_EQ(thrownPicture, s.symbol);
  EXPECT_EQ(s.score, s.symbol == 0 ? 1 : 0);
}

TEST_F(StageTest, CallAndAnswersGoThroughTheButtonMap) {
  buttonMap[kSlotRight] = kButtonUp;
  buttonMap[kSlotB] = kButtonA;
  tap(run, kFirstGameFrame, kCall);                  // no longer the call button
  tap(run, kFirstGameFrame + 2, rawBit(kButtonUp));  // the call now
  tap(run, kFirstGameFrame + 4, kAnswer5);           // no longer an answer
  tap(run, kFirstGameFrame + 6, rawBit(kButtonA));   // slot 5's answer now
  run.frameLimit = kFirstGameFrame + 7;
  run.runStage();
  EXPECT_EQ(at(kFirstGameFrame + 1).symbolShown, 0);
  EXPECT_EQ(at(kFirstGameFrame + 3).symbolShown, 1);
  EXPECT_EQ(at(kFirstGameFrame + 5).symbolShown, 1);
  EXPECT_EQ(at(kFirstGameFrame + 5).flying, 0);
  EXPECT_EQ(at(kFirstGameFrame + 7).symbolShown, 0);
  EXPECT_EQ(at(kFirstGameFrame + 7).flying, 1);
}

// One answer to a card whose symbol the test chooses.
struct AnswerCase {
  const char* name;
  unsigned buttons;  // newly pressed in the same frame
  int symbol;        // the symbol on the card
  int kind;          // the direction of the one symbol thrown
  int score;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class AnswerTest : public StageTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, OneAnswerCountsAndThrowsTheCardsSymbolInItsDirection) {
  const AnswerCase& c = GetParam();
  const long called = kFirstGameFrame + 1;
  const long answered = called + 3;
  tap(run, kFirstGameFrame, kCall);
  tap(run, answered - 1, c.buttons);
  FlyingSymbol thrown{};
  run.onFrame = [&](long f) {
    if (f == called) symbol = c.symbol;  // as if the sequence had dealt it
    if (f == answered) thrown = FlyingSymbols[0];
  };
  run.frameLimit = answered;
  run.runStage();
  EXPECT_EQ(at(answered).symbolShown, 0);
  EXPECT_EQ(at(answered).score, c.score);
  EXPECT_EQ(at(answered).flying, 1);
  EXPECT_EQ(thrown.frame, c.symbol);
  EXPECT_EQ(thrown.vx, kThrowSpeed[c.kind].vx);
  EXPECT_EQ(thrown.vy, kThrowSpeed[c.kind].vy);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTest,
    ::testing::Values(AnswerCase{"Slot4OnSymbol2", kAnswer4, 2, 2, 1},
                      AnswerCase{"Slot4OnSymbol0", kAnswer4, 0, 2, 0},
                      AnswerCase{"Slot5OnSymbol0", kAnswer5, 0, 1, 1},
                      AnswerCase{"Slot5OnSymbol1", kAnswer5, 1, 1, 0},
                      AnswerCase{"Slot6OnSymbol1", kAnswer6, 1, 0, 1},
                      AnswerCase{"Slot6OnSymbol2", kAnswer6, 2, 0, 0},
                      // Several at once: only the first in slot order 4, 5, 6 counts.
                      AnswerCase{"Slots4And5", kAnswer4 | kAnswer5, 2, 2, 1},
                      AnswerCase{"Slots5And6", kAnswer5 | kAnswer6, 0, 1, 1},
                      AnswerCase{"Slots5And6OnSymbol1", kAnswer5 | kAnswer6, 1, 1, 0},
                      AnswerCase{"AllThree", kAnswer4 | kAnswer5 | kAnswer6, 1, 2, 0}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST_F(StageTest, CardAndThrownSymbolsCarryOnIntoTheResult) {
  tap(run, 1788, kCall);     // called in 1789
  tap(run, 1794, kAnswer5);  // thrown in 1795, drawn in 1795-1804
  tap(run, 1798, kCall);     // called in 1799: slideIn 9, 8, 7 and 6 at time-up
  IndexedImage screens[2];
  run.onFrame = [&](long f) {
    if (f == resultFrame(1) || f == resultFrame(2)) screens[f - resultFrame(1)] = captureScreen();
  };
  run.frameLimit = resultFrame(8);
  run.runStage();
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(at(resultFrame(n)).symbolShown, 1);
    EXPECT_EQ(at(resultFrame(n)).slideIn, 6);
  }
  EXPECT_EQ(at(resultFrame(1)).flying, 1);
  EXPECT_EQ(at(resultFrame(2)).flying, 0) << "freed after its tenth drawing";
  const std::uint8_t card = stagefx::kSymbol[at(resultFrame(1)).symbol];
  for (int k = 0; k < 2; ++k) {
    const IndexedImage& s = screens[k];
    // The card at x 100 - 36 = 64 (its left part may lie under decorations).
    for (int x = 84; x < 128; ++x) EXPECT_EQ(s.at(x, 60), card) << x;
    // The thrown symbol on its ninth and tenth drawing, past the card.
    int thrownAt = -1;
    for (int x = 128; x < kScreenWidth && thrownAt < 0; ++x) {
      for (std::uint8_t c : stagefx::kSymbol) {
        if (s.at(x, 60) == c) thrownAt = x;
      }
    }
    EXPECT_EQ(thrownAt, 196 + 12 * k);
  }
}

TEST_F(StageTest, ResultScreenShowsTheScoreInEightDigitsStartingSixGlyphsRight) {
  IndexedImage screen;
  run.onFrame = [&](long f) {
    if (f == kTimeUpFrame) score = 1234;  // drawn from the next frame on
    if (f == resultFrame(1)) screen = captureScreen();
  };
  run.frameLimit = resultFrame(1);
  run.runStage();
  const char* digits = "00001234";
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(screen.at(190 + 10 * j + 5, 74), stagefx::kDigit0 + (digits[j] - '0')) << j;
  }
  EXPECT_EQ(screen.at(185, 74), stagefx::kCharacter);  // nothing left of the shifted row
  EXPECT_EQ(screen.at(50, 10), stagefx::kResult);
}

struct DecideCase {
  const char* name;
  long pressFrom;     // decide held from this frame
  long releaseAt;     // released at this frame (0: kept held)
  long pressAgainAt;  // held again from this frame (0: never)
  long takenIn;       // the frame whose result step takes it (0: never)
};

void PrintTo(const DecideCase& c, std::ostream* os) {
  *os << c.name;
}

class DecideTest : public StageTest, public ::testing::WithParamInterface<DecideCase> {};

TEST_P(DecideTest, DecideCountsOnlyAfterSixtyResultFrames) {
  const DecideCase& c = GetParam();
  run.hold(c.pressFrom, kDecide);
  if (c.releaseAt != 0) run.hold(c.releaseAt, 0);
  if (c.pressAgainAt != 0) run.hold(c.pressAgainAt, kDecide);
  const long limit = resultFrame(80);
  run.frameLimit = limit;
  IndexedImage leaveScreen;
  run.onFrame = [&](long f) {
    if (c.takenIn != 0 && f == c.takenIn + 1) leaveScreen = captureScreen();
  };
  const long frames = run.runStage();
  if (c.takenIn == 0) {
    EXPECT_EQ(frames, limit);
    EXPECT_EQ(at(limit).playState, kPlayResult);
    return;
  }
  EXPECT_EQ(at(c.takenIn - 1).playState, kPlayResult);
  EXPECT_EQ(at(c.takenIn).playState, kPlayLeave);
  EXPECT_EQ(at(c.takenIn).stateCounter, static_cast<int>(c.takenIn - kTimeUpFrame));
  EXPECT_EQ(at(c.takenIn).sceneId, kSceneTitle);
  EXPECT_EQ(frames, c.takenIn + 1) << "the leave frame is the last";
  EXPECT_EQ(SceneId, kSceneTitle);
  // The leave frame shows the cleared screen only.
  ASSERT_EQ(leaveScreen.w, kScreenWidth);
  EXPECT_EQ(countColour(leaveScreen, leaveScreen.at(0, 0)), kScreenWidth * kScreenHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Result, DecideTest,
    ::testing::Values(
        // Seen by the result step of frame 60: ignored, and still held it is no new press.
        DecideCase{"InSixtiethFrameIgnored", resultFrame(59), 0, 0, 0},
        DecideCase{"InSixtyFirstFrameTaken", resultFrame(60), 0, 0, resultFrame(61)},
        DecideCase{"HeldSinceTheGameIgnored", 1700, 0, 0, 0},
        DecideCase{"PressedAgainLaterTaken", resultFrame(59), resultFrame(61), resultFrame(70),
                   resultFrame(71)}),
    [](const ::testing::TestParamInfo<DecideCase>& info) { return info.param.name; });

TEST_F(StageTest, LeavingThroughTheResultStoresTheSavesWithTheCardWordsCleared) {
  tap(run, 100, kCall);  // a card left on show: the leave step clears its words
  run.hold(resultFrame(60), kDecide);
  EXPECT_EQ(run.runStage(), resultFrame(62));
  const int lastSymbol = at(resultFrame(61)).symbol;
  ASSERT_EQ(at(resultFrame(61)).symbolShown, 1);

  const std::vector<std::int32_t> work = dir.readWords("save/work.sav");
  ASSERT_EQ(work.size(), 1024u);
  for (int w = 0; w < 1024; ++w) EXPECT_EQ(work[w], w == 4 ? lastSymbol : 0) << "word " << w;
  const std::vector<std::uint8_t> items = dir.readBytes("save/item_wk.sav");
  EXPECT_EQ(items, std::vector<std::uint8_t>(4096, 0));
  const std::vector<std::int32_t> config = dir.readWords("save/config");
  ASSERT_EQ(config.size(), 1024u);
  EXPECT_EQ(std::memcmp(config.data(), SettingsBlock, kBlockBytes), 0);
  EXPECT_EQ(config[70], 0);
  EXPECT_EQ(config[71], 0);
  EXPECT_EQ(config[308], 0) << "score 0 beats the default record 99";
}

TEST_F(StageTest, QuitChordMidGameEndsTheStageAndSavesItsLastValues) {
  tap(run, 44, kCall);  // called in 45; slideIn 9 ... 4 by frame 50
  run.hold(50, kQuitChord);
  EXPECT_EQ(run.runStage(), 50);
  EXPECT_EQ(SceneId, kSceneQuit);
  const StageSnapshot& last = at(50);
  ASSERT_EQ(last.symbolShown, 1);
  ASSERT_EQ(last.slideIn, 4);
  ASSERT_EQ(last.timeLeft, 1800 - 48);

  const std::vector<std::int32_t> work = dir.readWords("save/work.sav");
  ASSERT_EQ(work.size(), 1024u);
  const std::int32_t expected[6] = {1, 4, 0, 0, last.symbol, 1752};
  for (int w = 0; w < 1024; ++w) EXPECT_EQ(work[w], w < 6 ? expected[w] : 0) << "word " << w;
  EXPECT_EQ(dir.readBytes("save/item_wk.sav"), std::vector<std::uint8_t>(4096, 0));
  EXPECT_EQ(dir.readBytes("save/config").size(), 4096u);
  for (int s = 0; s < kSurfaceSlots; ++s) EXPECT_EQ(SurfaceTable[s], nullptr) << "slot " << s;
  EXPECT_EQ(Mix_PlayingMusic(), 1);
}

struct RecordCase {
  const char* name;
  int stored;
  int expectedRecord;
  bool replayWritten;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.name;
}

class RecordTest : public StageTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, ConfirmedResultOfScoreZeroAgainstTheStoredRecord) {
  const RecordCase& c = GetParam();
  scoreRecord[8] = c.stored;
  run.hold(resultFrame(60), kDecide);
  run.runStage();
  EXPECT_EQ(scoreRecord[8], c.expectedRecord);
  EXPECT_EQ(dir.readWords("save/config").at(308), c.expectedRecord);
  EXPECT_EQ(dir.exists("replay/0/replay_data_j0.dat"), c.replayWritten);
  if (c.replayWritten) {
    EXPECT_EQ(dir.readBytes("replay/0/replay_data_j0.dat"), std::vector<std::uint8_t>(144000, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Records, RecordTest,
                         ::testing::Values(RecordCase{"Lower", 99, 0, true},
                                           RecordCase{"Equal", 0, 0, false},
                                           RecordCase{"Higher", -1, -1, false}),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                           return info.param.name;
                         });

TEST_F(StageTest, SecondStageKeepsNothingOfTheFirst) {
  tap(run, 10, kCall);
  tap(run, 14, kAnswer5);
  run.hold(17, kQuitChord);  // a symbol still in flight, another card wanted
  run.runStage();
  ASSERT_EQ(at(17).flying, 1);
  // Leftovers a stage could leave in the records nothing else in this game writes.
  ItemTable[7] = 9;
  StageWorkRecord[3] = 4;
  StageWorkRecord[100] = 5;
  ReplayBuffer[kReplayWords - 1] = 1;
  PathBuffer[0] = 'x';
  WorkBlock[9] = 3;
  FlyingSymbols[kFlyingSymbols - 1].inUse = 1;
  WorldNumber = 2;

  run.clearInput();
  run.frameLimit = 1;
  // The new stage records from where the random sequence now stands.
  const std::uint64_t position = gameRandDrawn;
  ASSERT_GT(position, 0u);
  run.onFrame = [&](long) {
    for (int w = 0; w < kPlayerWords; ++w) EXPECT_EQ(PlayerRecord[w], w == 8 ? 1800 : 0) << w;
    for (int w = 0; w < kItemWords; ++w) EXPECT_EQ(ItemTable[w], 0) << w;
    for (int w = 0; w < kStageWorkWords; ++w) EXPECT_EQ(StageWorkRecord[w], 0) << w;
    for (int w = 0; w < kReplayWords; ++w) {
      ASSERT_EQ(ReplayBuffer[w], w == 19 ? static_cast<std::int32_t>(position) : 0) << w;
    }
    for (int b = 0; b < kPathBufferBytes; ++b) ASSERT_EQ(PathBuffer[b], 0) << b;
    for (int w = 0; w < kBlockWords; ++w) ASSERT_EQ(WorkBlock[w], 0) << w;
    for (const FlyingSymbol& s : FlyingSymbols) {
      EXPECT_EQ(s.inUse | s.x | s.y | s.vx | s.vy | s.age | s.frame, 0);
    }
    for (const Decoration& d : Decorations) EXPECT_EQ(d.inUse, 1);
    EXPECT_EQ(WorldNumber, 0);
    EXPECT_EQ(PlayState, kPlayStart);
    EXPECT_EQ(StateCounter, 1);
  };
  run.runStage();
}

class DebugOverlayTest : public StageTest {
 protected:
  void SetUp() override {
    dir.writeText("debug.txt", "DebugDisp=1\n");
    StageTest::SetUp();
  }
};

void expectNumberAt(const IndexedImage& screen, int y, const char* digits) {
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(screen.at(10 + 10 * j + 5, y + 4), stagefx::kDigit0 + (digits[j] - '0'))
        << "row " << y << " digit " << j;
  }
}

TEST_F(DebugOverlayTest, SevenRowsOfNumbersInEveryPlayingState) {
  tap(run, kFirstGameFrame, kCall);
  IndexedImage start;
  IndexedImage game;
  IndexedImage result;
  run.onFrame = [&](long f) {
    if (f == 1) start = captureScreen();
    if (f == kFirstGameFrame + 1) {
      score = 37;  // drawn from the next frame on
      game = captureScreen();
    }
    if (f == resultFrame(1)) result = captureScreen();
  };
  run.frameLimit = resultFrame(1);
  run.runStage();
  ASSERT_EQ(debugDisp, 1);
  const int called = at(kFirstGameFrame + 1).symbol;
  const char symbolDigits[9] = {'0', '0', '0', '0', '0', '0', '0', static_cast<char>('0' + called),
                                0};

  expectNumberAt(start, 10, "00000000");
  expectNumberAt(start, 40, "00000000");
  expectNumberAt(start, 60, "00032768");
  expectNumberAt(game, 10, "00000001");
  expectNumberAt(game, 20, "00000009");
  expectNumberAt(game, 30, "00000000");
  expectNumberAt(game, 40, symbolDigits);
  expectNumberAt(game, 50, "00000000");
  expectNumberAt(game, 60, "00032768");
  expectNumberAt(game, 70, "00032768");
  expectNumberAt(result, 20, "00000000");
  expectNumberAt(result, 30, "00000037");
  expectNumberAt(result, 70, "00032768");
}

TEST_F(StageTest, NoDebugNumbersWithoutDebugFile) {
  tap(run, kFirstGameFrame, kCall);
  int digitPixels = -1;
  run.onFrame = [&](long f) {
    if (f != kFirstGameFrame + 1) return;
    const IndexedImage screen = captureScreen();
    digitPixels = 0;
    for (int d = 0; d < 10; ++d) digitPixels += countColour(screen, stagefx::kDigit0 + d);
  };
  run.frameLimit = kFirstGameFrame + 1;
  run.runStage();
  EXPECT_EQ(digitPixels, 0);
}

}  // namespace
