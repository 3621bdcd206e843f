// The whole program through the headless runner: start-up without files, shut-down storing the
// settings, the quit chord, the runner's input files, dumps and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "support/game_dir.h"
#include "support/runner.h"

namespace fs = std::filesystem;

// The folder holds no settings at the start, so the values checked at the end are the built-in
// defaults plus what 130 frames added, and they reach save/config through the store at shut-down.
TEST(Program, StartsWithoutAnyFileAndStoresTheSettingsAtShutDown) {
  GameDir dir;
  const RunResult run = runGame(dir.path(), {"--frames", "130", "--trace", "trace.txt"});
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<TraceLine> trace = readTrace(dir.file("trace.txt"));
  ASSERT_EQ(trace.size(), 130u);
  EXPECT_EQ(trace[0].at("scene"), 5);    // the logo always comes first
  EXPECT_EQ(trace[0].at("soundOn"), 0);  // no effects: silence, not a crash
  const std::vector<std::int32_t> config = dir.readWords("save/config");
  // 1024 words are the whole 4096-byte image. The assertion stops the test here on a short file,
  // before the indexing below could read past the end.
  ASSERT_EQ(config.size(), 1024u);
  EXPECT_EQ(config[60], 128);  // default volume
  EXPECT_EQ(config[100], 1);
  EXPECT_EQ(config[121], 50);
  EXPECT_EQ(config[308], 99);
  // 130 frames of play time: 2 seconds and 10 frames.
  EXPECT_EQ(config[107], 10);
  EXPECT_EQ(config[108], 2);
  // Beside the settings, only the lock that kept the folder this run's: no temporary file.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.file("save"))) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives its entries in no set order, so they are sorted before the
  // comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"config", "velmorine.lock"}));
}

// The second run has to load what the first stored and count on from there: 50 + 50 = 100 frames,
// which is 1 second (word 108) and 40 frames (word 107). Starting again from the defaults would
// leave 0 and 50.
TEST(Program, PlayTimeAddsUpAcrossRuns) {
  GameDir dir;
  ASSERT_EQ(runGame(dir.path(), {"--frames", "50"}).status, 0);
  ASSERT_EQ(runGame(dir.path(), {"--frames", "50"}).status, 0);
  const std::vector<std::int32_t> config = dir.readWords("save/config");
  EXPECT_EQ(config[107], 40);
  EXPECT_EQ(config[108], 1);
}

TEST(Program, QuitChordEndsTheRunAfterThatFrame) {
  GameDir dir;
  // No --frames limit is given here, so it is the chord that has to end the run. Input frames
  // count from 1, and the frame that sees the chord is still finished and traced: ten trace lines,
  // the last with next at 0.
  const RunResult run = runGame(dir.path(), {"--trace", "trace.txt"}, "10 START+L+R\n");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<TraceLine> trace = readTrace(dir.file("trace.txt"));
  ASSERT_EQ(trace.size(), 10u);
  EXPECT_EQ(trace.back().at("next"), 0);
  EXPECT_TRUE(dir.exists("save/config"));
}

TEST(Program, StartAndLWithoutRDoNotQuit) {
  GameDir dir;
  // The two buttons stay held from frame 5 to the limit, so a full 20 trace lines show that none
  // of those frames ended the run.
  const RunResult run =
      runGame(dir.path(), {"--frames", "20", "--trace", "trace.txt"}, "5 START+L\n");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(readTrace(dir.file("trace.txt")).size(), 20u);
}

