// Replays end to end through the runner and the program: a record-setting game is recorded
// frame by frame, plays back to the same trace and score, stores nothing, and damaged files
// are refused before anything runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "support/game_dir.h"
#include "support/mount.h"
#include "support/runner.h"
#include "support/spawn.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kReplay = "replay/0/replay_data_j0.dat";
constexpr int kGameFrames = 1800;
constexpr int kFrameWords = 20;
// A replay's stage: 2 start frames, 1800 game frames, 125 result frames (it confirms the
// result by itself in the 125th), and the leave frame.
constexpr long kPlaybackFrames = 2 + 1800 + 125 + 1;

// Raw device buttons (the runner takes them by number).
enum Raw : unsigned {
  kUpLeft = 1,
  kRight = 6,
  kStart = 8,
  kL = 10,
  kR = 11,
  kA = 12,
  kB = 13,
  kX = 14,
  kY = 15,
  kVolDown = 17,
};

// An input script: from each frame on, these raw buttons are held.
using Script = std::map<long, std::vector<unsigned>>;

void press(Script& s, long frame, std::vector<unsigned> buttons, long length = 1) {
  s[frame] = std::move(buttons);
  if (s.find(frame + length) == s.end()) s[frame + length] = {};
}

std::string scriptText(const Script& s) {
  std::ostringstream out;
  for (const auto& [frame, buttons] : s) {
    out << frame << ' ';
    if (buttons.empty()) out << '-';
    for (std::size_t i = 0; i < buttons.size(); ++i) out << (i ? "+" : "") << buttons[i];
    out << '\n';
  }
  return out.str();
}

// The button ids a script holds at `frame`: a diagonal is held as its two neighbours.
std::vector<int> heldIds(const Script& s, long frame) {
  std::vector<int> ids(kFrameWords, 0);
  auto it = s.upper_bound(frame);
  if (it == s.begin()) return ids;
  for (unsigned raw : std::prev(it)->second) {
    if (raw < 8 && raw % 2 == 1) {
      ids[raw - 1] = 1;
      ids[(raw + 1) % 8] = 1;
    } else {
      ids[raw] = 1;
    }
  }
  return ids;
}

// Skips the logo (B in frame 2) and starts a new game on the title (B in frame 6): the stage's
// first frame is frame 8, its first game frame 10.
Script newGameFromStart() {
  Script s;
  press(s, 2, {kB});
  press(s, 6, {kB});
  return s;
}

// Cards called every 24 frames in [from, to), each answered 10 frames later, the answers going
// round B, Y, X.
void callAndAnswer(Script& s, long from, long to) {
  const unsigned answers[] = {kB, kY, kX};
  int i = 0;
  for (long f = from; f < to; f += 24) {
    press(s, f, {kRight}, 2);
    press(s, f + 10, {answers[i++ % 3]}, 2);
  }
}

// The keys of a trace line that a replay reproduces: all but the frame number, the front end's
// counters, the volume (the player's) and the replay mark.
bool sameStageFrame(const TraceLine& a, const TraceLine& b, std::string& diff) {
  for (const char* key :
       {"scene", "next", "playState", "stateCounter", "symbolShown", "slideIn", "score", "symbol",
        "timeLeft", "flying", "rand", "held", "soundOn", "music"}) {
    if (a.at(key) != b.at(key)) {
      diff =
          std::string(key) + " " + std::to_string(a.at(key)) + " vs " + std::to_string(b.at(key));
      return false;
    }
  }
  return true;
}

// Lines [first, first + count) of a trace against a replay's first `count` lines.
void expectSameStage(const std::vector<TraceLine>& live, std::size_t first,
                     const std::vector<TraceLine>& played, std::size_t count) {
  ASSERT_GE(live.size(), first + count);
  ASSERT_GE(played.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string diff;
    ASSERT_TRUE(sameStageFrame(live[first + i], played[i], diff))
        << "stage frame " << i + 1 << ": " << diff;
  }
}

