// The real program against a hostile file system and a hostile caller: a damaged, missing,
// read-only or full save folder, FIFOs and links where files should be, signals, and output
// files that cannot be written. Every run must end, keep what it found and say what failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "support/game_dir.h"
#include "support/mount.h"
#include "support/runner.h"

namespace fs = std::filesystem;

namespace {

struct RunnerRun {
  int status = -1;  // exit status; -1 when killed
  bool hung = false;
  std::string stderrText;
};

// Runs the runner in `dir`, killing it if it has not ended after `limit`; `meanwhile` gets its
// pid once it runs.
RunnerRun runRunner(const std::string& dir, const std::vector<std::string>& args,
                    std::chrono::seconds limit = std::chrono::seconds(60),
                    const std::function<void(pid_t)>& meanwhile = {},
                    const std::string& errName = "runner-stderr.txt") {
  const std::string errPath = dir + "/" + errName;
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char*> argv = {const_cast<char*>(VELMORINE_RUN_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VELMORINE_RUN_PATH, argv.data());
    _exit(127);
  }
  RunnerRun run;
  if (child < 0) return run;
  if (meanwhile) meanwhile(child);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int raw = 0;
  while (waitpid(child, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.hung = true;
      kill(child, SIGKILL);
      waitpid(child, &raw, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream err(errPath);
  std::stringstream text;
  text << err.rdbuf();
  run.stderrText = text.str();
  return run;
}

// The null device a case links to: one made in the case's folder where that is allowed, else
// the system's, which only root could replace.
std::string nullDeviceFor(const GameDir& d) {
  const std::string own = d.file("null");
  if (fs::is_character_file(own)) return own;
  if (mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return own;
  return "/dev/null";
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A settings image that differs from the defaults everywhere a run could show it.
std::vector<std::uint8_t> customSettings() {
  std::vector<std::uint8_t> bytes(4096, 0);
  const auto put = [&](int word, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) bytes[static_cast<std::size_t>(word * 4 + b)] = v >> (8 * b) & 0xFF;
  };
  const int buttons[] = {0, 4, 2, 6, 14, 13, 15, 12, 10, 11, 8, 9};
  for (int k = 0; k < 12; ++k) put(k, static_cast<std::uint32_t>(buttons[k]));
  put(60, 77);  // masterVolume
  put(120, 3);  // startStage
  put(123, static_cast<std::uint32_t>(-1));
  put(308, 12);  // a record
  return bytes;
}

// Fills a file system until it has no room for another block.
void fillUp(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::vector<char> chunk(512, 'f');
  while (write(fd, chunk.data(), chunk.size()) > 0) {
  }
  close(fd);
}

struct HostileCase {
  const char* name;
  // Sets the game folder up; returns false (with the reason) when the case cannot run here.
  std::function<bool(const GameDir&, std::unique_ptr<Mount>&, std::string&)> prepare;
  // What stderr must hold after the run: "" for nothing.
  std::string message;
  // What the run must have started from: the stored settings, or the defaults.
  bool keepsStoredSettings;
  // What must be intact after the run.
  std::function<void(const GameDir&)> check;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

const HostileCase kHostileCases[] = {
    {"NoSaveFolder",
     [](const GameDir& d, auto&, std::string&) {
       fs::remove_all(d.file("save"));
       return true;
     },
     "Couldn't write save/config: No such file or directory\n", false,
     [](const GameDir& d) { EXPECT_FALSE(fs::exists(d.file("save"))); }},
    {"ReadOnlySaveFolder",
     [](const GameDir& d, std::unique_ptr<Mount>& m, std::string& why) {
       if (geteuid() != 0) {  // without root, permissions are enough
         d.writeBytes("save/config", customSettings());
         fs::permissions(d.file("save"), fs::perms::owner_read | fs::perms::owner_exec);
         return true;
       }
       m = Mount::tmpfs(d.file("save"), "size=1m", why);
       if (m == nullptr) return false;
       d.writeBytes("save/config", customSettings());
       if (!m->makeReadOnly()) {
         why = "cannot remount the tmpfs read-only";
         return false;
       }
       return true;
     },
     geteuid() == 0 ? "Couldn't write save/config: Read-only file system\n"
                    : "Couldn't write save/config: Permission denied\n",
     true,
     [](const GameDir& d) {
       EXPECT_EQ(d.readBytes("save/config"), customSettings());
       std::error_code ec;  // a read-only mount keeps its modes
       fs::permissions(d.file("save"), fs::perms::owner_all, ec);
     }},
    {"FullDisk",
     [](const GameDir& d, std::unique_ptr<Mount>& m, std::string& why) {
       m = Mount::tmpfs(d.file("save"), "size=64k", why);
       if (m == nullptr) return false;
       d.writeBytes("save/config", customSettings());
       fillUp(d.file("save/filler"));
       return true;
     },
     "Couldn't write save/config: No space left on device\n", true,
     [](const GameDir& d) {
       EXPECT_EQ(d.readBytes("save/config"), customSettings());
       EXPECT_EQ(namesIn(d.file("save")),
                 (std::vector<std::string>{"config", "filler", "velmorine.lock"}));
     }},
    {"ConfigIsAFolder",
     [](const GameDir& d, auto&, std::string&) {
       fs::create_directories(d.file("save/config/inside"));
       return true;
     },
     "Couldn't write save/config: Is a directory\n", false,
     [](const GameDir& d) { EXPECT_TRUE(fs::is_directory(d.file("save/config/inside"))); }},
    {"ConfigIsAFifo",
     [](const GameDir& d, auto&, std::string&) {
       return mkfifo(d.file("save/config").c_str(), 0600) == 0;
     },
     "", false, [](const GameDir&) {}},
    // A null device of the case's own where it may make one (as root, who could also replace
    // the system's): a store that followed the link would replace it, never /dev/null.
    {"ConfigLinksToDevNull",
     [](const GameDir& d, auto&, std::string&) {
       const std::string null = nullDeviceFor(d);
       fs::create_symlink(null, d.file("save/config"));
       return true;
     },
     "", false,
     [](const GameDir& d) {
       // The store replaced the link with a file of its own instead of writing through it.
       EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d.file("save/config"))));
       EXPECT_TRUE(fs::is_character_file(nullDeviceFor(d)));
     }},
    {"ConfigIsEmpty",
     [](const GameDir& d, auto&, std::string&) {
       d.writeBytes("save/config", {});
       return true;
     },
     "", false, [](const GameDir&) {}},
    {"ConfigIsCutShort",
     [](const GameDir& d, auto&, std::string&) {
       std::vector<std::uint8_t> bytes = customSettings();
       bytes.resize(2000);  // what a power cut during a store on a FAT card can leave
       d.writeBytes("save/config", bytes);
       return true;
     },
     "", false, [](const GameDir&) {}},
    {"LinkAtTheTemporaryName",
     [](const GameDir& d, auto&, std::string&) {
       d.writeBytes("save/config", customSettings());
       d.writeText("outside.txt", "not the game's");
       fs::create_symlink(d.file("outside.txt"), d.file("save/config.tmp"));
       return true;
     },
     "", true,
     [](const GameDir& d) {
       EXPECT_EQ(readTextFile(d.file("outside.txt")), "not the game's");
       EXPECT_TRUE(fs::is_symlink(d.file("save/config.tmp")));
     }},
    // Another writer's half-written store (an older copy of the game) is not the game's to remove.
    {"ForeignTemporaryFile",
     [](const GameDir& d, auto&, std::string&) {
       d.writeBytes("save/config", customSettings());
       d.writeText("save/config.tmp", "half of another copy's store");
       return true;
     },
     "", true,
     [](const GameDir& d) {
       EXPECT_EQ(readTextFile(d.file("save/config.tmp")), "half of another copy's store");
     }},
    {"FolderAtTheTemporaryName",
     [](const GameDir& d, auto&, std::string&) {
       d.writeBytes("save/config", customSettings());
       fs::create_directories(d.file("save/config.tmp"));
       return true;
     },
     "", true, [](const GameDir& d) { EXPECT_TRUE(fs::is_directory(d.file("save/config.tmp"))); }},
    // What a store of a crashed run left is cleared by the next run, which holds the lock.
    {"LeftoversOfACrashedRun",
     [](const GameDir& d, auto&, std::string&) {
       d.writeBytes("save/config", customSettings());
       d.writeText("save/config.4242-1.tmp", "crashed");
       d.writeText("replay/0/replay_data_j0.dat.4242-2.tmp", "crashed");
       return true;
     },
     "", true,
     [](const GameDir& d) {
       EXPECT_FALSE(d.exists("save/config.4242-1.tmp"));
       EXPECT_FALSE(d.exists("replay/0/replay_data_j0.dat.4242-2.tmp"));
     }},
    // A settings file kept elsewhere behind a link (a dotfile manager's) is read and stored
    // through the link, which stays.
    {"ConfigIsALink",
     [](const GameDir& d, auto&, std::string&) {
       fs::create_directories(d.file("dotfiles"));
       d.writeBytes("dotfiles/config", customSettings());
       fs::create_symlink("../dotfiles/config", d.file("save/config"));
       return true;
     },
     "", true,
     [](const GameDir& d) {
       EXPECT_TRUE(fs::is_symlink(d.file("save/config")));
       EXPECT_EQ(d.readWords("dotfiles/config").size(), 1024u);
     }},
    // A store through a linked settings file makes its temporary file beside the link's target:
    // what a crashed one left there is cleared too, and only that file's.
    {"LeftoversBesideALinkedConfig",
     [](const GameDir& d, auto&, std::string&) {
       fs::create_directories(d.file("dotfiles"));
       d.writeBytes("dotfiles/config", customSettings());
       fs::create_symlink("../dotfiles/config", d.file("save/config"));
       d.writeText("dotfiles/config.4242-1.tmp", "crashed");
       d.writeText("dotfiles/notes.4242-1.tmp", "another program's");
       d.writeText("dotfiles/config.tmp", "another program's");
       return true;
     },
     "", true,
     [](const GameDir& d) {
       EXPECT_FALSE(d.exists("dotfiles/config.4242-1.tmp"));
       EXPECT_TRUE(d.exists("dotfiles/notes.4242-1.tmp"));
       EXPECT_TRUE(d.exists("dotfiles/config.tmp"));
     }},
    {"FifosForAPictureASoundAndTheDebugFile",
     [](const GameDir& d, auto&, std::string&) {
       d.writeBytes("save/config", customSettings());
       d.writeBmp("image/color.bmp", 8, 8, 1);
       return mkfifo(d.file("image/a_logo.bmp").c_str(), 0600) == 0 &&
              mkfifo(d.file("sound/se/msg.wav").c_str(), 0600) == 0 &&
              mkfifo(d.file("sound/bgm/01.ogg").c_str(), 0600) == 0 &&
              mkfifo(d.file("debug.txt").c_str(), 0600) == 0;
     },
     "", true, [](const GameDir&) {}},
};

class HostileFiles : public ::testing::TestWithParam<HostileCase> {};

}  // namespace

// Each case: the run ends by itself, starts from the stored settings where they are sound and
// from the defaults where they are not, leaves what it found intact, names a failed store on
// stderr and otherwise says nothing; its status is 0, or 3 where a store failed.
TEST_P(HostileFiles, RunEndsKeepsWhatItFoundAndSaysWhatFailed) {
  const HostileCase& c = GetParam();
  GameDir dir;
  std::unique_ptr<Mount> mount;
  std::string why;
  if (!c.prepare(dir, mount, why)) GTEST_SKIP() << why;

  const RunnerRun run = runRunner(dir.path(), {"--frames", "30", "--trace", "trace.txt"});
  ASSERT_FALSE(run.hung) << "the run did not end";
  EXPECT_EQ(run.status, c.message.find("Couldn't write") != std::string::npos ? 3 : 0)
      << run.stderrText;
  EXPECT_EQ(run.stderrText, c.message);
  const std::vector<TraceLine> trace = readTrace(dir.file("trace.txt"));
  ASSERT_EQ(trace.size(), 30u);
  EXPECT_EQ(trace[0].at("masterVolume"), c.keepsStoredSettings ? 77 : 128);
  c.check(dir);

  // Where the store could be made, damage found at the start does not outlive the run.
  if (c.message.empty()) {
    const std::vector<std::int32_t> config = dir.readWords("save/config");
    ASSERT_EQ(config.size(), 1024u);
    EXPECT_EQ(config[60], c.keepsStoredSettings ? 77 : 128);
    EXPECT_EQ(config[5], 13);  // B still decides
    EXPECT_EQ(config[308], c.keepsStoredSettings ? 12 : 99);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFiles, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A copy that cannot take the save folder's lock, though the folder takes files, would clear
// another running copy's store in flight and store its settings over that one's records: it
// says why and ends with status 1, touching nothing.
TEST(SaveFolderLock, ACopyThatCannotTakeItSaysWhyAndTouchesNothing) {
  struct Case {
    const char* name;
    std::function<void(const GameDir&)> make;
    const char* why;
  };
  const Case cases[] = {
      {"a folder", [](const GameDir& d) { fs::create_directories(d.file("save/velmorine.lock")); },
       "Is a directory"},
      {"a link",
       [](const GameDir& d) {
         d.writeText("elsewhere", "");
         fs::create_symlink(d.file("elsewhere"), d.file("save/velmorine.lock"));
       },
       "it is a symbolic link"},
      {"a FIFO", [](const GameDir& d) { mkfifo(d.file("save/velmorine.lock").c_str(), 0600); },
       "it is not a regular file"},
  };
  for (const Case& c : cases) {
    GameDir dir;
    c.make(dir);
    dir.writeBytes("save/config", customSettings());
    dir.writeText("save/config.4242-1.tmp", "another copy's store in flight");
    const RunnerRun run = runRunner(dir.path(), {"--frames", "30"}, std::chrono::seconds(30));
    ASSERT_FALSE(run.hung) << c.name;
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.stderrText, std::string("velmorine: Velmorine cannot lock its save folder "
                                          "(save/velmorine.lock: ") +
                                  c.why +
                                  "), so it does not play: another copy's saves could "
                                  "be lost.\n")
        << c.name;
    EXPECT_EQ(readTextFile(dir.file("save/config.4242-1.tmp")), "another copy's store in flight")
        << c.name;
    EXPECT_EQ(dir.readBytes("save/config"), customSettings()) << c.name;
    EXPECT_FALSE(dir.exists("replay/0/replay_data_j0.dat")) << c.name;
  }
}

// SIGTERM or SIGINT end a run like the quit chord: the scene ends, shut-down stores the
// settings, the status is 0.
TEST(RunnerSignals, TermAndIntEndTheRunLikeTheQuitChord) {
  for (const int signal : {SIGTERM, SIGINT}) {
    GameDir dir;
    // Signalled once it is well into its frames.
    const auto signalWhenRunning = [&](pid_t pid) {
      for (int i = 0; i < 3000; ++i) {
        std::error_code ec;
        const auto size = fs::file_size(dir.file("trace.txt"), ec);
        if (!ec && size >= 16384) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      kill(pid, signal);
    };
    const RunnerRun run = runRunner(dir.path(), {"--trace", "trace.txt"}, std::chrono::seconds(60),
                                    signalWhenRunning);
    ASSERT_FALSE(run.hung) << strsignal(signal) << " did not end the run";
    EXPECT_EQ(run.status, 0) << strsignal(signal) << run.stderrText;
    const std::vector<TraceLine> trace = readTrace(dir.file("trace.txt"));
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().at("next"), 0);
    const std::vector<std::int32_t> config = dir.readWords("save/config");
    ASSERT_EQ(config.size(), 1024u) << "shut-down stores the settings";
    EXPECT_EQ(config[107] + 60 * config[108] + 3600 * config[109],
              static_cast<std::int32_t>(trace.size()));
  }
}

// An input file must be a regular file of sane size; anything else is refused before the game
// starts (status 2, one message), instead of being read for ever or taken as empty.
TEST(RunnerInput, OnlyARegularFileOfSaneSize) {
  struct Case {
    const char* name;
    std::function<std::string(const GameDir&)> make;  // the path to pass
    const char* says;
  };
  const Case cases[] = {
      {"endless device", [](const GameDir&) { return std::string("/dev/zero"); },
       "not a regular file"},
      {"folder",
       [](const GameDir& d) {
         fs::create_directory(d.file("input.d"));
         return std::string("input.d");
       },
       "not a regular file"},
      {"FIFO",
       [](const GameDir& d) {
         mkfifo(d.file("input.fifo").c_str(), 0600);
         return std::string("input.fifo");
       },
       "not a regular file"},
      {"17 MiB",
       [](const GameDir& d) {
         std::ofstream(d.file("big.txt")) << "1 A\n";
         fs::resize_file(d.file("big.txt"), 17u << 20);
         return std::string("big.txt");
       },
       "larger than"},
  };
  for (const Case& c : cases) {
    GameDir dir;
    const RunnerRun run =
        runRunner(dir.path(), {"--frames", "5", "--input", c.make(dir)}, std::chrono::seconds(30));
    ASSERT_FALSE(run.hung) << c.name;
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_NE(run.stderrText.find(c.says), std::string::npos) << c.name << ": " << run.stderrText;
    EXPECT_FALSE(dir.exists("save/config")) << c.name << ": nothing runs before the input is read";
  }
}

// A trace or dump that cannot be written is an error: one message, status 2. A failure found
// mid-run ends the run as the quit chord would, so the settings are still stored.
TEST(RunnerOutput, FailedTraceOrDumpIsAnError) {
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(const GameDir&)> args;
    bool gameRan;
  };
  const Case cases[] = {
      {"trace on a full device",
       [](const GameDir&) {
         return std::vector<std::string>{"--trace", "/dev/full"};
       },
       true},
      {"dump folder is a file",
       [](const GameDir& d) {
         d.writeText("shots", "a file");
         return std::vector<std::string>{"--dump", "shots"};
       },
       false},
      {"one dump cannot be written",
       [](const GameDir& d) {
         fs::create_directories(d.file("shots/frame-000003.bmp"));
         return std::vector<std::string>{"--dump", "shots"};
       },
       true},
  };
  for (const Case& c : cases) {
    GameDir dir;
    std::vector<std::string> args = c.args(dir);
    args.insert(args.end(), {"--frames", "200"});
    const RunnerRun run = runRunner(dir.path(), args);
    ASSERT_FALSE(run.hung) << c.name;
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(lineCount(run.stderrText), 1u) << c.name << ": " << run.stderrText;
    EXPECT_NE(run.stderrText.find("cannot"), std::string::npos) << c.name;
    EXPECT_EQ(dir.exists("save/config"), c.gameRan) << c.name;
  }
}

// Two copies on one save folder, again and again: the second says so in one line and ends with 1
// without touching the saves; the first plays on and its store at the end is whole and its own.
TEST(TwoCopies, TheSecondIsRefusedAndTheFirstKeepsItsSaves) {
  for (int round = 0; round < 10; ++round) {
    GameDir dir;
    dir.writeBytes("save/config", customSettings());
    RunnerRun second;
    const auto startSecondThenStop = [&](pid_t first) {
      // The first holds the folder once its frames run (paced in real time, so that its trace
      // stays short however slowly the second starts, as under the sanitizers).
      for (int i = 0; i < 3000 && lineCount(readTextFile(dir.file("trace.txt"))) < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      second = runRunner(dir.path(), {"--frames", "20"}, std::chrono::seconds(30), {},
                         "second-stderr.txt");
      EXPECT_EQ(dir.readBytes("save/config"), customSettings()) << "round " << round;
      kill(first, SIGTERM);
    };
    const RunnerRun first = runRunner(dir.path(), {"--realtime", "--trace", "trace.txt"},
                                      std::chrono::seconds(60), startSecondThenStop);
    ASSERT_FALSE(second.hung) << "round " << round;
    EXPECT_EQ(second.status, 1) << "round " << round << ": " << second.stderrText;
    EXPECT_EQ(lineCount(second.stderrText), 1u) << second.stderrText;
    EXPECT_NE(second.stderrText.find("already running"), std::string::npos) << second.stderrText;
    ASSERT_FALSE(first.hung) << "round " << round;
    EXPECT_EQ(first.status, 0) << first.stderrText;
    const std::vector<std::int32_t> config = dir.readWords("save/config");
    ASSERT_EQ(config.size(), 1024u) << "round " << round;
    EXPECT_EQ(config[60], 77) << "round " << round;
    EXPECT_EQ(config[308], 12) << "round " << round;
    EXPECT_EQ(config[107] + 60 * config[108] + 3600 * config[109],
              static_cast<std::int32_t>(readTrace(dir.file("trace.txt")).size()))
        << "round " << round << ": the play time is the first copy's";
  }
}

// Started with stderr closed, the runner's trace must not take descriptor 2: the message of a
// failed store would land in the middle of it.
TEST(RunnerOutput, AClosedStderrNeverTakesTheTrace) {
  GameDir dir;
  fs::remove_all(dir.file("save"));  // the store at the end fails and says so
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    close(2);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(VELMORINE_RUN_PATH, VELMORINE_RUN_PATH, "--frames", "5", "--trace", "trace.txt",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 3) << "the status of a failed store";
  const std::string trace = readTextFile(dir.file("trace.txt"));
  EXPECT_EQ(lineCount(trace), 5u) << trace;
  EXPECT_EQ(trace.find("Couldn't"), std::string::npos) << trace;
}
