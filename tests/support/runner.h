// Runs velmorine-run in a game directory and reads what it leaves: trace lines and dumps.
#pragma once

#include <map>
#include <string>
#include <vector>

struct RunResult {
  int status = -1;
  std::string stderrText;
  std::string stdoutText;
};

// Runs the runner in `dir` with the given arguments; `input` (if not empty) is written to
// dir/input.txt and passed with --input. Environment: SDL's dummy drivers.
RunResult runGame(const std::string& dir, const std::vector<std::string>& args,
                  const std::string& input = "");

// One trace line: key -> value.
using TraceLine = std::map<std::string, long>;
std::vector<TraceLine> readTrace(const std::string& path);

// The directory holding the built game (program and generated assets).
std::string builtGameDir();
// Copies the built game's pictures and sounds into a game directory.
void copyBuiltAssets(const std::string& dir);