// Index of the first line of the `n`th (1-based) run of the stage scene.
std::size_t stageStart(const std::vector<TraceLine>& trace, int n) {
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].at("scene") == 2 && (i == 0 || trace[i - 1].at("scene") != 2) && --n == 0) {
      return i;
    }
  }
  return trace.size();
}

std::map<std::string, std::vector<std::uint8_t>> filesIn(const GameDir& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), dir.path()).string();
    if (name == "trace.txt" || name == "input.txt" || name == "runner-stderr.txt") continue;
    files[name] = dir.readBytes(name);
  }
  return files;
}

// A recording made by hand: cards called and answered now and then, a diagonal, and a volume
// press of the recorded player; the random position as after `position` numbers.
std::vector<std::int32_t> handMadeReplay(std::uint64_t position) {
  std::vector<std::int32_t> words(kGameFrames * kFrameWords, 0);
  auto hold = [&](int frame, int id) { words[frame * kFrameWords + id] = 1; };
  for (int f = 20; f < 1700; f += 30) {
    hold(f, 6);                     // RIGHT calls
    hold(f + 8, f % 60 ? 13 : 15);  // B or Y answers
  }
  hold(900, 0);
  hold(900, 2);  // up-left, as the controls report it
  hold(1000, 16);
  words[19] = static_cast<std::int32_t>(position & 0xFFFFFFFFu);
  words[39] = static_cast<std::int32_t>(position >> 32);
  return words;
}

TEST(Replay, RecordSettingGamesAreRecordedAndPlayBackFrameForFrame) {
  GameDir dir;
  // Game A scores plenty; game B, played after it in the same run (the random sequence has
  // moved on), scores less and so is recorded over it.
  Script s = newGameFromStart();
  callAndAnswer(s, 100, 1700);
  press(s, 1000, {kUpLeft}, 3);
  press(s, 1290, {kVolDown});
  press(s, 1900, {kB}, 2);  // result confirmed; the title follows
  press(s, 1950, {kB});     // a new game: B's stage starts in frame 1952
  callAndAnswer(s, 2100, 2170);
  press(s, 2500, {kUpLeft, kA}, 6);
  press(s, 2600, {kVolDown});
  press(s, 3850, {kB}, 2);
  press(s, 3950, {kStart, kL, kR});
  const RunResult run = runGame(dir.path(), {"--trace", "live.txt"}, scriptText(s));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<TraceLine> live = readTrace(dir.file("live.txt"));

  const std::size_t a = stageStart(live, 1);
  const std::size_t b = stageStart(live, 2);
  ASSERT_EQ(live[a].at("frame"), 8);
  ASSERT_EQ(live[b].at("frame"), 1952);
  const long scoreA = live[b - 1].at("score");
  const long timeUpB = static_cast<long>(b) + 1801;  // the line of B's last game frame
  ASSERT_EQ(live[timeUpB].at("playState"), 2);
  const long scoreB = live[timeUpB].at("score");
  ASSERT_GT(scoreA, scoreB);
  ASSERT_GT(scoreB, 0);
  EXPECT_EQ(dir.readWords("save/config").at(308), scoreB);

  // Game frame f's step reads the buttons sampled at the end of stage frame f + 2.
  const std::vector<std::int32_t> words = dir.readWords(kReplay);
  ASSERT_EQ(words.size(), static_cast<std::size_t>(kGameFrames * kFrameWords));
  const long firstFrameB = live[b].at("frame");
  int heldFrames = 0;
  for (int f = 0; f < kGameFrames; ++f) {
    const std::vector<int> expected = heldIds(s, firstFrameB + f + 1);
    for (int id = 0; id < 19; ++id) {
      ASSERT_EQ(words[f * kFrameWords + id], expected[id]) << "game frame " << f << " id " << id;
    }
    heldFrames += expected[kRight];
  }
  EXPECT_EQ(heldFrames, 6);  // three calls, two frames each
  // The position where B's stage started: what the title's last frame had drawn.
  const std::uint64_t position = static_cast<std::uint64_t>(live[b - 1].at("rand"));
  EXPECT_GT(position, 0u);
  EXPECT_EQ(static_cast<std::uint32_t>(words[19]), position & 0xFFFFFFFFu);
  EXPECT_EQ(words[39], 0);
  for (int f = 2; f < kGameFrames; ++f) EXPECT_EQ(words[f * kFrameWords + 19], 0) << f;

  const std::vector<std::int32_t> config = dir.readWords("save/config");
  const RunResult play =
      runGame(dir.path(), {"--replay", kReplay, "--trace", "played.txt", "--frames", "1935"});
  ASSERT_EQ(play.status, 0) << play.stderrText;
  const std::vector<TraceLine> played = readTrace(dir.file("played.txt"));
  ASSERT_EQ(played.size(), 1935u);
  // From the stage's first frame through 60 frames of the result, as played.
  expectSameStage(live, b, played, 2 + kGameFrames + 60);
  EXPECT_EQ(played[kPlaybackFrames - 2].at("score"), scoreB);
  for (std::size_t i = 0; i < played.size(); ++i) {
    const bool inReplay = i < static_cast<std::size_t>(kPlaybackFrames);
    EXPECT_EQ(played[i].at("scene"), inReplay ? 2 : 1) << i;
    EXPECT_EQ(played[i].count("replay"), inReplay ? 1u : 0u) << i;
    // The recorded volume press is shown but not obeyed: the volume is the player's.
    EXPECT_EQ(played[i].at("masterVolume"), config[60]) << i;
  }
  EXPECT_EQ(played[kPlaybackFrames - 1].at("playState"), 10);
  EXPECT_EQ(played[kPlaybackFrames - 1].at("next"), 1);
}

