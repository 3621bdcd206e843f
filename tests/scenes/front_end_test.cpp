// Logo, title and stage select through the real program: traces, screen dumps and the
// settings the runs leave behind.
#include <gtest/gtest.h>

#include "support/scenes_fixture.h"

namespace {

// Frames of the scene named in the trace.
std::vector<long> framesOf(const std::vector<TraceLine>& trace, int scene) {
  std::vector<long> frames;
  for (const TraceLine& t : trace) {
    if (t.at("scene") == scene) frames.push_back(t.at("frame"));
  }
  return frames;
}

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override { writeFrontEndFixture(dir_); }

  std::vector<TraceLine> run(const std::string& input, long frames,
                             std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--trace", "trace.txt"};
    if (frames > 0) {
      args.push_back("--frames");
      args.push_back(std::to_string(frames));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult result = runGame(dir_.path(), args, input);
    EXPECT_EQ(result.status, 0) << result.stderrText;
    return readTrace(dir_.file("trace.txt"));
  }

  std::vector<std::int32_t> settings() const { return dir_.readWords("save/config"); }

  GameDir dir_;
};

// The logo is skipped with B at frame 1 and the title opens at frame 3.
constexpr const char* kToTitle = "1 B\n2 -\n";
constexpr long kTitleFirstFrame = 3;

}  // namespace

TEST_F(FrontEnd, LogoLasts182FramesInSilence) {
  writeSettings(dir_, {{40, 7}});
  const std::vector<TraceLine> trace = run("", 190);
  const std::vector<long> logo = framesOf(trace, 5);
  ASSERT_EQ(logo.size(), 182u);
  EXPECT_EQ(logo.back(), 182);
  EXPECT_EQ(trace[181].at("logoFrames"), 182);
  EXPECT_EQ(trace[181].at("next"), 1);
  EXPECT_EQ(trace[182].at("scene"), 1);
  for (long f = 0; f < 182; ++f) ASSERT_EQ(trace[f].at("music"), 0) << f;
  EXPECT_EQ(trace[182].at("music"), 1);  // the title's music
  EXPECT_EQ(settings()[40], 0);          // leaving the logo clears the exit code
}

TEST_F(FrontEnd, OnlyXAndBSkipTheLogo) {
  struct Case {
    const char* button;
    bool skips;
  };
  const Case cases[] = {{"X", true},      {"B", true},      {"A", false},  {"Y", false},
                        {"START", false}, {"RIGHT", false}, {"UP", false}, {"SELECT", false}};
  for (const Case& c : cases) {
    const std::vector<TraceLine> trace = run(std::string("1 ") + c.button + "\n2 -\n", 5);
    // The press sampled in frame 1 is seen by the update of frame 2.
    EXPECT_EQ(trace[1].at("next"), c.skips ? 1 : 5) << c.button;
    EXPECT_EQ(trace[2].at("scene"), c.skips ? 1 : 5) << c.button;
  }
}

TEST_F(FrontEnd, LogoPictureFillsTheScreen) {
  run("", 3, {"--dump", "shots", "--dump-frames", "2"});
  const IndexedImage shot = readIndexedBmp(dir_.file("shots/frame-000002.bmp"));
  ASSERT_EQ(shot.w, 320);
  EXPECT_EQ(shot.at(0, 0), kLogoColour);
  EXPECT_EQ(shot.at(319, 239), kLogoColour);
}

TEST_F(FrontEnd, TitleCursorMovesAndWraps) {
  const std::string input = std::string(kToTitle) +
                            "5 LEFT\n6 -\n"     // new game -> quit
                            "7 RIGHT\n8 -\n"    // quit -> new game
                            "9 RIGHT\n10 -\n"   // -> stage select
                            "11 UP\n12 DOWN\n"  // up and down do nothing
                            "13 -\n";
  const std::vector<TraceLine> trace = run(input, 14);
  EXPECT_EQ(trace[kTitleFirstFrame - 1].at("titleCursor"), 0);
  EXPECT_EQ(trace[5].at("titleCursor"), 2);
  EXPECT_EQ(trace[7].at("titleCursor"), 0);
  EXPECT_EQ(trace[9].at("titleCursor"), 1);
  EXPECT_EQ(trace[13].at("titleCursor"), 1);
}

TEST_F(FrontEnd, BarStandsUnderTheChosenItem) {
  const std::string input = std::string(kToTitle) + "5 LEFT\n6 -\n";
  run(input, 7, {"--dump", "shots", "--dump-frames", "4,6"});
  struct Shot {
    const char* file;
    int barX;
  };
  for (const Shot& s : {Shot{"shots/frame-000004.bmp", 66}, Shot{"shots/frame-000006.bmp", 224}}) {
    const IndexedImage shot = readIndexedBmp(dir_.file(s.file));
    ASSERT_EQ(shot.w, 320) << s.file;
    EXPECT_EQ(shot.at(s.barX, 188), kBarColour) << s.file;
    EXPECT_EQ(shot.at(s.barX + 31, 191), kBarColour) << s.file;
    EXPECT_EQ(shot.at(s.barX + 32, 188), kTitleColour) << s.file;  // only 32x4 of the bar
    EXPECT_EQ(shot.at(s.barX, 192), kTitleColour) << s.file;
    EXPECT_EQ(shot.at(s.barX - 1, 188), kTitleColour) << s.file;
    EXPECT_EQ(shot.at(0, 0), kTitleColour) << s.file;
  }
}

