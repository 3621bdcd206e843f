// The runner's command line and input file, parsed before anything runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An input file larger than this is refused (a game's worth of changes is a few kilobytes).
constexpr long kMaxInputBytes = 16L << 20;

struct InputChange {
  long frame;                // from this frame on ...
  std::uint32_t rawButtons;  // ... these raw device buttons are held (bit b = button b)
};

struct FrameRange {
  long first;
  long last;
};

struct RunOptions {
  bool version = false;  // print the version and end, playing nothing
  bool realtime = false;
  long frames = 0;  // 0: run until the program ends
  std::string inputPath;
  std::string dumpDir;
  std::vector<FrameRange> dumpFrames;  // empty: every frame
  std::string tracePath;
  // A replay file (or link, or code) to play first, instead of the logo; an empty one given is
  // refused as the game refuses it, not taken for none.
  std::optional<std::string> replayPath;
  std::optional<std::string> sharePath;  // a replay file whose link to print, instead of playing
  std::optional<std::string> page;  // the address the link opens (empty: none); none: the build's
  std::vector<InputChange> input;
};

// Fills options from argv; on a bad argument or input file, returns false with a message.
bool parseRunOptions(int argc, char** argv, RunOptions& options, std::string& error);

// Reads an input file's text into changes; on a malformed line, the message names its number.
bool parseInputScript(const std::string& text, std::vector<InputChange>& changes,
                      std::string& error);

bool parseFrameList(const std::string& text, std::vector<FrameRange>& ranges);
