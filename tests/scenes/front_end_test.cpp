// Logo, title and stage select through the real program: traces, screen dumps and the
// settings the runs leave behind.
#include <gtest/gtest.h>

#include <filesystem>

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

// QUIT on the title ends the program with its exit code, clears resumeStage and writes no work
// save; left and decide in one frame act on the moved cursor.
TEST_F(FrontEnd, QuitFromTheTitle) {
  struct Case {
    const char* name;
    std::string input;
    std::size_t frames;  // quit chosen in the last, the program ends
  };
  const Case cases[] = {
      {"left, then decide", std::string(kToTitle) + "5 LEFT\n6 -\n7 B\n", 8},
      {"left and decide in one frame", std::string(kToTitle) + "5 LEFT+B\n", 6},
  };
  for (const Case& c : cases) {
    writeSettings(dir_, {{123, 12}});
    const std::vector<TraceLine> trace = run(c.input, 0);
    ASSERT_EQ(trace.size(), c.frames) << c.name;
    EXPECT_EQ(trace.back().at("next"), 0) << c.name;
    const std::vector<std::int32_t> config = settings();
    EXPECT_EQ(config[40], 10) << c.name;  // quit's exit code
    EXPECT_EQ(config[123], -1) << c.name;
    EXPECT_EQ(config[120], 12) << c.name;  // the title took it as the start stage when it opened
    EXPECT_FALSE(dir_.exists("save/work.sav")) << c.name;
  }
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

// The stage select opens in silence from the title's second item and closes back to the title
// on cancel or on decide; the title's cursor starts on new game again.
TEST_F(FrontEnd, StageSelectRoundTrip) {
  struct Case {
    const char* name;
    std::string input;
    long lastSelectFrame;
  };
  // Decide on the second item in frame 7 opens the stage select in frame 8.
  const std::string toSelect = std::string(kToTitle) + "5 RIGHT\n6 -\n7 B\n";
  const Case cases[] = {
      {"cancel", toSelect + "12 -\n14 Y\n15 -\n", 15},  // B held all along: no second decide
      {"decide", toSelect + "8 -\n10 B\n11 -\n", 11},
  };
  for (const Case& c : cases) {
    const std::vector<TraceLine> trace =
        run(c.input, c.lastSelectFrame + 3, {"--dump", "shots", "--dump-frames", "10"});
    EXPECT_EQ(trace[7].at("next"), 6) << c.name;
    const std::vector<long> select = framesOf(trace, 6);
    ASSERT_FALSE(select.empty()) << c.name;
    EXPECT_EQ(select.front(), 9) << c.name;
    EXPECT_EQ(select.back(), c.lastSelectFrame) << c.name;
    EXPECT_EQ(trace[c.lastSelectFrame - 1].at("next"), 1) << c.name;
    for (long f : select) EXPECT_EQ(trace[f - 1].at("music"), 0) << c.name << ", frame " << f;
    const TraceLine& title = trace[c.lastSelectFrame];
    EXPECT_EQ(title.at("scene"), 1) << c.name;
    EXPECT_EQ(title.at("titleCursor"), 0) << c.name;
    EXPECT_EQ(title.at("music"), 1) << c.name;
    EXPECT_EQ(readIndexedBmp(dir_.file("shots/frame-000010.bmp")).at(160, 120), kSelectColour)
        << c.name;
  }
}

// The quit chord ends every scene and the settings are stored; a stage still writes its work
// save, with the card on show, its slide, its symbol and the time left (the stage's first game
// frame is 9).
TEST_F(FrontEnd, QuitChordEndsEveryScene) {
  struct Case {
    const char* name;
    std::string input;
    long lastFrame;
    int cardShown;  // -1: not a stage
    long timeLeft;
  };
  const Case cases[] = {
      {"logo", "2 START+L+R\n", 2, -1, 0},
      {"title", std::string(kToTitle) + "6 START+L+R\n", 6, -1, 0},
      {"stage select", std::string(kToTitle) + "5 RIGHT\n6 -\n7 B\n8 -\n10 START+L+R\n", 10, -1, 0},
      {"stage", std::string(kToTitle) + "5 B\n6 -\n40 START+L+R\n", 40, 0, 1800 - (40 - 8)},
      {"stage, a card on show", std::string(kToTitle) + "5 B\n6 -\n20 RIGHT\n21 -\n25 START+L+R\n",
       25, 1, 1800 - (25 - 8)},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir_.file("save/work.sav"));
    const std::vector<TraceLine> trace = run(c.input, 0);
    ASSERT_EQ(static_cast<long>(trace.size()), c.lastFrame) << c.name;
    EXPECT_EQ(trace.back().at("next"), 0) << c.name;
    EXPECT_TRUE(dir_.exists("save/config")) << c.name;
    EXPECT_EQ(dir_.exists("save/work.sav"), c.cardShown >= 0) << c.name;
    if (c.cardShown < 0) continue;
    const std::vector<std::int32_t> work = dir_.readWords("save/work.sav");
    ASSERT_EQ(work.size(), 1024u) << c.name;
    EXPECT_EQ(work[0], c.cardShown) << c.name;
    EXPECT_EQ(work[1], trace.back().at("slideIn")) << c.name;
    EXPECT_EQ(work[4], trace.back().at("symbol")) << c.name;
    EXPECT_EQ(work[5], c.timeLeft) << c.name;
  }
}