TEST(Program, VolumeButtonsReachTheStoredSettings) {
  GameDir dir;
  // Frame n is trace[n - 1], and a new press moves the volume by 10. From 128, the presses at
  // frames 3, 5 and 7 give 118, 108 and 98. At frame 8 up is pressed while down stays held: 108.
  // At frame 10 up is merely still held, so nothing changes until it is released at 12 and pressed
  // again at 13: 118.
  const char* input =
      "3 VOLDOWN\n4 -\n5 VOLDOWN\n6 -\n7 VOLDOWN\n8 VOLDOWN+VOLUP\n"
      "# a held button presses once only\n10 VOLUP\n12 -\n13 VOLUP\n";
  ASSERT_EQ(runGame(dir.path(), {"--frames", "20", "--trace", "trace.txt"}, input).status, 0);
  const std::vector<TraceLine> trace = readTrace(dir.file("trace.txt"));
  EXPECT_EQ(trace[2].at("masterVolume"), 118);
  EXPECT_EQ(trace[4].at("masterVolume"), 108);
  EXPECT_EQ(trace[6].at("masterVolume"), 98);
  EXPECT_EQ(trace[7].at("masterVolume"), 108);  // up newly pressed; down still held
  EXPECT_EQ(trace[10].at("masterVolume"), 108);
  EXPECT_EQ(trace[19].at("masterVolume"), 118);
  EXPECT_EQ(dir.readWords("save/config")[60], 118);
}

TEST(Runner, InputHoldsFromItsFrameOn) {
  GameDir dir;
  const char* input =
      "# diagonals fold into both directions\n"
      "\n"
      "4 UPLEFT\n"
      "6 15+a   # by number and in lower case\n"
      "8 -\n";
  // The held value is a mask with one bit per raw button number. Frame 4 (trace[3]) sets bits 0
  // and 2 for the diagonal, and frame 5 has no line of its own, so it keeps them. Frame 6 replaces
  // the set with bits 15 and 12 instead of adding to it, and the lone dash at frame 8 releases
  // everything.
  ASSERT_EQ(runGame(dir.path(), {"--frames", "9", "--trace", "trace.txt"}, input).status, 0);
  const std::vector<TraceLine> trace = readTrace(dir.file("trace.txt"));
  ASSERT_EQ(trace.size(), 9u);
  EXPECT_EQ(trace[2].at("held"), 0);
  EXPECT_EQ(trace[3].at("held"), (1 << 0) | (1 << 2));
  EXPECT_EQ(trace[4].at("held"), (1 << 0) | (1 << 2));
  EXPECT_EQ(trace[5].at("held"), (1 << 15) | (1 << 12));
  EXPECT_EQ(trace[7].at("held"), 0);
}

TEST(Runner, BadInputNamesItsLine) {
  struct Case {
    const char* input;
    const char* line;
  };
  const Case cases[] = {
      {"1 A\n2 NOPE\n", "line 2"}, {"5 A\n3 B\n", "line 2"}, {"1 A\n\n# ok\nx B\n", "line 4"},
      {"1 A B\n", "line 1"},       {"0 A\n", "line 1"},      {"1 19\n", "line 1"},
      {"1\n", "line 1"},           {"1 A++B\n", "line 1"},
  };
  for (const Case& c : cases) {
    GameDir dir;
    const RunResult run = runGame(dir.path(), {"--frames", "5"}, c.input);
    EXPECT_EQ(run.status, 2) << c.input;
    EXPECT_NE(run.stderrText.find(c.line), std::string::npos) << run.stderrText;
    EXPECT_FALSE(dir.exists("save/config")) << "nothing may run before the input is checked";
  }
}

TEST(Runner, BadArgumentsExitWithTwo) {
  // These cover a missing value, zero, words where numbers belong, an unknown option, a range that
  // runs backwards and an input file that does not exist.
  const std::vector<std::vector<std::string>> cases = {
      {"--frames"},
      {"--frames", "0"},
      {"--frames", "ten"},
      {"--bogus"},
      {"--dump-frames", "3-1"},
      {"--input", "no-such-file.txt"},
      {"--dump-frames", "a"},
  };
  for (const auto& args : cases) {
    GameDir dir;
    EXPECT_EQ(runGame(dir.path(), args).status, 2) << args[0];
  }
}

