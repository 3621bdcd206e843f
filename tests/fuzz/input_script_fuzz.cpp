// Fuzzes the runner's input files and frame lists: any text is either refused with the number
// of its line or gives changes whose frames rise from 1 and whose buttons are real ones.
#include <cstdlib>
#include <string>
#include <vector>

#include "runner/run_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<InputChange> changes;
  std::string error;
  if (parseInputScript(text, changes, error)) {
    long last = 0;
    for (const InputChange& c : changes) {
      if (c.frame <= last || c.rawButtons >> 19 != 0) std::abort();
      last = c.frame;
    }
  } else if (error.rfind("line ", 0) != 0) {
    std::abort();
  }
  std::vector<FrameRange> ranges;
  if (parseFrameList(text, ranges)) {
    for (const FrameRange& r : ranges) {
      if (r.first < 0 || r.last < r.first) std::abort();
    }
  }
  return 0;
}
