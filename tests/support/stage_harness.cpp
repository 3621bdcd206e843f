// The stage run in-process: the program's own start-up against a scripted platform.
#include "support/stage_harness.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/platform.h"
#include "program/app.h"
#include "shell/input.h"
#include "shell/video.h"
#include "stage/display/sprites.h"
#include "stage/game_random.h"
#include "stage/stage_record.h"
#include "stage/stage_scene.h"

// Runs the real stage scene inside the test process by pointing the platform's hooks at static
// functions, which reach the current run through active_. Time is the shared counter now_, and
// buttons come from the list filled by hold. In each frame presented records a snapshot, then
// ended moves the frame number on or stops the scene. Because active_ and now_ are shared, one
// StageRun may exist at a time; startUp must succeed before runStage.
StageRun* StageRun::active_ = nullptr;
// Virtual milliseconds: only sleep moves them on, so a loop that polls ticks without sleeping sees
// time stand still.
std::uint32_t StageRun::now_ = 0;

namespace {

constexpr long kSafetyFrames = 20000;  // a stage that never ends is a failure, not a hang

std::vector<std::uint8_t> characterSheet() {
  constexpr int w = 224;
  constexpr int h = 288;
  std::vector<std::uint8_t> px(w * h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t c = 0;
      // The bound x < 192 keeps x / 64 within 0 to 2; x = 130 gives cell 2, colour 30.
      if (y < 64 && x < 192) c = stagefx::kSymbol[x / 64];
      if (y < 32 && x >= 192) c = stagefx::kMarker;
      // The character fills rows 96 to 287, which is its height of 192; rows 64 to 95 stay 0.
      if (y >= 96 && x < 128) c = stagefx::kCharacter;
      px[y * w + x] = c;
    }
  }
  return px;
}

}  // namespace

void writeStageFixture(const GameDir& dir) {
  dir.writeBmp("image/color.bmp", 16, 16, 0);
  dir.writeBmpPixels("image/player/ri0.bmp", 224, 288, characterSheet());
  std::vector<std::uint8_t> frame(320 * 240, 0);
  for (int y = stagefx::kTrackTop; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) frame[y * 320 + x] = stagefx::kTrack;
  }
  dir.writeBmpPixels("image/title/data.bmp", 320, 240, frame);
  dir.writeBmp("image/player/clear.bmp", 100, 20, stagefx::kResult);
  std::vector<std::uint8_t> digits(100 * 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 100; ++x)
      digits[y * 100 + x] = static_cast<std::uint8_t>(stagefx::kDigit0 + x / 10);
  }
  dir.writeBmpPixels("image/sys/fonts2.bmp", 100, 8, digits);
  dir.writeAllEffects();
  // The stage plays music id 1; one second is plenty, the music loops.
  dir.writeOgg("sound/bgm/02.ogg", 44100);
}

StageRun::StageRun() {
  active_ = this;
  now_ = 0;
  // The drivers must be set before startUp calls SDL_Init, which reads them.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform.ticks = ticks;
  platform.sleep = sleep;
  platform.pumpEvents = pump;
  platform.rawButton = rawButton;
  platform.framePresented = presented;
  platform.frameEnded = ended;
  platform.relaunchMenu = stay;
}

StageRun::~StageRun() {
  // This comes before active_ is cleared, so a hook called during shutDown still finds its run.
  if (started_) shutDown();
  active_ = nullptr;
}

bool StageRun::startUp() {
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return false;
  drawTarget = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 8, 0);
  if (drawTarget == nullptr) return false;
  SDL_Rect clip = {0, 0, kScreenWidth, kScreenHeight};
  SDL_SetClipRect(drawTarget, &clip);
  loadImage("image/color.bmp", 1, 0);
  setScreenPalette(1);
  initServices();
  loadAssets();
  started_ = true;
  return true;
}

void StageRun::hold(long frame, unsigned raw) {
  input_.push_back({frame, raw});
}

// Changes may be added in any order, and for equal frames the later call wins. With hold(5, 1) and
// hold(10, 0), frame 7 gives 1 and frame 12 gives 0; before the first change nothing is held.
unsigned StageRun::heldAt(long frame) const {
  unsigned raw = 0;
  long latest = 0;
  for (const Change& c : input_) {
    if (c.frame <= frame && c.frame >= latest) {
      raw = c.raw;
      latest = c.frame;
    }
  }
  return raw;
}

long StageRun::runStage() {
  frame_ = 1;
  trace.clear();
  SceneId = kSceneStage;
  stageScene();
  // ended has already counted past the last frame: after three frames frame_ is 4 and the result
  // is 3.
  return frame_ - 1;
}

std::uint32_t StageRun::ticks() {
  return now_;
}

void StageRun::sleep(std::uint32_t ms) {
  now_ += ms;
}

void StageRun::pump() {}

int StageRun::rawButton(int b) {
  return (active_->heldAt(active_->frame_) >> b) & 1u;
}

void StageRun::presented() {
  // The values are matched to StageSnapshot by position, so both orders must change together. The
  // snapshot is stored before onFrame runs, so the callback finds its own frame at trace.back().
  active_->trace.push_back({PlayState, StateCounter, symbolShown, slideIn, score, symbol, timeLeft,
                            flyingSymbolsInUse(), gameRandDrawn, SceneId});
  if (active_->onFrame) active_->onFrame(active_->frame_);
}

int StageRun::ended() {
  // f is the frame just finished; with frameLimit 3 the scene quits as frame 3 ends.
  const long f = active_->frame_++;
  if ((active_->frameLimit > 0 && f >= active_->frameLimit) || f >= kSafetyFrames) {
    SceneId = kSceneQuit;
    return 1;
  }
  return 0;
}

void StageRun::stay() {}

std::vector<int> referenceRand(int count) {
  std::srand(1);
  std::vector<int> values(static_cast<std::size_t>(count));
  for (int& v : values) v = std::rand();
  return values;
}

int leftmostInRow(const IndexedImage& image, int y, std::uint8_t colour) {
  for (int x = 0; x < image.w; ++x) {
    if (image.at(x, y) == colour) return x;
  }
  return -1;
}

int topmostInColumn(const IndexedImage& image, int x, std::uint8_t colour) {
  for (int y = 0; y < image.h; ++y) {
    if (image.at(x, y) == colour) return y;
  }
  return -1;
}

int countColour(const IndexedImage& image, std::uint8_t colour) {
  int n = 0;
  for (std::uint8_t p : image.pixels) n += p == colour ? 1 : 0;
  return n;
}