TEST(Replay, PlaybackChangesNoFileInTheGameDirectory) {
  // Watched to its end, or left 30 frames into its result screen, where a game of one's own
  // would have stored its result.
  const struct {
    long frames;
    long lastPlayState;
  } ends[] = {{kPlaybackFrames, 10}, {2 + kGameFrames + 30, 2}};
  for (const auto& end : ends) {
    GameDir dir;
    ASSERT_EQ(runGame(dir.path(), {"--frames", "3"}).status, 0);  // a stored settings file
    dir.writeWords(kReplay, handMadeReplay(12345));
    dir.writeBytes("save/work.sav", std::vector<std::uint8_t>(4096, 7));
    dir.writeBytes("save/item_wk.sav", std::vector<std::uint8_t>(4096, 9));
    const auto before = filesIn(dir);

    const RunResult run = runGame(dir.path(), {"--replay", kReplay, "--trace", "trace.txt",
                                               "--frames", std::to_string(end.frames)});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const std::vector<TraceLine> trace = readTrace(dir.file("trace.txt"));
    ASSERT_EQ(trace.size(), static_cast<std::size_t>(end.frames));
    EXPECT_EQ(trace.front().at("rand"), 12345 + 160);  // from the position, then 40 decorations
    EXPECT_GT(trace.back().at("score"), 0);
    EXPECT_LT(trace.back().at("score"), 99) << "a record it would have beaten, had it counted";
    EXPECT_EQ(trace.back().at("playState"), end.lastPlayState);
    // Settings, record, play time, work saves and the replay itself are as they were.
    EXPECT_EQ(filesIn(dir), before) << end.frames << " frames";
  }
}

// A record-setting game (the stage's frames are 8-1809 of the run, its result screen from
// 1810 on) left in one of the ways a run can end.
struct GameEnd {
  const char* name;
  Script script;   // the whole run's input
  long frames;     // --frames, or 0 for none
  bool signalled;  // ended with SIGTERM once the result screen shows
};

Script recordGame() {
  Script s = newGameFromStart();
  callAndAnswer(s, 100, 1700);
  return s;
}

Script recordGameThen(long frame, std::vector<unsigned> buttons) {
  Script s = recordGame();
  press(s, frame, std::move(buttons), 100);
  return s;
}

struct GameEnded {
  std::vector<TraceLine> trace;
  std::vector<std::int32_t> config;
  bool replayWritten = false;
  std::vector<std::uint8_t> replay;
};

