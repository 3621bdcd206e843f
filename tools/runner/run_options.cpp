// Parsing of the runner's arguments and input files.
#include "runner/run_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/files/files.h"

namespace {

// A name's place in this table is its button number and its bit in the mask: UP is 0, A is 12,
// CLICK is 18. Reordering the names would change what existing input files press.
constexpr const char* kButtonNames[] = {
    "UP", "UPLEFT", "LEFT", "DOWNLEFT", "DOWN", "DOWNRIGHT", "RIGHT", "UPRIGHT", "START", "SELECT",
    "L",  "R",      "A",    "B",        "X",    "Y",         "VOLUP", "VOLDOWN", "CLICK",
};
constexpr int kButtonCount = sizeof kButtonNames / sizeof kButtonNames[0];

// Takes digits only, so a sign, a space or an empty text fails and leaves value as it was. The
// limit of 12 digits keeps the number within a 64-bit long; where long has 32 bits, strtol stops
// at its maximum.
bool parseCount(const std::string& text, long& value) {
  if (text.empty() || text.size() > 12) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  value = std::strtol(text.c_str(), nullptr, 10);
  return true;
}

// Accepts a number or a name in either case, so "12" and "a" both give button 12.
bool parseButton(const std::string& name, int& button) {
  long number = 0;
  if (parseCount(name, number)) {
    // This bound also keeps the shift in parseButtons inside its 32-bit mask.
    if (number >= kButtonCount) return false;
    button = static_cast<int>(number);
    return true;
  }
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int b = 0; b < kButtonCount; ++b) {
    if (upper == kButtonNames[b]) {
      button = b;
      return true;
    }
  }
  return false;
}

// Joins buttons with plus signs: "A+up" sets bits 12 and 0, which makes 4097. A lone "-" means
// nothing is held. An empty part, as in "A++B", matches no button and fails; mask may then hold
// the earlier parts.
bool parseButtons(const std::string& text, std::uint32_t& mask) {
  mask = 0;
  if (text == "-") return true;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    const std::string name = text.substr(start, plus == std::string::npos ? plus : plus - start);
    int button = 0;
    if (!parseButton(name, button)) return false;
    mask |= 1u << button;
    if (plus == std::string::npos) return true;
    start = plus + 1;
  }
}

// Only a regular file of sane size is read, through the game's own reader: a device or FIFO
// could feed the parser forever.
bool readInputFile(const std::string& path, std::string& text, std::string& error) {
  long size = 0;
  const int file = openFileToRead(path.c_str(), &size);
  if (file == kNotARegularFile) {
    error = "input file " + path + " is not a regular file";
    return false;
  }
  if (file < 0) {
    error = "cannot read input file " + path + ": " + std::strerror(errno);
    return false;
  }
  // The size is checked again while reading: some files do not know theirs.
  char chunk[65536];
  // A reported size over the limit skips the reading altogether; a file of exactly the limit
  // passes.
  bool tooLarge = size > kMaxInputBytes;
  while (!tooLarge) {
    const long got = readFromFile(file, chunk, sizeof chunk);
    if (got < 0) {
      // The message is built before closeFile, which could change errno.
      error = "cannot read input file " + path + ": " + std::strerror(errno);
      closeFile(file);
      return false;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    // Testing after each chunk stops a growing file at most one chunk past the limit.
    tooLarge = text.size() > static_cast<std::size_t>(kMaxInputBytes);
  }
  closeFile(file);
  if (tooLarge) {
    error = "input file " + path + " is larger than " + std::to_string(kMaxInputBytes) + " bytes";
    return false;
  }
  return true;
}

}  // namespace

// "5,10-12" appends the ranges 5 to 5 and 10 to 12. Ranges are added to those already there, so a
// repeated --dump-frames extends the list. "-5", "7-3" and "3-4-5" are refused.
bool parseFrameList(const std::string& text, std::vector<FrameRange>& ranges) {
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const std::size_t dash = item.find('-');
    FrameRange r{};
    if (dash == std::string::npos) {
      if (!parseCount(item, r.first)) return false;
      r.last = r.first;
    } else if (!parseCount(item.substr(0, dash), r.first) ||
               !parseCount(item.substr(dash + 1), r.last) || r.last < r.first) {
      return false;
    }
    ranges.push_back(r);
  }
  return !ranges.empty();
}

bool parseInputScript(const std::string& text, std::vector<InputChange>& changes,
                      std::string& error) {
  std::stringstream in(text);
  std::string line;
  int number = 0;
  long lastFrame = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number in a message matches the line in an editor.
    ++number;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::stringstream words(line);
    std::string frameText, buttonsText, extra;
    if (!(words >> frameText)) continue;  // blank or comment only
    InputChange change{};
    // A line must hold exactly two words. Frames start at 1 and rise strictly, because the runner
    // only steps forward through the changes. "10 A+RIGHT" becomes frame 10 with bits 12 and 6, or
    // 4160.
    const bool ok = (words >> buttonsText) && !(words >> extra) &&
                    parseCount(frameText, change.frame) && change.frame >= 1 &&
                    change.frame > lastFrame && parseButtons(buttonsText, change.rawButtons);
    if (!ok) {
      error = "line " + std::to_string(number) + ": expected 'FRAME BUTTONS' with frames rising";
      return false;
    }
    lastFrame = change.frame;
    changes.push_back(change);
  }
  return true;
}

bool parseRunOptions(int argc, char** argv, RunOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the value, whatever it looks like, and moves i past it so the
    // loop does not read it as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--version") {
      options.version = true;
    } else if (arg == "--realtime") {
      options.realtime = true;
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      // An explicit 0 is refused, since a stored 0 stands for no limit.
      if (!parseCount(v, options.frames) || options.frames < 1) {
        error = "--frames takes a whole number of at least 1";
        return false;
      }
    } else if (arg == "--input") {
      if (!value(options.inputPath)) return false;
    } else if (arg == "--dump") {
      if (!value(options.dumpDir)) return false;
    } else if (arg == "--dump-frames") {
      if (!value(v)) return false;
      if (!parseFrameList(v, options.dumpFrames)) {
        error = "--dump-frames takes frame numbers and ranges a-b, joined by commas";
        return false;
      }
    } else if (arg == "--trace") {
      if (!value(options.tracePath)) return false;
    } else if (arg == "--replay") {
      if (!value(v)) return false;
      // Assigning even an empty value fills the optional, so the caller can tell an empty argument
      // from an absent one.
      options.replayPath = v;
    } else if (arg == "--share") {
      if (!value(v)) return false;
      options.sharePath = v;
    } else if (arg == "--page") {
      if (!value(v)) return false;
      options.page = v;
    } else {
      error = "unknown argument: " + arg;
      return false;
    }
  }
  // The file is read after the whole command line, so a bad argument is reported first and the
  // last of several --input options is the one read.
  if (!options.inputPath.empty()) {
    std::string text;
    if (!readInputFile(options.inputPath, text, error)) return false;
    std::string lineError;
    if (!parseInputScript(text, options.input, lineError)) {
      error = options.inputPath + ": " + lineError;
      return false;
    }
  }
  return true;
}
