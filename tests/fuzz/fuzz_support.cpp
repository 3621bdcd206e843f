// Shared set-up of the fuzz targets.
#include "fuzz_support.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "program/app.h"

namespace fs = std::filesystem;

// Durability is not what is fuzzed: every store and load syncs the disk, which would make each
// run wait on whatever else the machine writes.
extern "C" void sync(void) {}
extern "C" int fsync(int) {
  return 0;
}

namespace {

std::string scratchDir;

// A normal end takes the folder away; after a crash it stays for a look.
void removeScratchGameDir() {
  std::error_code ec;
  fs::remove_all(scratchDir, ec);
}

}  // namespace

void enterScratchGameDir() {
  // Every input is written to a file: in memory, where there is such a folder, not on a disk.
  const fs::path base =
      fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string dir = (base / "velmorine-fuzz-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) std::abort();
  fs::create_directories(fs::path(dir) / "save");
  fs::create_directories(fs::path(dir) / "replay" / "0");
  fs::create_directory_symlink(fs::path(VELMORINE_GAME_DIR) / "image", fs::path(dir) / "image");
  fs::create_directory_symlink(fs::path(VELMORINE_GAME_DIR) / "sound", fs::path(dir) / "sound");
  if (chdir(dir.c_str()) != 0) std::abort();
  scratchDir = dir;
  std::atexit(removeScratchGameDir);
}

void openFuzzScreen() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) < 0 || openScreen(0) != 0) {
    std::fprintf(stderr, "fuzz: no screen: %s\n", SDL_GetError());
    std::abort();
  }
}

void writeWholeFile(const char* path, const std::uint8_t* data, std::size_t size) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = write(fd, data + done, size - done);
    if (put <= 0) std::abort();
    done += static_cast<std::size_t>(put);
  }
  close(fd);
}