GameEnded playUntil(const GameEnd& end) {
  GameDir dir;
  GameEnded out;
  if (end.signalled) {
    std::ofstream(dir.file("input.txt")) << scriptText(end.script);
    SpawnedProgram run(VELMORINE_RUN_PATH, {"--input", "input.txt", "--trace", "trace.txt"},
                       dir.path(), {});
    // The trace reaches its file in blocks: the result screen is up once one of its lines is.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readTextFile(dir.file("trace.txt")).find("scene=2 next=2 playState=2") ==
               std::string::npos &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(run.stopWith(SIGTERM), 0);
  } else {
    std::vector<std::string> args = {"--trace", "trace.txt"};
    if (end.frames > 0) args.insert(args.end(), {"--frames", std::to_string(end.frames)});
    const RunResult run = runGame(dir.path(), args, scriptText(end.script));
    EXPECT_EQ(run.status, 0) << end.name << run.stderrText;
  }
  out.trace = readTrace(dir.file("trace.txt"));
  out.config = dir.readWords("save/config");
  out.replayWritten = dir.exists(kReplay);
  if (out.replayWritten) out.replay = dir.readBytes(kReplay);
  return out;
}

// However the run ends on the result screen, the game's result is stored as the decide press
// stores it: the same record, the same replay bytes. A game left before time is up stores none.
TEST(Replay, LeavingTheResultScreenStoresWhatDecideWould) {
  const GameEnded decided = playUntil({"decide", recordGameThen(1900, {kB}), 1950, false});
  const auto leave = std::find_if(decided.trace.begin(), decided.trace.end(),
                                  [](const TraceLine& l) { return l.at("playState") == 10; });
  ASSERT_NE(leave, decided.trace.end());
  ASSERT_EQ(std::prev(leave)->at("playState"), 2);
  const long score = std::prev(leave)->at("score");
  ASSERT_GT(score, 0);
  ASSERT_LT(score, 99);
  ASSERT_EQ(decided.config.at(308), score);
  ASSERT_TRUE(decided.replayWritten);

  // Result frame 30 is frame 1839.
  const GameEnd ends[] = {
      {"quit chord", recordGameThen(1839, {kStart, kL, kR}), 0, false},
      {"run ended", recordGame(), 1839, false},
      {"SIGTERM", recordGame(), 0, true},
  };
  for (const GameEnd& end : ends) {
    const GameEnded run = playUntil(end);
    ASSERT_FALSE(run.trace.empty()) << end.name;
    EXPECT_EQ(run.trace.back().at("playState"), 2) << end.name;
    if (!end.signalled) {
      EXPECT_EQ(run.trace.back().at("stateCounter"), 30) << end.name;
    }
    EXPECT_EQ(run.trace.back().at("next"), 0) << end.name;
    EXPECT_EQ(run.config.at(308), score) << end.name;
    EXPECT_TRUE(run.replayWritten) << end.name;
    EXPECT_TRUE(run.replay == decided.replay) << end.name << ": the replay differs";
  }

  const GameEnded quitInPlay =
      playUntil({"quit in play", recordGameThen(1000, {kStart, kL, kR}), 0, false});
  EXPECT_EQ(quitInPlay.trace.back().at("playState"), 1);
  EXPECT_EQ(quitInPlay.config.at(308), 99);
  EXPECT_FALSE(quitInPlay.replayWritten);
}

