// Child processes of the real program, started with fork and exec and ended with signals.
#include "support/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Starts a program with fork and exec, sends its output to files, and lets a test signal it and
// wait for it up to a deadline. The methods share pid_, which is positive while there is a child
// to reap and -1 once wait has reaped it. That keeps later calls and the destructor from touching
// a process number the system may have reused.
const auto kPoll = std::chrono::milliseconds(20);

}  // namespace

SpawnedProgram::SpawnedProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& cwd, const std::vector<std::string>& env,
                               const std::string& outPath, const std::string& errPath) {
  pid_ = fork();
  // The parent returns here, also when fork fails with -1; everything below runs in the child.
  if (pid_ != 0) return;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Applied after the dummy drivers, so an entry in `env` can override them.
  for (const std::string& e : env) {
    const std::size_t eq = e.find('=');
    setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
  }
  // Both files are opened before chdir, so relative output paths refer to the parent's working
  // directory.
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // _exit avoids running exit handlers and flushing stdio buffers inherited from the parent.
  if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

SpawnedProgram::~SpawnedProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool SpawnedProgram::waitUntilCatching(int sig, double seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigCgt:", 0) != 0) continue;
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      // SigCgt is a hexadecimal mask with signal n at bit n - 1, so SIGTERM, 15, is 0x4000.
      if ((caught >> (sig - 1)) & 1u) return true;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

int SpawnedProgram::stopWith(int sig, double seconds) {
  if (pid_ <= 0) return -1;
  kill(pid_, sig);
  return wait(seconds);
}

int SpawnedProgram::wait(double seconds) {
  if (pid_ <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int raw = 0;
    struct rusage usage {};
    // WNOHANG returns 0 while the child still runs; wait4 also supplies the peak memory use, in
    // kilobytes on Linux.
    if (wait4(pid_, &raw, WNOHANG, &usage) == pid_) {
      pid_ = -1;
      peakKb_ = usage.ru_maxrss;
      return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::this_thread::sleep_for(kPoll);
  }
  // On a timeout pid_ is kept, so the caller may wait again or leave the kill to the destructor.
  return -1;
}

bool waitForPath(const std::string& path, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}