TEST_F(FrontEnd, LeftAndDecideInOneFrameActOnTheMovedCursor) {
  const std::vector<TraceLine> trace = run(std::string(kToTitle) + "5 LEFT+B\n", 0);
  ASSERT_EQ(trace.size(), 6u);  // quit chosen in frame 6, the program ends
  EXPECT_EQ(trace.back().at("next"), 0);
  const std::vector<std::int32_t> config = settings();
  EXPECT_EQ(config[40], 10);  // quit's exit code
  EXPECT_EQ(config[123], -1);
}

TEST_F(FrontEnd, QuitClearsResumeStage) {
  writeSettings(dir_, {{123, 12}});
  run(std::string(kToTitle) + "5 LEFT\n6 -\n7 B\n", 0);
  const std::vector<std::int32_t> config = settings();
  EXPECT_EQ(config[123], -1);
  EXPECT_EQ(config[120], 12);  // the title took it as the start stage when it opened
}

TEST_F(FrontEnd, TitleLimitsTheStartStage) {
  struct Case {
    int startStage;
    int resumeStage;
    int after;
  };
  const Case cases[] = {{60, -1, 50}, {50, -1, 50}, {0, -1, 0},
                        {-5, -1, -5}, {3, 12, 12},  {3, 77, 50}};
  for (const Case& c : cases) {
    writeSettings(dir_, {{120, c.startStage}, {123, c.resumeStage}});
    // The quit chord leaves the title without touching the exit code or resumeStage.
    run(std::string(kToTitle) + "5 START+L+R\n", 0);
    const std::vector<std::int32_t> config = settings();
    EXPECT_EQ(config[120], c.after) << c.startStage << "/" << c.resumeStage;
    EXPECT_EQ(config[123], c.resumeStage);
    EXPECT_EQ(config[40], 0);
  }
}

TEST_F(FrontEnd, StageSelectRoundTrip) {
  const std::string input = std::string(kToTitle) +
                            "5 RIGHT\n6 -\n"
                            "7 B\n"          // opens the stage select in frame 8
                            "12 -\n"         // B held all along: no second decide
                            "14 Y\n15 -\n";  // cancel: back to the title in frame 15
  const std::vector<TraceLine> trace = run(input, 18, {"--dump", "shots", "--dump-frames", "10"});
  EXPECT_EQ(trace[7].at("next"), 6);
  const std::vector<long> select = framesOf(trace, 6);
  ASSERT_FALSE(select.empty());
  EXPECT_EQ(select.front(), 9);
  EXPECT_EQ(select.back(), 15);
  for (long f : select) EXPECT_EQ(trace[f - 1].at("music"), 0) << "frame " << f;
  EXPECT_EQ(trace[15].at("scene"), 1);
  EXPECT_EQ(trace[15].at("titleCursor"), 0);  // the cursor starts on new game again
  EXPECT_EQ(trace[15].at("music"), 1);
  EXPECT_EQ(readIndexedBmp(dir_.file("shots/frame-000010.bmp")).at(160, 120), kSelectColour);
}

TEST_F(FrontEnd, StageSelectClosesOnDecideToo) {
  const std::string input = std::string(kToTitle) + "5 RIGHT\n6 -\n7 B\n8 -\n10 B\n11 -\n";
  const std::vector<TraceLine> trace = run(input, 14);
  EXPECT_EQ(trace[10].at("scene"), 6);
  EXPECT_EQ(trace[10].at("next"), 1);
  EXPECT_EQ(trace[11].at("scene"), 1);
}

TEST_F(FrontEnd, QuitChordEndsEveryScene) {
  struct Case {
    const char* name;
    std::string input;
    long lastFrame;
  };
  const Case cases[] = {
      {"logo", "2 START+L+R\n", 2},
      {"title", std::string(kToTitle) + "6 START+L+R\n", 6},
      {"stage select", std::string(kToTitle) + "5 RIGHT\n6 -\n7 B\n8 -\n10 START+L+R\n", 10},
  };
  for (const Case& c : cases) {
    const std::vector<TraceLine> trace = run(c.input, 0);
    ASSERT_EQ(static_cast<long>(trace.size()), c.lastFrame) << c.name;
    EXPECT_EQ(trace.back().at("next"), 0) << c.name;
    EXPECT_TRUE(dir_.exists("save/config")) << c.name;
  }
}
