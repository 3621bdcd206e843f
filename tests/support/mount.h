// A file system of a test's own: a tmpfs over one of its folders, which it can fill up or make
// read-only (the folder's permissions would not stop root).
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

// A tmpfs mounted for one test case, unmounted when the case ends (before its folder is
// removed).
class Mount {
 public:
  static std::unique_ptr<Mount> tmpfs(const std::string& at, const char* options,
                                      std::string& why) {
    if (geteuid() != 0) {
      why = "needs root to mount a tmpfs";
      return nullptr;
    }
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0) {
      why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
      return nullptr;
    }
    return std::unique_ptr<Mount>(new Mount(at));
  }
  bool makeReadOnly() {
    return mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  ~Mount() { umount2(at_.c_str(), MNT_DETACH); }

 private:
  explicit Mount(std::string at) : at_(std::move(at)) {}
  std::string at_;
};