// --realtime paces each frame to 16 ms of the clock, where virtual time runs as fast as the
// machine can. The same run on virtual time measures what start-up and drawing cost, so that
// the pacing is what is left; the bounds are loose, as a busy machine makes frames late.
TEST(Runner, RealtimePacesFramesByTheClock) {
  GameDir dir;
  constexpr int kFrames = 300;
  // 300 frames of 16 ms make 4.8 seconds.
  constexpr double kPaced = kFrames * 0.016;
  const auto timed = [&](std::vector<std::string> args) {
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = runGame(dir.path(), args);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return took.count();
  };
  const double virtualTime = timed({"--frames", std::to_string(kFrames)});
  const double realTime = timed({"--frames", std::to_string(kFrames), "--realtime"});
  // The total also contains start-up and drawing, which can only lengthen it, so the lower bound
  // can be tight: 0.95 of 4.8 is 4.56 seconds.
  EXPECT_GE(realTime, 0.95 * kPaced) << "frames came early";
  // A ratio of 1 means that pacing added exactly the expected time: 5.2 s paced against 0.4 s on
  // virtual time gives 4.8 / 4.8. The bounds below accept from 2.4 to 14.4 added seconds.
  const double ratio = (realTime - virtualTime) / kPaced;
  EXPECT_GE(ratio, 0.5) << realTime << " s paced, " << virtualTime << " s on virtual time";
  EXPECT_LE(ratio, 3.0) << realTime << " s paced, " << virtualTime << " s on virtual time";
}

TEST(Runner, DumpsChosenFramesWithTheScreenPalette) {
  GameDir dir;
  // The two pictures have separate parts: this one supplies the palette, while the logo fills the
  // screen with index 42, which the pixel checks look for.
  dir.writeBmp("image/color.bmp", 8, 8, 3);
  dir.writeBmp("image/a_logo.bmp", 320, 240, 42);
  const RunResult run =
      runGame(dir.path(), {"--frames", "8", "--dump", "shots", "--dump-frames", "2,5-6"});
  ASSERT_EQ(run.status, 0) << run.stderrText;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.file("shots"))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"frame-000002.bmp", "frame-000005.bmp", "frame-000006.bmp"}));
  const IndexedImage shot = readIndexedBmp(dir.file("shots/frame-000005.bmp"));
  ASSERT_EQ(shot.w, 320);
  ASSERT_EQ(shot.h, 240);
  EXPECT_EQ(shot.at(0, 0), 42);
  EXPECT_EQ(shot.at(319, 239), 42);
  // The palette stored in the dump is the one of image/color.bmp.
  const std::vector<std::uint8_t> bytes = dir.readBytes("shots/frame-000005.bmp");
  // A BMP starts with a 14-byte file header, and the next header begins with its own size, low
  // byte first; the palette follows it. With a 40-byte header that is offset 54. Entries take four
  // bytes in the order blue, green, red, reserved, so the red of colour 42 is at 54 + 168 + 2 =
  // 224.
  const std::size_t paletteAt = 14 + (bytes[14] | (bytes[15] << 8));
  const SDL_Color c = fixturePaletteColor(42);
  EXPECT_EQ(bytes[paletteAt + 4 * 42 + 2], c.r);
  EXPECT_EQ(bytes[paletteAt + 4 * 42 + 1], c.g);
  EXPECT_EQ(bytes[paletteAt + 4 * 42 + 0], c.b);
}

TEST(Program, FailingVideoEndsWithStatusOneAndTouchesNothing) {
  GameDir dir;
  dir.writeBmp("image/color.bmp", 8, 8, 3);  // a game directory: the desktop program stays in it
  // This starts the desktop program itself, not the headless runner, under a video driver name
  // that SDL does not have.
  const std::string program = builtGameDir() + "/velmorine";
  const std::string command =
      "cd '" + dir.path() + "' && SDL_VIDEODRIVER=no-such-driver '" + program + "' > out.txt 2>&1";
  // std::system returns a wait status, not the exit code, hence the WIFEXITED check before the
  // code is taken out. Both output streams go to out.txt, so the message is found whichever one
  // carries it.
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_FALSE(dir.exists("save/config"));
  // SDL itself could not start: the player is told why.
  const std::vector<std::uint8_t> out = dir.readBytes("out.txt");
  EXPECT_NE(std::string(out.begin(), out.end()).find("Couldn't initialize SDL: "),
            std::string::npos);
}
