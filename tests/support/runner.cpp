// Runs the headless runner as a child process and parses its trace.
#include "support/runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs the game runner through one shell command, waits for it, and collects its exit status and
// both output streams by way of files. The caller's paths and arguments are quoted so that the
// shell takes them literally. The remaining helpers turn a trace file into one map per line and
// copy the built assets into a game directory.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so this closes the string, adds an
      // escaped quote and reopens it: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

RunResult runGame(const std::string& dir, const std::vector<std::string>& args,
                  const std::string& input) {
  std::string command = "cd " + quoted(dir) +
                        " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} " +
                        quoted(VELMORINE_RUN_PATH);
  if (!input.empty()) {
    std::ofstream(dir + "/input.txt") << input;
    command += " --input input.txt";
  }
  for (const std::string& a : args) command += " " + quoted(a);
  // What it prints (a link) is kept outside the game directory, which tests compare whole.
  const std::string outPath = (std::filesystem::temp_directory_path() /
                               ("velmorine-runner-stdout-" + std::to_string(getpid())))
                                  .string();
  command += " 2> " + quoted(dir + "/runner-stderr.txt") + " > " + quoted(outPath);
  RunResult result;
  const int raw = std::system(command.c_str());
  // This is the shell's own exit status, which normally passes on the runner's code.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream err(dir + "/runner-stderr.txt");
  std::stringstream text;
  text << err.rdbuf();
  result.stderrText = text.str();
  std::ifstream out(outPath);
  std::stringstream printed;
  printed << out.rdbuf();
  result.stdoutText = printed.str();
  out.close();
  std::filesystem::remove(outPath);
  return result;
}

std::vector<TraceLine> readTrace(const std::string& path) {
  std::vector<TraceLine> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    TraceLine fields;
    std::stringstream words(line);
    std::string word;
    while (words >> word) {
      const std::size_t eq = word.find('=');
      // Words without an equals sign are skipped, but their line still adds a map, so indices
      // match line numbers.
      if (eq == std::string::npos) continue;
      // Only `held` is read as hexadecimal: held=10 gives 16, while another key with 10 gives 10.
      // A repeated key keeps its last value.
      fields[word.substr(0, eq)] =
          std::strtol(word.c_str() + eq + 1, nullptr, word.substr(0, eq) == "held" ? 16 : 10);
    }
    lines.push_back(fields);
  }
  return lines;
}

std::string builtGameDir() {
  return VELMORINE_GAME_DIR;
}

void copyBuiltAssets(const std::string& dir) {
  for (const char* sub : {"image", "sound"}) {
    std::filesystem::copy(std::filesystem::path(builtGameDir()) / sub,
                          std::filesystem::path(dir) / sub,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
  }
}