// The road of one game: logo, title, new game, 1800 frames, the result, the title, quit.
TEST_F(FrontEnd, WholeRoadFromStartToQuit) {
  writeSettings(dir_, {{120, 7}});
  // Frame 7 is the stage's first; 9 to 1808 are its game frames; the result takes decide in
  // its 61st frame (1869); the leave frame follows and the title opens at 1871.
  const std::string input = std::string(kToTitle) +
                            "5 B\n6 -\n"
                            "20 RIGHT\n21 Y\n22 -\n"  // the first symbol dealt is 1: Y matches it
                            "1868 B\n1869 -\n"
                            "1873 LEFT\n1874 -\n1875 B\n";
  const std::vector<TraceLine> trace = run(input, 0);
  ASSERT_EQ(trace.size(), 1876u);
  std::vector<std::pair<int, long>> scenes;  // each scene and the frame it began
  for (const TraceLine& t : trace) {
    if (scenes.empty() || scenes.back().first != t.at("scene"))
      scenes.push_back({t.at("scene"), t.at("frame")});
  }
  EXPECT_EQ(scenes, (std::vector<std::pair<int, long>>{{5, 1}, {1, 3}, {2, 7}, {1, 1871}}));
  EXPECT_EQ(trace[1807].at("playState"), 2);
  EXPECT_EQ(trace[1806].at("playState"), 1);
  EXPECT_EQ(trace[1868].at("playState"), 10);  // decide taken in frame 1869
  EXPECT_EQ(trace[1868].at("score"), 1);
  EXPECT_EQ(trace[1870].at("music"), 1);  // the title's music again

  const std::vector<std::int32_t> config = settings();
  EXPECT_EQ(config[308], 1);  // the new record
  EXPECT_EQ(config[40], 10);  // left through the title's quit
  EXPECT_EQ(config[123], -1);
  EXPECT_EQ(config[70], 0);                             // set by the new game, cleared by the stage
  EXPECT_EQ(config[107] + 60 * config[108], 1 + 1876);  // the settings run counted one frame
  // The record's replay: game frame f read the buttons of frame f + 8, RIGHT (id 6) in frame 20
  // and Y (id 15) in 21; the first game after the start begins at random position 0.
  std::vector<std::int32_t> replay(36000, 0);
  replay[20 * 12 + 6] = 1;
  replay[20 * 13 + 15] = 1;
  EXPECT_EQ(dir_.readWords("replay/0/replay_data_j0.dat"), replay);
  // The stage's work save: left through the result, time run out, the last symbol kept.
  std::vector<std::int32_t> work(1024, 0);
  work[4] = 1;
  EXPECT_EQ(dir_.readWords("save/work.sav"), work);
  EXPECT_EQ(dir_.readBytes("save/item_wk.sav"), std::vector<std::uint8_t>(4096, 0));
}