// A new record whose replay cannot be stored (the replay folder full) is kept all the same, and
// the older record's replay goes: watched as the new record's, it would show another game. The
// run says so and ends with the status of a failed store; watching then says there is none.
TEST(Replay, ARecordWhoseReplayCannotBeStoredKeepsNoOtherGamesReplay) {
  GameDir dir;
  std::string why;
  // Room for the old replay, not for a second one beside it.
  const auto mount = Mount::tmpfs(dir.file("replay/0"), "size=200k", why);
  if (mount == nullptr) GTEST_SKIP() << why;
  fs::create_directories(dir.file("replay/0"));
  dir.writeBytes(kReplay, std::vector<std::uint8_t>(kGameFrames * kFrameWords * 4, 0));
  std::vector<std::int32_t> settings(1024, 0);
  const std::int32_t buttons[] = {0, 4, 2, 6, 14, 13, 15, 12, 10, 11, 8, 9};
  std::copy(std::begin(buttons), std::end(buttons), settings.begin());
  settings[60] = 128;
  settings[308] = 71;
  dir.writeWords("save/config", settings);

  // No answer at all: 0, a new record.
  Script script = newGameFromStart();
  press(script, 1900, {kB}, 100);
  const RunResult run = runGame(dir.path(), {"--frames", "1950"}, scriptText(script));
  EXPECT_EQ(run.status, 3) << run.stderrText;
  EXPECT_NE(run.stderrText.find("Couldn't write replay/0/replay_data_j0.dat: No space left on "
                                "device\n"),
            std::string::npos)
      << run.stderrText;
  EXPECT_NE(run.stderrText.find("velmorine: The new record's replay could not be stored, so the "
                                "record has no replay.\n"),
            std::string::npos)
      << run.stderrText;
  EXPECT_EQ(dir.readWords("save/config").at(308), 0) << "the record earned is kept";
  EXPECT_FALSE(dir.exists(kReplay)) << "the old record's replay is left as the new one's";
  EXPECT_TRUE(fs::is_empty(dir.file("replay/0"))) << "nothing of the store is left";

  const RunResult watched = runGame(dir.path(), {"--replay", kReplay, "--frames", "5"});
  EXPECT_EQ(watched.status, 2);
  EXPECT_NE(watched.stderrText.find("there is no such file (a record whose replay could not be "
                                    "stored has none)"),
            std::string::npos)
      << watched.stderrText;
}

TEST(Replay, PlayersQuitChordAndVolumeStillWork) {
  GameDir dir;
  dir.writeWords(kReplay, handMadeReplay(0));
  ASSERT_EQ(runGame(dir.path(), {"--frames", "3"}).status, 0);
  const std::vector<std::int32_t> config = dir.readWords("save/config");
  const RunResult run = runGame(dir.path(), {"--replay", kReplay, "--trace", "trace.txt"},
                                "100 VOLDOWN\n101 -\n300 START+L+R\n");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<TraceLine> trace = readTrace(dir.file("trace.txt"));
  ASSERT_EQ(trace.size(), 300u);
  EXPECT_EQ(trace[98].at("masterVolume"), 128);
  EXPECT_EQ(trace[99].at("masterVolume"), 118);
  EXPECT_EQ(trace.back().at("scene"), 2);
  EXPECT_EQ(trace.back().at("next"), 0);
  // The volume is stored as any setting is; nothing else changed: no play time, no saves.
  std::vector<std::int32_t> expected = config;
  expected[60] = 118;
  EXPECT_EQ(dir.readWords("save/config"), expected);
  EXPECT_FALSE(dir.exists("save/work.sav"));
  EXPECT_EQ(dir.readWords(kReplay), handMadeReplay(0));
}

TEST(Replay, ZeroFileIsAFreshGameWithNothingPressed) {
  // Replay files written before games were recorded hold only zeros: a game from the program's
  // start, as the first game after a start would deal it, in which nothing is pressed.
  GameDir dir;
  const RunResult live = runGame(dir.path(), {"--trace", "live.txt", "--frames", "1900"},
                                 scriptText(newGameFromStart()));
  ASSERT_EQ(live.status, 0) << live.stderrText;
  dir.writeWords("zero.dat", std::vector<std::int32_t>(kGameFrames * kFrameWords, 0));
  const RunResult play = runGame(dir.path(), {"--replay", "zero.dat", "--trace", "played.txt",
                                              "--frames", std::to_string(kPlaybackFrames + 1)});
  ASSERT_EQ(play.status, 0) << play.stderrText;
  const std::vector<TraceLine> livetrace = readTrace(dir.file("live.txt"));
  const std::vector<TraceLine> played = readTrace(dir.file("played.txt"));
  expectSameStage(livetrace, stageStart(livetrace, 1), played, 2 + kGameFrames + 60);
  for (long i = 0; i < kPlaybackFrames; ++i) {
    EXPECT_EQ(played[i].at("held"), i == kPlaybackFrames - 3 ? 1 << 13 : 0) << i;
    EXPECT_EQ(played[i].at("symbolShown"), 0) << i;
  }
  EXPECT_EQ(played[0].at("rand"), 160);
  EXPECT_EQ(played[kPlaybackFrames - 2].at("score"), 0);
  EXPECT_EQ(played.back().at("scene"), 1);
}

