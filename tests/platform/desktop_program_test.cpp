// The desktop program itself: its command line, playing from another folder with the saves in
// the player's own, and the ways of ending it from outside that still store the settings.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/game_dir.h"
#include "support/runner.h"
#include "support/spawn.h"

namespace fs = std::filesystem;

namespace {

std::string program() {
  return builtGameDir() + "/velmorine";
}

struct Finished {
  int status;
  std::string out, err;
};

Finished runToTheEnd(const GameDir& dir, const std::vector<std::string>& args) {
  SpawnedProgram run(program(), args, dir.path(), {}, dir.file("out.txt"), dir.file("err.txt"));
  const int status = run.wait();
  return {status, readTextFile(dir.file("out.txt")), readTextFile(dir.file("err.txt"))};
}

}  // namespace

TEST(DesktopProgram, HelpAndVersionEndAtOnce) {
  GameDir dir;
  const Finished help = runToTheEnd(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: velmorine"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--save-dir"), std::string::npos);
  const Finished version = runToTheEnd(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "velmorine 1.0.0\n");
  EXPECT_FALSE(dir.exists("save/config")) << "nothing starts for the help";
}

TEST(DesktopProgram, AnUnknownOptionPrintsTheHelpAndEndsWithTwo) {
  GameDir dir;
  for (const char* bad : {"--bogus", "-x", "anything", "--scale"}) {
    const Finished run = runToTheEnd(dir, {bad});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: velmorine"), std::string::npos) << run.err;
  }
}

TEST(DesktopProgram, NoDataSaysWhereToPointIt) {
  GameDir dir;
  const Finished run = runToTheEnd(dir, {"--data-dir", dir.file("sound")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("image/color.bmp"), std::string::npos) << run.err;
}

// Started from an empty folder, as a menu launcher does: the data comes from beside the program
// and everything written goes to the player's folder. Every signal that ends a desktop program
// stores the settings on the way out.
TEST(DesktopProgram, PlaysFromElsewhereAndEndsCleanlyOnSignals) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    GameDir dir;
    fs::create_directories(dir.file("elsewhere"));
    SpawnedProgram run(program(), {}, dir.file("elsewhere"),
                       {"XDG_DATA_HOME=" + dir.file("xdg"), "HOME=" + dir.file("home")});
    ASSERT_TRUE(run.waitUntilCatching(sig)) << sig;
    ASSERT_TRUE(waitForPath(dir.file("xdg/velmorine/replay/0")));
    EXPECT_EQ(run.stopWith(sig), 0) << sig;
    EXPECT_EQ(fs::file_size(dir.file("xdg/velmorine/save/config")), 4096u) << sig;
    EXPECT_TRUE(fs::is_empty(dir.file("elsewhere"))) << sig;
    EXPECT_FALSE(fs::exists(dir.file("home"))) << sig;
  }
}

// The replay named on the command line is looked for where the player started the game, not
// in the save folder it moves to.
TEST(DesktopProgram, AReplayIsTakenFromWhereTheGameStarts) {
  GameDir dir;
  fs::create_directories(dir.file("elsewhere"));
  dir.writeBytes("elsewhere/short.dat", std::vector<std::uint8_t>(100, 0));
  SpawnedProgram run(program(), {"--replay", "short.dat"}, dir.file("elsewhere"),
                     {"XDG_DATA_HOME=" + dir.file("xdg")}, dir.file("out.txt"),
                     dir.file("err.txt"));
  EXPECT_EQ(run.wait(), 2);
  const std::string err = readTextFile(dir.file("err.txt"));
  EXPECT_NE(err.find(dir.file("elsewhere/short.dat")), std::string::npos) << err;
  EXPECT_NE(err.find("wrong size"), std::string::npos) << err;
}

TEST(DesktopProgram, InsideAGameDirectoryTheSavesStayThere) {
  GameDir dir;
  dir.writeBmp("image/color.bmp", 8, 8, 3);
  SpawnedProgram run(program(), {}, dir.path(), {"XDG_DATA_HOME=" + dir.file("xdg")});
  ASSERT_TRUE(run.waitUntilCatching(SIGTERM));
  EXPECT_EQ(run.stopWith(SIGTERM), 0);
  EXPECT_TRUE(dir.exists("save/config"));
  EXPECT_FALSE(dir.exists("xdg"));
}

