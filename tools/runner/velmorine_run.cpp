// velmorine-run: the real program, headless, on virtual time, with scripted buttons, screen
// dumps and a per-frame trace. Tests, demos and benchmarks drive the game through it.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "persist/settings.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "program/app.h"
#include "runner/run_options.h"
#include "scenes/front_end.h"
#include "shell/input.h"
#include "shell/sound.h"
#include "shell/video.h"
#include "stage/display/sprites.h"
#include "stage/game_random.h"
#include "stage/stage_record.h"

namespace {

constexpr const char* kUsage =
    "usage: velmorine-run [--frames N] [--input FILE] [--dump DIR [--dump-frames LIST]]\n"
    "                     [--trace FILE] [--replay FILE] [--realtime]\n";

RunOptions options;
long currentFrame = 1;
std::size_t inputIndex = 0;  // the input change in force for currentFrame
std::uint32_t virtualNow = 0;
std::FILE* traceFile = nullptr;
// Set by SIGTERM or SIGINT: the run ends after the current frame, as the quit chord would.
volatile std::sig_atomic_t stopRequested = 0;
// A trace or dump that could not be written ends the run too, and makes its status 2.
bool outputFailed = false;

extern "C" void requestStop(int) {
  stopRequested = 1;
}

// Ends the run (its shut-down still stores the settings) with one message, however many frames
// would have failed after it.
void failOutput(const std::string& what, const char* reason) {
  if (outputFailed) return;
  outputFailed = true;
  std::fprintf(stderr, "velmorine-run: cannot write %s: %s\n", what.c_str(), reason);
}

std::uint32_t virtualTicks() {
  return virtualNow;
}

// Virtual time passes only while pacing sleeps, so every frame lasts exactly 16 ms.
void virtualSleep(std::uint32_t ms) {
  virtualNow += ms;
}

std::uint32_t realTicks() {
  return SDL_GetTicks();
}

void realSleep(std::uint32_t ms) {
  SDL_Delay(ms);
}

void drainEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
}

int scriptedButton(int b) {
  while (inputIndex + 1 < options.input.size() &&
         options.input[inputIndex + 1].frame <= currentFrame) {
    ++inputIndex;
  }
  if (options.input.empty() || options.input[inputIndex].frame > currentFrame) return 0;
  return (options.input[inputIndex].rawButtons >> b) & 1u;
}

bool wantsDump(long frame) {
  if (options.dumpFrames.empty()) return true;
  for (const FrameRange& r : options.dumpFrames) {
    if (frame >= r.first && frame <= r.last) return true;
  }
  return false;
}

void dumpScreen() {
  if (options.dumpDir.empty() || drawTarget == nullptr || !wantsDump(currentFrame)) return;
  char path[4096];
  std::snprintf(path, sizeof path, "%s/frame-%06ld.bmp", options.dumpDir.c_str(), currentFrame);
  if (SDL_SaveBMP(drawTarget, path) != 0) failOutput(path, SDL_GetError());
}

unsigned heldMask() {
  unsigned mask = 0;
  for (int i = 0; i < kButtonIds; ++i) mask |= static_cast<unsigned>(heldNow[i] != 0) << i;
  return mask;
}

void writeTrace() {
  if (traceFile == nullptr) return;
  std::fprintf(traceFile,
               "frame=%ld scene=%d next=%d playState=%d stateCounter=%d symbolShown=%d "
               "slideIn=%d score=%d symbol=%d timeLeft=%d titleCursor=%d logoFrames=%d "
               "masterVolume=%d flying=%d rand=%llu held=%05x soundOn=%d music=%d%s\n",
               currentFrame, runningScene, SceneId, PlayState, StateCounter, symbolShown, slideIn,
               score, symbol, timeLeft, titleCursor, logoFrames, masterVolume, flyingSymbolsInUse(),
               static_cast<unsigned long long>(gameRandDrawn), heldMask(), soundOn,
               soundOn != 0 ? Mix_PlayingMusic() : 0,
               // Only frames of a replay say so, so that every other trace reads as before.
               replayPlayback != 0 ? " replay=1" : "");
  if (std::ferror(traceFile)) failOutput(options.tracePath, std::strerror(errno));
}

int endOfFrame() {
  const bool last =
      (options.frames > 0 && currentFrame >= options.frames) || stopRequested != 0 || outputFailed;
  if (last) SceneId = kSceneQuit;  // as the quit chord would end it
  writeTrace();
  ++currentFrame;
  return last ? 1 : 0;
}

void stayHere() {}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens: a trace must never take the place of a closed stderr.
  keepStandardStreamsOpen();
  std::string error;
  if (!parseRunOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "velmorine-run: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  // A replay is checked before anything is written, the trace included.
  if (!options.replayPath.empty() &&
      prepareReplay("velmorine-run", options.replayPath.c_str()) == 0) {
    return 2;
  }
  // Classic SDL falls back to a text-mode driver without a display; the dummy drivers are
  // always wanted here. Another audio driver (disk) may be chosen from outside.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  if (!options.dumpDir.empty()) {
    struct stat info {};
    if (mkdir(options.dumpDir.c_str(), 0777) != 0 &&
        (errno != EEXIST || stat(options.dumpDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
      std::fprintf(stderr, "velmorine-run: cannot create folder %s: %s\n", options.dumpDir.c_str(),
                   std::strerror(errno == EEXIST ? ENOTDIR : errno));
      return 2;
    }
  }
  if (!options.tracePath.empty()) {
    traceFile = std::fopen(options.tracePath.c_str(), "w");
    if (traceFile == nullptr) {
      std::fprintf(stderr, "velmorine-run: cannot write %s: %s\n", options.tracePath.c_str(),
                   std::strerror(errno));
      return 2;
    }
  }

  // Installed before SDL starts, so SDL leaves these two signals to the runner.
  struct sigaction stop {};
  stop.sa_handler = requestStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);

  platform.ticks = options.realtime ? realTicks : virtualTicks;
  platform.sleep = options.realtime ? realSleep : virtualSleep;
  platform.pumpEvents = drainEvents;
  platform.rawButton = scriptedButton;
  platform.framePresented = dumpScreen;
  platform.frameEnded = endOfFrame;
  platform.relaunchMenu = stayHere;

  char* programArgs[] = {argv[0], nullptr};
  const int status = runProgram(1, programArgs);
  if (traceFile != nullptr) {
    const bool flushed = std::fflush(traceFile) == 0;
    const int flushError = errno;
    if (std::fclose(traceFile) != 0 || !flushed) {
      failOutput(options.tracePath, std::strerror(flushed ? errno : flushError));
    }
  }
  if (outputFailed) return 2;
  return status;
}