// A replay holds the buttons that were down, not what they meant: played back, they are read
// through the player's assignment of the moment. Cards called with LEFT play, under a LEFT call
// button, as the same game called with RIGHT under the default one, and call nothing under it.
TEST(Replay, RecordedButtonsAreReadThroughTheCurrentAssignment) {
  GameDir dir;
  ASSERT_EQ(runGame(dir.path(), {"--frames", "3"}).status, 0);
  std::vector<std::int32_t> config = dir.readWords("save/config");
  ASSERT_EQ(config.size(), 1024u);
  const auto play = [&](const std::vector<std::int32_t>& replay, int callButton) {
    config[3] = callButton;  // the call slot's word
    dir.writeWords("save/config", config);
    dir.writeWords("r.dat", replay);
    const RunResult run = runGame(dir.path(), {"--replay", "r.dat", "--trace", "t.txt", "--frames",
                                               std::to_string(kPlaybackFrames)});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return readTrace(dir.file("t.txt"));
  };
  std::vector<std::int32_t> rightCalls = handMadeReplay(0);
  rightCalls[900 * kFrameWords + 0] = rightCalls[900 * kFrameWords + 2] = 0;  // no diagonal
  std::vector<std::int32_t> leftCalls = rightCalls;
  for (int f = 0; f < kGameFrames; ++f)
    std::swap(leftCalls[f * kFrameWords + 2], leftCalls[f * kFrameWords + 6]);

  const std::vector<TraceLine> asRecorded = play(rightCalls, 6);
  const std::vector<TraceLine> remapped = play(leftCalls, 2);
  const std::vector<TraceLine> unmapped = play(leftCalls, 6);
  ASSERT_EQ(asRecorded.size(), static_cast<std::size_t>(kPlaybackFrames));
  ASSERT_EQ(remapped.size(), asRecorded.size());
  ASSERT_EQ(unmapped.size(), asRecorded.size());
  EXPECT_GT(asRecorded[kPlaybackFrames - 2].at("score"), 0);
  for (std::size_t i = 0; i < asRecorded.size(); ++i) {
    for (const char* key : {"symbolShown", "symbol", "score", "flying", "rand", "playState"}) {
      ASSERT_EQ(remapped[i].at(key), asRecorded[i].at(key)) << key << " in frame " << i + 1;
    }
    ASSERT_EQ(unmapped[i].at("symbolShown"), 0) << "frame " << i + 1;
  }
  EXPECT_EQ(unmapped[kPlaybackFrames - 2].at("score"), 0);
}