namespace {

// A 62-byte BMP whose header claims 23000x23000 pixels at 32 bits: SDL would allocate and clear
// 2 GB for it before finding no pixels.
std::vector<std::uint8_t> lyingBmp() {
  std::vector<std::uint8_t> b(62, 0);
  const auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = v >> (8 * i) & 0xFF;
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, 62, 4);   // file size
  put(10, 54, 4);  // pixels start
  put(14, 40, 4);  // info header
  put(18, 23000, 4);
  put(22, 23000, 4);
  put(26, 1, 2);   // planes
  put(28, 32, 2);  // bits per pixel
  return b;
}

}  // namespace

// The window's icon is read like every other picture: a FIFO in its place or a header that lies
// about its size counts as no icon, and the game plays and ends as always.
TEST(DesktopProgram, AnIconThatIsNoPictureIsLeftOut) {
  struct Case {
    const char* name;
    std::function<bool(const GameDir&)> plant;
  };
  const Case cases[] = {
      {"FIFO",
       [](const GameDir& d) { return mkfifo(d.file("image/icon.bmp").c_str(), 0600) == 0; }},
      {"lying header",
       [](const GameDir& d) {
         d.writeBytes("image/icon.bmp", lyingBmp());
         return true;
       }},
  };
  for (const Case& c : cases) {
    GameDir dir;
    dir.writeBmp("image/color.bmp", 8, 8, 3);
    ASSERT_TRUE(c.plant(dir)) << c.name;
    SpawnedProgram run(program(), {}, dir.path(), {"XDG_DATA_HOME=" + dir.file("xdg")});
    ASSERT_TRUE(run.waitUntilCatching(SIGTERM)) << c.name;
    ASSERT_TRUE(waitForPath(dir.file("save/velmorine.lock"))) << c.name;
    EXPECT_EQ(run.stopWith(SIGTERM), 0) << c.name << ": the program did not end";
    EXPECT_EQ(fs::file_size(dir.file("save/config")), 4096u) << c.name;
    EXPECT_LT(run.peakMemoryKb(), 256 * 1024) << c.name;
  }
}

// A folder is a game directory by the game's own files, not by its folder names: started in one
// that only has image/ and save/ folders, the game plays with its real data and keeps its saves
// in the player's folder.
TEST(DesktopProgram, EmptyImageAndSaveFoldersAreNoGameDirectory) {
  GameDir dir;
  fs::create_directories(dir.file("p/image"));
  fs::create_directories(dir.file("p/save"));
  SpawnedProgram run(program(), {}, dir.file("p"), {"XDG_DATA_HOME=" + dir.file("xdg")});
  ASSERT_TRUE(run.waitUntilCatching(SIGTERM));
  ASSERT_TRUE(waitForPath(dir.file("xdg/velmorine/save/velmorine.lock")));
  EXPECT_EQ(run.stopWith(SIGTERM), 0);
  EXPECT_EQ(fs::file_size(dir.file("xdg/velmorine/save/config")), 4096u);
  EXPECT_TRUE(fs::is_empty(dir.file("p/save")));
}

// A program that finds its data nowhere says where it looked.
TEST(DesktopProgram, NoDataAnywhereSaysWhereItLooked) {
  if (fs::exists(VELMORINE_INSTALLED_DATA "/image/color.bmp")) {
    GTEST_SKIP() << "the game is installed in " VELMORINE_INSTALLED_DATA;
  }
  GameDir dir;
  fs::create_directories(dir.file("bin"));
  fs::create_directories(dir.file("empty"));
  fs::copy_file(program(), dir.file("bin/velmorine"));
  fs::permissions(dir.file("bin/velmorine"), fs::perms::owner_all);
  SpawnedProgram run(dir.file("bin/velmorine"), {}, dir.file("empty"),
                     {"XDG_DATA_HOME=" + dir.file("xdg")}, dir.file("out.txt"),
                     dir.file("err.txt"));
  EXPECT_EQ(run.wait(), 1);
  const std::string err = readTextFile(dir.file("err.txt"));
  EXPECT_NE(err.find(dir.file("bin")), std::string::npos) << err;
  EXPECT_NE(err.find(VELMORINE_INSTALLED_DATA), std::string::npos) << err;
  EXPECT_NE(err.find("--data-dir"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir.file("xdg")));
}

