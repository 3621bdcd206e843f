// Fuzzes "debug.txt": any bytes give the value that the rules of the key=value reader say,
// checked against a plain restatement of those rules.
#include <climits>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "persist/settings.h"

namespace {

// The reader's rules, written out as simply as possible: lines arrive in pieces of at most
// 255 bytes (a newline ends a piece and belongs to it), each read as a C string; the first
// piece holding the key decides; after its first "=", a run of digits is the value (at most
// INT_MAX), anything else gives 0.
int expectedValue(const std::string& text, const std::string& key) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && end - at < 255) {
      if (text[end++] == '\n') break;
    }
    std::string piece = text.substr(at, end - at);
    at = end;
    piece = piece.substr(0, piece.find('\0'));
    if (piece.find(key) == std::string::npos) continue;
    const std::size_t eq = piece.find('=');
    if (eq == std::string::npos) return 0;
    long long value = 0;
    for (std::size_t i = eq + 1; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
      value = value * 10 + (piece[i] - '0');
      if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchGameDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  writeWholeFile("debug.txt", data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (readDebugValue("debug.txt", "DebugDisp") != expectedValue(text, "DebugDisp")) std::abort();
  return 0;
}
