// Starts a real program as a player's desktop would, in a folder and environment of its own,
// and ends it from outside with a signal.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class SpawnedProgram {
 public:
  // Starts `program` with `args` in `cwd`, with `env` ("NAME=value") added to this process's
  // environment and SDL's dummy drivers unless `env` names others. Its standard output and
  // error go to the files `outPath` and `errPath`.
  SpawnedProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::string& cwd, const std::vector<std::string>& env,
                 const std::string& outPath = "/dev/null",
                 const std::string& errPath = "/dev/null");
  ~SpawnedProgram();
  SpawnedProgram(const SpawnedProgram&) = delete;
  SpawnedProgram& operator=(const SpawnedProgram&) = delete;

  // Waits (up to `seconds`) until the program catches signal `sig`: its start is under way.
  bool waitUntilCatching(int sig, double seconds = 30) const;
  // Sends `sig` and waits for the end; the exit status, or -1 if it did not exit by itself.
  int stopWith(int sig, double seconds = 30);
  // Waits for the end; the exit status, or -1 on a signal or a time-out.
  int wait(double seconds = 30);
  // The most memory the program held at once (kilobytes), once it has ended.
  long peakMemoryKb() const { return peakKb_; }

 private:
  pid_t pid_ = -1;
  long peakKb_ = 0;
};

// Waits (up to `seconds`) until `path` exists.
bool waitForPath(const std::string& path, double seconds = 30);