// Two copies on one player's save folder: the second says so and ends with 1 before it touches
// anything; the first plays on and stores its settings at the end.
TEST(DesktopProgram, ASecondCopyOnTheSameSavesIsRefused) {
  GameDir dir;
  fs::create_directories(dir.file("elsewhere"));
  const std::vector<std::string> env = {"XDG_DATA_HOME=" + dir.file("xdg")};
  SpawnedProgram first(program(), {}, dir.file("elsewhere"), env);
  ASSERT_TRUE(first.waitUntilCatching(SIGTERM));
  ASSERT_TRUE(waitForPath(dir.file("xdg/velmorine/save/velmorine.lock")));
  SpawnedProgram second(program(), {}, dir.file("elsewhere"), env, dir.file("out.txt"),
                        dir.file("err.txt"));
  EXPECT_EQ(second.wait(), 1);
  const std::string err = readTextFile(dir.file("err.txt"));
  EXPECT_NE(err.find("already running"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_FALSE(fs::exists(dir.file("xdg/velmorine/save/config"))) << "the second stored nothing";
  EXPECT_EQ(first.stopWith(SIGTERM), 0);
  EXPECT_EQ(fs::file_size(dir.file("xdg/velmorine/save/config")), 4096u);
}

// Without a display the game would play unseen, its music on and its save folder held: it says so
// and ends at once, before it takes the lock or makes a folder. A replay named is judged first:
// a damaged one is what the player needs to hear of, whatever the display.
TEST(DesktopProgram, WithoutADisplayItSaysSoAndEnds) {
  const std::string noDisplay =
      "velmorine: no display to show the game on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"the game", {}, 1, noDisplay},
      {"a replay that plays", {"--replay", "r.dat"}, 1, noDisplay},
      {"a damaged link",
       {"--replay", "https://example.org/#r=AQAA"},
       2,
       "velmorine: this link is damaged: it is cut short\n"},
      {"a damaged replay file",
       {"--replay", "short.dat"},
       2,
       "velmorine: cannot play replay short.dat: wrong size: 100 bytes, a replay holds 144000\n"},
  };
  for (const Case& c : cases) {
    for (bool inGameDir : {true, false}) {
      GameDir dir;
      if (inGameDir) dir.writeBmp("image/color.bmp", 8, 8, 3);
      dir.writeWords("r.dat", std::vector<std::int32_t>(36000, 0));
      dir.writeBytes("short.dat", std::vector<std::uint8_t>(100, 0));
      const std::vector<std::string> before = dir.listing();
      SpawnedProgram run(program(), c.args, dir.path(),
                         {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY=",
                          "XDG_DATA_HOME=" + dir.file("xdg"), "HOME=" + dir.file("home")},
                         dir.file("out.txt"), dir.file("err.txt"));
      const std::string where = inGameDir ? ", in a game directory" : ", from elsewhere";
      EXPECT_EQ(run.wait(5), c.status) << c.name << where;
      EXPECT_EQ(readTextFile(dir.file("err.txt")), c.err) << c.name << where;
      std::vector<std::string> after = dir.listing();
      std::erase_if(after, [](const std::string& f) { return f == "out.txt" || f == "err.txt"; });
      EXPECT_EQ(after, before) << c.name << where << ": nothing is made, no lock taken";
    }
  }
}

// --records reads the save folder, without a display and without storing anything: a stage
// never played says so rather than showing the 99 every record starts at, and a record whose
// game cannot be watched says why.
TEST(DesktopProgram, RecordsSayWhatIsKept) {
  constexpr int kRecordWord = 308;
  const std::vector<std::int32_t> replay(36000, 0);  // a game in which nothing was pressed
  struct Case {
    const char* name;
    std::function<void(const GameDir&)> make;
    const char* says;
  };
  const auto settingsWith = [](int record) {
    std::vector<std::int32_t> words(1024, 0);
    for (int r = 300; r < 400; ++r) words[static_cast<std::size_t>(r)] = 99;
    words[kRecordWord] = record;
    return words;
  };
  const Case cases[] = {
      {"fresh", [](const GameDir&) {}, "stage 1: no record yet\n"},
      {"played, never beaten",
       [&](const GameDir& d) { d.writeWords("save/config", settingsWith(99)); },
       "stage 1: no record yet\n"},
      {"a record and its game",
       [&](const GameDir& d) {
         d.writeWords("save/config", settingsWith(57));
         d.writeWords("replay/0/replay_data_j0.dat", replay);
       },
       "stage 1: record 57 in save/config, its game kept in replay/0/replay_data_j0.dat\n"},
      {"a record whose game was not stored",
       [&](const GameDir& d) { d.writeWords("save/config", settingsWith(12)); },
       "stage 1: record 12 in save/config, no replay (replay/0/replay_data_j0.dat: there is no "
       "such file (a record whose replay could not be stored has none))\n"},
      {"the best record a game can set",
       [&](const GameDir& d) { d.writeWords("save/config", settingsWith(0)); },
       "stage 1: record 0 in save/config, no replay (replay/0/replay_data_j0.dat: there is no "
       "such file (a record whose replay could not be stored has none))\n"},
      {"damaged settings",
       [](const GameDir& d) { d.writeBytes("save/config", std::vector<std::uint8_t>(100, 7)); },
       "save/config is damaged: the game will start it anew, without records.\n"
       "stage 1: no record yet\n"},
      // The game takes any file of the settings' size as its settings; a record no game can
      // set shows it is none.
      {"another file of the settings' size",
       [&](const GameDir& d) { d.writeWords("save/config", settingsWith(-1383162748)); },
       "save/config holds -1383162748 as stage 1's record, a score no game makes: it is not the "
       "game's settings.\n"
       "stage 1: no record yet\n"},
      {"a record above the one every stage starts at",
       [&](const GameDir& d) { d.writeWords("save/config", settingsWith(100)); },
       "save/config holds 100 as stage 1's record, a score no game makes: it is not the game's "
       "settings.\n"
       "stage 1: no record yet\n"},
      {"a folder in the settings' place",
       [](const GameDir& d) { fs::create_directory(d.file("save/config")); },
       "save/config is not a regular file: the game reads no records from it.\n"
       "stage 1: no record yet\n"},
      {"a FIFO in the settings' place",
       [](const GameDir& d) { ASSERT_EQ(mkfifo(d.file("save/config").c_str(), 0600), 0); },
       "save/config is not a regular file: the game reads no records from it.\n"
       "stage 1: no record yet\n"},
      {"a link to itself in the settings' place",
       [](const GameDir& d) { fs::create_symlink("config", d.file("save/config")); },
       "cannot read save/config (Too many levels of symbolic links): the game reads no records "
       "from it.\n"
       "stage 1: no record yet\n"},
  };
  for (const Case& c : cases) {
    GameDir dir;
    c.make(dir);
    const std::vector<std::string> before = dir.listing();
    SpawnedProgram run(program(), {"--records", "--save-dir", dir.path()}, dir.path(),
                       {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="}, dir.file("out.txt"),
                       dir.file("err.txt"));
    EXPECT_EQ(run.wait(5), 0) << c.name;
    EXPECT_EQ(readTextFile(dir.file("out.txt")), c.says) << c.name;
    EXPECT_EQ(readTextFile(dir.file("err.txt")), "") << c.name;
    std::vector<std::string> after = dir.listing();
    std::erase_if(after, [](const std::string& f) { return f == "out.txt" || f == "err.txt"; });
    EXPECT_EQ(after, before) << c.name << ": the folder changed";
  }
}

// --share prints the link of the kept record-setting game, or of a replay file named from where
// the game starts, for the page --page names; like --records it needs no display. With no
// record, or a record whose game was not kept, there is nothing to share, and it says which.
TEST(DesktopProgram, ShareGivesTheKeptGamesLink) {
  GameDir dir;
  fs::create_directories(dir.file("elsewhere"));
  const auto share = [&](std::vector<std::string> args) {
    args.insert(args.begin(),
                {"--save-dir", dir.file("saves"), "--page", "https://example.org/v/"});
    SpawnedProgram run(program(), args, dir.file("elsewhere"),
                       {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="}, dir.file("out.txt"),
                       dir.file("err.txt"));
    return Finished{run.wait(5), readTextFile(dir.file("out.txt")),
                    readTextFile(dir.file("err.txt"))};
  };
  fs::create_directories(dir.file("saves"));
  const Finished none = share({"--share"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "velmorine: stage 1 has no record yet to share\n");

  std::vector<std::int32_t> settings(1024, 0);
  for (int r = 300; r < 400; ++r) settings[static_cast<std::size_t>(r)] = 99;
  settings[308] = 57;
  dir.writeWords("saves/save/config", settings);
  const Finished noReplay = share({"--share"});
  EXPECT_EQ(noReplay.status, 1);
  EXPECT_EQ(noReplay.out, "");
  EXPECT_EQ(noReplay.err.rfind("velmorine: stage 1's record has no replay to share "
                               "(replay/0/replay_data_j0.dat: there is no such file",
                               0),
            0u)
      << noReplay.err;

  const std::vector<std::int32_t> replay(36000, 0);
  dir.writeWords("saves/replay/0/replay_data_j0.dat", replay);
  dir.writeWords("elsewhere/mine.dat", replay);
  const Finished kept = share({"--share"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out.rfind("stage 1: https://example.org/v/#r=AQAA", 0), 0u) << kept.out;
  const Finished named = share({"--share", "mine.dat"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ("stage 1: " + named.out, kept.out) << "the same game, the same link";
  const Finished joined = share({"--share", "mine.dat", "--page=https://example.org/w/"});
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(joined.out.rfind("https://example.org/w/#r=AQAA", 0), 0u) << joined.out;
  const Finished missing = share({"--share", "nothing.dat"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("velmorine: cannot share replay nothing.dat: "), std::string::npos)
      << missing.err;
}

// A build that names no page for links says in its help what --share gives instead.
TEST(DesktopProgram, TheHelpSaysWhatSharingGivesWithoutAPage) {
  GameDir dir;
  const Finished help = runToTheEnd(dir, {"--help"});
  ASSERT_EQ(help.status, 0);
  if (std::string(VELMORINE_PAGE_ADDRESS).empty()) {
    EXPECT_NE(help.out.find("this build names none:\n"
                            "                   without it --share prints the code alone"),
              std::string::npos)
        << help.out;
  } else {
    EXPECT_NE(help.out.find("(default: " VELMORINE_PAGE_ADDRESS ")"), std::string::npos)
        << help.out;
  }
}

// --records and --share only read: before the first game nothing is there to read, and they
// make nothing, neither the save folder nor the data folder it would go in.
TEST(DesktopProgram, PrintingWhatIsSavedMakesNoFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"records", {"--records"}, 0, "stage 1: no record yet\n", ""},
      {"share", {"--share"}, 1, "", "velmorine: stage 1 has no record yet to share\n"},
  };
  for (const Case& c : cases) {
    for (bool saveFolderThere : {false, true}) {
      GameDir dir;
      fs::create_directories(dir.file("elsewhere"));
      if (saveFolderThere) fs::create_directories(dir.file("xdg/velmorine"));
      const std::vector<std::string> before = dir.listing();
      SpawnedProgram run(program(), c.args, dir.file("elsewhere"),
                         {"XDG_DATA_HOME=" + dir.file("xdg"), "HOME=" + dir.file("home"),
                          "SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="},
                         dir.file("out.txt"), dir.file("err.txt"));
      EXPECT_EQ(run.wait(5), c.status) << c.name;
      EXPECT_EQ(readTextFile(dir.file("out.txt")), c.out) << c.name;
      EXPECT_EQ(readTextFile(dir.file("err.txt")), c.err) << c.name;
      std::vector<std::string> after = dir.listing();
      std::erase_if(after, [](const std::string& f) { return f == "out.txt" || f == "err.txt"; });
      EXPECT_EQ(after, before) << c.name << (saveFolderThere ? ", save folder there" : "");
    }
  }
}
