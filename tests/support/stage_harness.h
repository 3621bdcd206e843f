// The stage run in-process on virtual time with scripted buttons, so that tests can watch the
// game's records and the screen's pixels frame by frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "support/game_dir.h"

// Palette indices of the stage fixture's pictures: each drawn thing has its own colour.
namespace stagefx {
constexpr std::uint8_t kSymbol[3] = {10, 20, 30};  // the 64x64 cells of symbols 0, 1, 2
constexpr std::uint8_t kMarker = 40;               // the 32x32 time marker
constexpr std::uint8_t kCharacter = 50;            // the 128x192 character picture
constexpr std::uint8_t kTrack = 60;                // rows 230-239 of the frame picture
constexpr std::uint8_t kResult = 70;               // the 100x20 result picture
constexpr std::uint8_t kDigit0 = 200;              // digit glyph d is 200 + d, 10x8 each
constexpr int kTrackTop = 230;
}  // namespace stagefx

// A thrown symbol's speed in 16.16 pixels per frame, by kind: 12 pixels a frame, 60 degrees
// from straight down (falling, kind 0), level (kind 1), 120 degrees (rising, kind 2). The game's
// sine table has sin 60 = 56772 / 65536 and cos 60 = 32738 / 65536.
struct ThrowSpeed {
  int vx;
  int vy;
};
constexpr ThrowSpeed kThrowSpeed[3] = {{681264, 392856}, {786432, 0}, {681264, -392856}};

// The stage's five pictures, all nine effects and the stage's music ("sound/bgm/02.ogg").
void writeStageFixture(const GameDir& dir);

// One bit per raw device button (0-18).
constexpr unsigned rawBit(int button) {
  return 1u << button;
}

// The records a test usually wants after each frame.
struct StageSnapshot {
  int playState;
  int stateCounter;
  int symbolShown;
  int slideIn;
  int score;
  int symbol;
  int timeLeft;
  int flying;
  std::uint64_t randDrawn;
  int sceneId;
};

class StageRun {
 public:
  // Installs the scripted platform (virtual clock, buttons, frame hooks).
  StageRun();
  // Shuts the program down as it would end (settings stored, sound and SDL closed).
  ~StageRun();
  StageRun(const StageRun&) = delete;
  StageRun& operator=(const StageRun&) = delete;

  // Start-up as the program does it in the current directory: screen and palette from
  // "image/color.bmp", services, settings, sounds. Returns false without a screen.
  bool startUp();

  // From frame `frame` of the next stage on, these raw buttons are held (until the next change).
  void hold(long frame, unsigned raw);
  void clearInput() { input_.clear(); }

  // Runs the stage scene (SceneId 2) once, from frame 1; returns the number of frames run.
  long runStage();

  // After each presented frame, with its number (the records and the screen as presented).
  std::function<void(long frame)> onFrame;
  // Ends the scene after this frame, as the quit chord would (SceneId 0). 0: no limit.
  long frameLimit = 0;
  // One snapshot per frame of the last stage, taken when the frame was presented.
  std::vector<StageSnapshot> trace;

  long frame() const { return frame_; }
  unsigned heldAt(long frame) const;

 private:
  struct Change {
    long frame;
    unsigned raw;
  };
  std::vector<Change> input_;
  long frame_ = 1;
  bool started_ = false;

  static StageRun* active_;
  static std::uint32_t now_;
  static std::uint32_t ticks();
  static void sleep(std::uint32_t ms);
  static void pump();
  static int rawButton(int b);
  static void presented();
  static int ended();
  static void stay();
};

// The first `count` values of the C library's rand() from seed 1 (it reseeds the library).
std::vector<int> referenceRand(int count);

// The leftmost x in row y whose pixel is `colour`, or -1.
int leftmostInRow(const IndexedImage& image, int y, std::uint8_t colour);
// The topmost y in column x whose pixel is `colour`, or -1.
int topmostInColumn(const IndexedImage& image, int x, std::uint8_t colour);
// How many pixels of the image are `colour`.
int countColour(const IndexedImage& image, std::uint8_t colour);
