// The cross-CPU comparison of two runs: identical runs pass, and each kind of difference fails
// and is named (trace key, frame dump pixel, file and word). A comparison that passed everything
// would let every CPU through unseen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "support/game_dir.h"

namespace fs = std::filesystem;

namespace {

// Two runs as tools/cpu/play.sh leaves them: three frames, their dumps, the written files.
void writeRun(const GameDir& dir, const std::string& run) {
  // The comparison's messages name files relative to game/, such as save/config, so the same
  // layout has to stand under both run names for the paths to match.
  fs::create_directories(dir.file(run + "/dumps"));
  fs::create_directories(dir.file(run + "/game/save"));
  fs::create_directories(dir.file(run + "/game/replay/0"));
  dir.writeText(run + "/trace.txt",
                "frame=1 scene=5 titleCursor=0\nframe=2 scene=1 titleCursor=0\n"
                "frame=3 scene=1 titleCursor=2\n");
  // Empty, as the RunnerFailed case signals its failure through this file and nothing else.
  dir.writeText(run + "/output.txt", "");
  for (int f = 1; f <= 3; ++f) {
    dir.writeBmp(run + "/dumps/frame-00000" + std::to_string(f) + ".bmp", 8, 4, 7);
  }
  std::vector<std::int32_t> config(1024, 0);
  // Word 60 starts at byte 240. The value 128 is 0x00000080, which reads 0x80000000 with its bytes
  // reversed, so a byte order mistake shows in this word while the zeros around it would hide one.
  config[60] = 128;
  dir.writeWords(run + "/game/save/config", config);
  dir.writeWords(run + "/game/replay/0/replay_data_j0.dat", std::vector<std::int32_t>(40, 1));
}

// What one run of the comparison gave. The status stays -1 unless the command exits normally, so a
// killed command matches neither the 0 nor the 1 the tests expect.
struct Result {
  int status = -1;
  std::string output;
};

// Runs the comparison command through the shell, with x86 as the reference side and s390x as the
// side under test, and collects its exit status and everything it prints. Standard error is folded
// into the same stream, so a message is found whichever of the two it was written to.
Result compare(const GameDir& dir) {
  const std::string command = std::string(VELMORINE_COMPARE_PATH) + " demo x86 '" +
                              dir.file("x86") + "' s390x '" + dir.file("s390x") + "' 2>&1";
  Result r;
  std::FILE* p = popen(command.c_str(), "r");
  char buffer[512];
  // fread adds no terminating zero, so exactly n bytes are appended. The loop ends at the first
  // empty read, once the command has closed its output.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
    r.output.append(buffer, n);
  // Closing comes after the output is drained: pclose waits for the command, and its result is a
  // wait status that must be unpacked to get the exit code.
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// One way to spoil a run. The change edits files of a finished s390x run, and said is the text
// expected right after "s390x: demo: ".
struct Case {
  const char* name;
  std::function<void(const GameDir&)> change;  // of the s390x run
  const char* said;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it, a failure would
// show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class CompareTest : public ::testing::TestWithParam<Case> {};

// Both sides start from the same writeRun, so the case's change is the only difference there is to
// name. Exactly status 1 is required, which keeps a command that died or could not be started from
// counting as a difference found.
TEST_P(CompareTest, NamesTheFirstDifference) {
  const Case& c = GetParam();
  GameDir dir;
  writeRun(dir, "x86");
  writeRun(dir, "s390x");
  c.change(dir);
  const Result r = compare(dir);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find(std::string("s390x: demo: ") + c.said), std::string::npos) << r.output;
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Runs, CompareTest,
    ::testing::Values(
        Case{"TraceKey",
             [](const GameDir& d) {
               d.writeText("s390x/trace.txt",
                           "frame=1 scene=5 titleCursor=0\nframe=2 scene=1 titleCursor=0\n"
                           "frame=3 scene=1 titleCursor=255\n");
             },
             "first differing frame 3, key titleCursor: x86 2, s390x 255"},
        // A trace written in a Windows text mode: every line ends in CR LF.
        Case{"TraceLineEnds",
             [](const GameDir& d) {
               // The CR stays attached to the last value of each line, so frame 1 already differs
               // although its number is the same. The expected message spells the CR as a
               // backslash and an r.
               d.writeText("s390x/trace.txt",
                           "frame=1 scene=5 titleCursor=0\r\nframe=2 scene=1 titleCursor=0\r\n"
                           "frame=3 scene=1 titleCursor=2\r\n");
             },
             "first differing frame 1, key titleCursor: x86 0, s390x 0\\r"},
        Case{"TraceCutShort",
             [](const GameDir& d) {
               d.writeText("s390x/trace.txt", "frame=1 scene=5 titleCursor=0\n");
             },
             "the s390x trace ends after 1 of 3 frames"},
        Case{"DumpPixel",
             [](const GameDir& d) {
               std::vector<std::uint8_t> pixels(32, 7);
               // Index 13 of the 32 pixels; the message gives the column first, hence (5, 1).
               pixels[1 * 8 + 5] = 9;  // row 1 from the top, column 5
               d.writeBmpPixels("s390x/dumps/frame-000002.bmp", 8, 4, pixels);
             },
             "first differing frame dump: frame 2, first at pixel (5, 1)"},
        Case{"DumpMissing",
             [](const GameDir& d) { fs::remove(d.file("s390x/dumps/frame-000003.bmp")); },
             "frame dumps on one side only: x86 only: frame-000003.bmp"},
        // The fault a big-endian CPU made: a word stored in its own byte order.
        Case{"FileWord",
             [](const GameDir& d) {
               std::vector<std::int32_t> config(1024, 0);
               // The message counts bytes from 1 but words from 0: 60 * 4 + 1 = 241.
               config[60] = static_cast<std::int32_t>(0x80000000u);
               d.writeWords("s390x/game/save/config", config);
             },
             "save/config differs from byte 241, word 60: x86 0x00000080, s390x 0x80000000"},
        Case{"FileShort",
             [](const GameDir& d) {
               // The 39 words left equal those of the x86 file, so only the length tells them
               // apart: 156 bytes against 160.
               d.writeWords("s390x/game/replay/0/replay_data_j0.dat",
                            std::vector<std::int32_t>(39, 1));
             },
             "replay/0/replay_data_j0.dat: x86 160 bytes, s390x 156 bytes"},
        Case{"FileMissing",
             [](const GameDir& d) { fs::remove(d.file("s390x/game/replay/0/replay_data_j0.dat")); },
             "written files differ: x86 [replay/0/replay_data_j0.dat save/config], s390x "
             "[save/config]"},
        Case{"RunnerFailed",
             [](const GameDir& d) {
               // Trace, dumps and written files still match here, so the failure has to be picked
               // up from the runner's output alone.
               d.writeText("s390x/output.txt",
                           "qemu: uncaught target signal 11\nexit status 139\n");
             },
             "the s390x runner failed: qemu: uncaught target signal 11"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The counterpart of the cases above: a comparison that failed everything would pass them all, but
// not this.
TEST(Compare, IdenticalRunsPass) {
  GameDir dir;
  writeRun(dir, "x86");
  writeRun(dir, "s390x");
  const Result r = compare(dir);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("s390x: demo: identical to x86: 3 frames, 3 frame dumps, files: "
                          "replay/0/replay_data_j0.dat save/config"),
            std::string::npos)
      << r.output;
}

}  // namespace