// Runs the game program itself with the given arguments in `dir`; its stderr in `err`, and its
// stdout in `out` when given.
int runProgram(const GameDir& dir, const std::string& args, std::string& err,
               std::string* out = nullptr) {
  const std::string command =
      "cd '" + dir.path() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + builtGameDir() +
      "/velmorine' " + args + " 2> err.txt" + (out != nullptr ? " > out.txt" : "");
  const int raw = std::system(command.c_str());
  const auto take = [&](const char* name) {
    std::ifstream in(dir.file(name));
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    fs::remove(dir.file(name));
    return text.str();
  };
  err = take("err.txt");
  if (out != nullptr) *out = take("out.txt");
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(Replay, DamagedFilesEndBothProgramsWithStatusTwoAndTouchNothing) {
  struct Case {
    const char* name;
    void (*make)(const GameDir&);
    const char* why;
  };
  const Case cases[] = {
      {"short", [](const GameDir& d) { d.writeBytes("r.dat", std::vector<std::uint8_t>(100)); },
       "wrong size: 100 bytes"},
      {"folder", [](const GameDir& d) { fs::create_directory(d.file("r.dat")); },
       "not a regular file"},
      {"not 0 or 1",
       [](const GameDir& d) {
         std::vector<std::int32_t> words = handMadeReplay(0);
         words[500 * kFrameWords + 14] = 3;
         d.writeWords("r.dat", words);
       },
       "frame 500, button 14 holds 3"},
      {"missing", [](const GameDir&) {}, "there is no such file"},
  };
  for (const Case& c : cases) {
    for (bool runner : {true, false}) {
      GameDir dir;
      dir.writeBmp("image/color.bmp", 8, 8, 3);  // a game directory: the program stays in it
      c.make(dir);
      const auto before = filesIn(dir);
      const std::string program = runner ? "velmorine-run" : "velmorine";
      std::string err;
      int status = 0;
      if (runner) {
        const RunResult r = runGame(dir.path(), {"--replay", "r.dat", "--trace", "trace.txt"});
        status = r.status;
        err = r.stderrText;
      } else {
        status = runProgram(dir, "--replay r.dat", err);
      }
      EXPECT_EQ(status, 2) << c.name << " " << program;
      EXPECT_EQ(err.rfind(program + ": cannot play replay r.dat: ", 0), 0u) << err;
      EXPECT_NE(err.find(c.why), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_EQ(filesIn(dir), before) << c.name << " " << program;
      EXPECT_FALSE(dir.exists("trace.txt")) << "nothing may run before the replay is checked";
    }
  }
  GameDir dir;
  std::string err;
  EXPECT_EQ(runProgram(dir, "--replay", err), 2);
  EXPECT_EQ(err, "velmorine: --replay needs a file\n");
  EXPECT_EQ(runGame(dir.path(), {"--replay"}).status, 2);
}

// An empty argument (a script's variable that held nothing) names no replay: both programs
// refuse it alike, rather than one of them playing a game of its own.
TEST(Replay, AnEmptyNameEndsBothProgramsWithStatusTwo) {
  for (const char* option : {"--replay", "--share"}) {
    for (bool runner : {true, false}) {
      GameDir dir;
      dir.writeBmp("image/color.bmp", 8, 8, 3);
      const auto before = filesIn(dir);
      const std::string program = runner ? "velmorine-run" : "velmorine";
      std::string err;
      int status = 0;
      if (runner) {
        // A run that took the name for none would play, and end after these frames.
        const RunResult r =
            runGame(dir.path(), {option, "", "--trace", "trace.txt", "--frames", "5"});
        status = r.status;
        err = r.stderrText;
      } else {
        status = runProgram(dir, std::string(option) + " ''", err);
      }
      EXPECT_EQ(status, 2) << option << " " << program;
      EXPECT_EQ(err, program + ": " + option + " names nothing (an empty argument)\n")
          << option << " " << program;
      EXPECT_EQ(filesIn(dir), before) << option << " " << program;
      EXPECT_FALSE(dir.exists("trace.txt")) << option << " " << program;
    }
  }
}

}  // namespace

namespace {

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

// A replay's link, as --share prints it, plays exactly as its file: the runner traces the same
// frames from the file, from the link and from the bare code.
TEST(Replay, ALinkPlaysAsItsFile) {
  GameDir dir;
  dir.writeWords("r.dat", handMadeReplay(0x0123456789ABCDEFull));
  const RunResult share =
      runGame(dir.path(), {"--share", "r.dat", "--page", "https://example.org/v/"});
  ASSERT_EQ(share.status, 0) << share.stderrText;
  const std::string link = firstLine(share.stdoutText);
  ASSERT_EQ(link.rfind("https://example.org/v/#r=", 0), 0u) << link;
  const std::string code = link.substr(link.find("#r=") + 3);
  std::vector<std::vector<TraceLine>> traces;
  // Pasted from a chat, a link or a code may bring a space or a line break at either end.
  for (const std::string& replay :
       {std::string("r.dat"), link, code, link + "\n", " " + link + " ", code + " ", "\t" + code}) {
    const RunResult play =
        runGame(dir.path(), {"--replay", replay, "--trace", "played.txt", "--frames", "1935"});
    ASSERT_EQ(play.status, 0) << replay << ": " << play.stderrText;
    traces.push_back(readTrace(dir.file("played.txt")));
  }
  ASSERT_EQ(traces[0].size(), 1935u);
  EXPECT_EQ(traces[1], traces[0]) << "the link played otherwise";
  EXPECT_EQ(traces[2], traces[0]) << "the bare code played otherwise";
  for (std::size_t i = 3; i < traces.size(); ++i) {
    EXPECT_EQ(traces[i], traces[0])
        << "with white space around it, replay " << i << " played otherwise";
  }
}

// Where no page is named (the build names none, or --page ""), a link would lead nowhere: both
// programs print the code alone, the same code, and say how it becomes a link.
TEST(Replay, WithoutAPageBothProgramsShareTheCode) {
  GameDir dir;
  dir.writeBmp("image/color.bmp", 8, 8, 3);
  dir.writeWords("r.dat", handMadeReplay(0x0123456789ABCDEFull));
  const RunResult linked =
      runGame(dir.path(), {"--share", "r.dat", "--page", "https://example.org/v/"});
  ASSERT_EQ(linked.status, 0) << linked.stderrText;
  const std::string link = firstLine(linked.stdoutText);
  const std::string code = link.substr(link.find("#r=") + 3);
  std::vector<std::string> pageArgs = {"--page", ""};
  if (std::string(VELMORINE_PAGE_ADDRESS).empty()) pageArgs.clear();
  for (bool runner : {true, false}) {
    const std::string program = runner ? "velmorine-run" : "velmorine";
    std::string out, err;
    int status = 0;
    if (runner) {
      std::vector<std::string> args = {"--share", "r.dat"};
      args.insert(args.end(), pageArgs.begin(), pageArgs.end());
      const RunResult r = runGame(dir.path(), args);
      status = r.status;
      out = r.stdoutText;
      err = r.stderrText;
    } else {
      status = runProgram(dir, pageArgs.empty() ? "--share r.dat" : "--share r.dat --page ''", err,
                          &out);
    }
    EXPECT_EQ(status, 0) << program << ": " << err;
    EXPECT_EQ(out, code + "\n") << program;
    EXPECT_EQ(err.rfind(program + ": no page is named for links, so that is the game's code "
                                  "alone: velmorine --replay CODE plays it",
                        0),
              0u)
        << program << ": " << err;
  }
}

TEST(Replay, DamagedLinksEndBothProgramsWithStatusTwoAndTouchNothing) {
  GameDir made;
  made.writeWords("r.dat", handMadeReplay(7));
  const std::string code = firstLine(
      runGame(made.path(), {"--share", "r.dat", "--page", "https://example.org/"}).stdoutText);
  std::string altered = code;
  altered[altered.size() / 2] = altered[altered.size() / 2] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    std::string link;
  };
  const Case cases[] = {
      {"cut short", code.substr(0, code.size() - 12)},
      {"altered", altered},
      {"another version", "https://example.org/#r=Ag" + code.substr(code.find("#r=") + 5)},
      {"too long", "#r=" + std::string(9000, 'A')},
      {"an address without a game", "https://example.org/v/"},
      {"the page's address without a game, with a space after it", "https://example.org/v/ "},
  };
  for (const Case& c : cases) {
    for (bool runner : {true, false}) {
      GameDir dir;
      dir.writeBmp("image/color.bmp", 8, 8, 3);  // a game directory: the program stays in it
      const auto before = filesIn(dir);
      const std::string program = runner ? "velmorine-run" : "velmorine";
      std::string err;
      int status = 0;
      if (runner) {
        const RunResult r = runGame(dir.path(), {"--replay", c.link, "--trace", "trace.txt"});
        status = r.status;
        err = r.stderrText;
      } else {
        status = runProgram(dir, "--replay '" + c.link + "'", err);
      }
      EXPECT_EQ(status, 2) << c.name << " " << program;
      EXPECT_EQ(err.rfind(program + ": this link is damaged: ", 0), 0u) << c.name << ": " << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_EQ(filesIn(dir), before) << c.name << " " << program;
      EXPECT_FALSE(dir.exists("trace.txt")) << "nothing may run before the link is checked";
    }
  }
}
