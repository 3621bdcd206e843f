// velmorine-run: the real program, headless, on virtual time, with scripted buttons, screen
// dumps and a per-frame trace. Tests, demos and benchmarks drive the game through it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "persist/settings.h"
#include "persist/whole_files.h"
#include "platform/files/files.h"
#include "platform/files/store_worker.h"
#include "platform/platform.h"
#include "program/answers/answers.h"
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
    "                     [--trace FILE] [--replay FILE|LINK] [--realtime]\n"
    "       velmorine-run --share FILE [--page URL]\n"
    "       velmorine-run --version\n"
    "exit status: 0 played and stored everything; 1 the game did not start (its save folder is\n"
    "another copy's, or cannot be locked); 2 a bad argument, input or replay, or a trace or dump\n"
    "not written; 3 played to the end, but a store failed (each failure is printed)\n";

RunOptions options;
long currentFrame = 1;
std::size_t inputIndex = 0;  // the input change in force for currentFrame
std::uint32_t virtualNow = 0;
std::FILE* traceFile = nullptr;
// Set by SIGTERM or SIGINT: the run ends after the current frame, as the quit chord would.
volatile std::sig_atomic_t stopRequested = 0;
// A run whose stores did not all reach the disk says so in its status (scripts read no stderr).
constexpr int kStoreFailedStatus = 3;
// A trace or dump that could not be written ends the run too, and makes its status 2.
bool outputFailed = false;
// While a replay plays (Platform::replayPlaying).
bool replaying = false;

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

void put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}

void put32(std::string& out, unsigned v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// The 8-bit screen as a BMP, written here rather than by SDL so that the bytes are the game's
// alone: SDL builds differ in what they put in the palette's reserved bytes.
bool writeDump(const char* path, SDL_Surface* screen) {
  const SDL_Palette* palette = screen->format->palette;
  if (screen->format->BitsPerPixel != 8 || palette == nullptr) {
    errno = EINVAL;
    return false;
  }
  const unsigned rowBytes = (static_cast<unsigned>(screen->w) + 3) / 4 * 4;
  const unsigned pixelBytes = rowBytes * static_cast<unsigned>(screen->h);
  const unsigned offset = 14 + 40 + 256 * 4;
  std::string bmp = "BM";
  put32(bmp, offset + pixelBytes);
  put32(bmp, 0);
  put32(bmp, offset);
  put32(bmp, 40);
  put32(bmp, static_cast<unsigned>(screen->w));
  put32(bmp, static_cast<unsigned>(screen->h));  // rows bottom up
  put16(bmp, 1);
  put16(bmp, 8);
  put32(bmp, 0);  // uncompressed
  put32(bmp, pixelBytes);
  put32(bmp, 0);
  put32(bmp, 0);
  put32(bmp, 256);
  put32(bmp, 0);
  for (int i = 0; i < 256; ++i) {
    const SDL_Color c = i < palette->ncolors ? palette->colors[i] : SDL_Color{0, 0, 0, 0};
    bmp += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r), '\0'};
  }
  if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return false;
  for (int y = screen->h - 1; y >= 0; --y) {
    const char* row = static_cast<const char*>(screen->pixels) + y * screen->pitch;
    bmp.append(row, static_cast<std::size_t>(screen->w));
    bmp.append(rowBytes - static_cast<unsigned>(screen->w), '\0');
  }
  if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bmp.data(), 1, bmp.size(), file) == bmp.size();
  return std::fclose(file) == 0 && written;
}

void dumpScreen() {
  if (options.dumpDir.empty() || drawTarget == nullptr || !wantsDump(currentFrame)) return;
  char path[4096];
  std::snprintf(path, sizeof path, "%s/frame-%06ld.bmp", options.dumpDir.c_str(), currentFrame);
  if (!writeDump(path, drawTarget)) failOutput(path, std::strerror(errno));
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
               replaying ? " replay=1" : "");
  if (std::ferror(traceFile)) failOutput(options.tracePath, std::strerror(errno));
}

// The game tells the machine when a replay plays, as it tells a desktop's caption.
void noteReplayPlaying(int playing) {
  replaying = playing != 0;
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

// SDL's own environment calls, which classic SDL on Windows reads its settings through too.
// putenv keeps the string, so only literals are passed.
void setDefaultEnvironment(const char* name, const char* assignment, bool replace) {
  if (replace || SDL_getenv(name) == nullptr) SDL_putenv(const_cast<char*>(assignment));
}

// Makes the dump folder, or says why not: an existing folder is fine, anything else in its
// place is not.
bool makeDumpFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directory(path, error);
  if (!error && std::filesystem::is_directory(path, error)) return true;
  if (!error || error == std::errc::file_exists) {
    error = std::make_error_code(std::errc::not_a_directory);
  }
  std::fprintf(stderr, "velmorine-run: cannot create folder %s: %s\n", path.c_str(),
               error.message().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens: a trace must never take the place of a closed stderr.
  keepStandardStreamsOpen();
  std::string error;
  if (!parseRunOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "velmorine-run: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (options.version) {
    std::printf("velmorine-run %s\n", VELMORINE_VERSION);
    return 0;
  }
  if (options.sharePath) {
    return printShareLinks("velmorine-run", options.sharePath->c_str(),
                           options.page ? options.page->c_str() : kDefaultPageAddress);
  }
  // A replay is checked before anything is written, the trace included.
  if (options.replayPath && prepareReplay("velmorine-run", options.replayPath->c_str()) == 0) {
    return 2;
  }
  // Classic SDL falls back to a text-mode driver without a display; the dummy drivers are
  // always wanted here. Another audio driver (disk) may be chosen from outside.
  setDefaultEnvironment("SDL_VIDEODRIVER", "SDL_VIDEODRIVER=dummy", true);
  setDefaultEnvironment("SDL_AUDIODRIVER", "SDL_AUDIODRIVER=dummy", false);

  if (!options.dumpDir.empty() && !makeDumpFolder(options.dumpDir)) return 2;
  if (!options.tracePath.empty()) {
    // Binary: the trace's lines end the same on every machine.
    traceFile = std::fopen(options.tracePath.c_str(), "wb");
    if (traceFile == nullptr) {
      std::fprintf(stderr, "velmorine-run: cannot write %s: %s\n", options.tracePath.c_str(),
                   std::strerror(errno));
      return 2;
    }
  }

  // Installed before SDL starts, so SDL leaves these two signals to the runner. (On Windows the
  // C library raises SIGINT for Ctrl+C in a console.)
  std::signal(SIGTERM, requestStop);
  std::signal(SIGINT, requestStop);

  platform.ticks = options.realtime ? realTicks : virtualTicks;
  platform.sleep = options.realtime ? realSleep : virtualSleep;
  platform.pumpEvents = drainEvents;
  platform.rawButton = scriptedButton;
  platform.framePresented = dumpScreen;
  platform.frameEnded = endOfFrame;
  platform.relaunchMenu = stayHere;
  platform.replayPlaying = noteReplayPlaying;
  // Stores are finished as the desktop finishes them, on a thread of their own.
  platform.storeFile = storeInBackground;
  platform.finishStores = finishBackgroundStores;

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
  // Every store is finished by now (the program's end waits for them).
  if (status == 0 && anyStoreFailed() != 0) return kStoreFailedStatus;
  return status;
}
