// The desktop's --clip: a replay written as an animated WebP at 2x, read back with libwebp's own
// decoder: its size, the time of every frame, and its pictures against the runner's dumps of the
// same replay.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <webp/demux.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/game_dir.h"
#include "support/runner.h"
#include "support/spawn.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrameMs = 16;
// A replay's run: 2 start frames, 1800 game frames, 125 result frames and the leave frame.
constexpr int kReplayRunFrames = 2 + 1800 + 125 + 1;

// A game in a game directory with the built pictures and sounds: cards called and answered.
void makeGame(const GameDir& dir) {
  for (const char* sub : {"image", "sound"}) {
    fs::copy(builtGameDir() + "/" + sub, dir.file(sub),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  std::vector<std::int32_t> words(1800 * 20, 0);
  for (int f = 20; f < 1700; f += 24) {
    words[static_cast<std::size_t>(f * 20 + 6)] = 1;                         // right: a card
    words[static_cast<std::size_t>((f + 9) * 20 + (f % 48 ? 13 : 14))] = 1;  // B or X
  }
  dir.writeWords("r.dat", words);
}

// Waits (up to `seconds`) until the file at `path` says `text`.
bool waitForText(const std::string& path, const std::string& text, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (readTextFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Whatever in the directory is named like a clip's part file.
std::vector<std::string> partFiles(const GameDir& dir) {
  std::vector<std::string> parts;
  for (const std::string& name : dir.listing()) {
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".part") == 0) parts.push_back(name);
  }
  return parts;
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Clip {
  int width = 0, height = 0, loops = -1;
  std::vector<int> times;                         // each frame's end, in ms
  std::vector<std::vector<std::uint8_t>> frames;  // RGBA
};

Clip decode(const std::vector<std::uint8_t>& bytes) {
  Clip clip;
  WebPData data = {bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return clip;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  clip.width = static_cast<int>(info.canvas_width);
  clip.height = static_cast<int>(info.canvas_height);
  clip.loops = static_cast<int>(info.loop_count);
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    std::uint8_t* pixels = nullptr;
    int time = 0;
    if (!WebPAnimDecoderGetNext(decoder, &pixels, &time)) break;
    clip.times.push_back(time);
    clip.frames.emplace_back(pixels, pixels + clip.width * clip.height * 4);
  }
  WebPAnimDecoderDelete(decoder);
  return clip;
}

// The picture on show in game frame `index` (from 0): identical frames are merged into one
// that lasts longer.
const std::vector<std::uint8_t>* shownAt(const Clip& clip, int index) {
  const int at = index * kFrameMs;
  for (std::size_t i = 0; i < clip.times.size(); ++i) {
    if (clip.times[i] > at) return &clip.frames[i];
  }
  return nullptr;
}

// Pixels of the clip's picture that differ from the runner's BMP dump scaled 2x.
int differingPixels(const std::vector<std::uint8_t>& rgba, const std::string& bmp) {
  SDL_Surface* dump = SDL_LoadBMP(bmp.c_str());
  if (dump == nullptr || dump->format->palette == nullptr) return -1;
  int differ = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const Uint8 index = static_cast<const Uint8*>(dump->pixels)[(y / 2) * dump->pitch + x / 2];
      const SDL_Color c = dump->format->palette->colors[index];
      const std::uint8_t* p = &rgba[static_cast<std::size_t>((y * 640 + x) * 4)];
      if (p[0] != c.r || p[1] != c.g || p[2] != c.b || p[3] != 255) ++differ;
    }
  }
  SDL_FreeSurface(dump);
  return differ;
}

}  // namespace

TEST(Clip, AReplayIsWrittenAtTwiceItsSizeAtTheGamesSpeedAsTheRunnerDrawsIt) {
  GameDir dir;
  makeGame(dir);
  fs::create_directories(dir.file("out"));
  std::vector<std::string> expected = dir.listing();
  // No display at all: the clip needs none.
  SpawnedProgram run(builtGameDir() + "/velmorine", {"--replay", "r.dat", "--clip", "out/c.webp"},
                     dir.path(), {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="},
                     dir.file("out.txt"), dir.file("err.txt"));
  ASSERT_EQ(run.wait(120), 0) << readTextFile(dir.file("err.txt"));
  // The clip is all it writes: no settings, no lock on the save folder (a game may play
  // meanwhile).
  expected.insert(expected.end(), {"err.txt", "out.txt", "out/c.webp"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.listing(), expected);
  const std::string said = readTextFile(dir.file("err.txt"));
  EXPECT_NE(said.find("velmorine: writing the clip: 960 frames, 15.4 s of play"), std::string::npos)
      << said;
  EXPECT_NE(said.find("the clip is written: " + dir.file("out/c.webp") +
                      ", 1928 frames at "
                      "640x480, 30.85 s"),
            std::string::npos)
      << said;
  EXPECT_FALSE(fs::exists(dir.file("out/c.webp.part")));

  const Clip clip = decode(readBytes(dir.file("out/c.webp")));
  ASSERT_FALSE(clip.frames.empty()) << "the clip cannot be read back";
  EXPECT_EQ(clip.width, 640);
  EXPECT_EQ(clip.height, 480);
  EXPECT_EQ(clip.loops, 0) << "the clip plays over and over";
  EXPECT_EQ(clip.times.back(), kReplayRunFrames * kFrameMs) << "the clip lasts as the game does";
  for (int time : clip.times) ASSERT_EQ(time % kFrameMs, 0) << "a frame ends between game frames";
  EXPECT_GT(clip.frames.size(), 1000u) << "the game's frames are in it";

  // The runner numbers frames from 1: its frame n is the clip's n-1. Its first two, the stage's
  // start frames, are drawn without the panel: the clip starts on its third, the first whole one,
  // which a chat app shows as the clip's picture.
  const std::vector<int> checked = {1, 2, 3, 500, 1000, 1802, 1900, kReplayRunFrames};
  std::string list;
  for (int f : checked) list += (list.empty() ? "" : ",") + std::to_string(f);
  const RunResult dumped =
      runGame(dir.path(), {"--replay", "r.dat", "--dump", "dumps", "--dump-frames", list,
                           "--frames", std::to_string(kReplayRunFrames)});
  ASSERT_EQ(dumped.status, 0) << dumped.stderrText;
  const auto dump = [&](int f) {
    char name[64];
    std::snprintf(name, sizeof name, "dumps/frame-%06d.bmp", f);
    return dir.file(name);
  };
  for (int f : checked) {
    const std::vector<std::uint8_t>* shown = shownAt(clip, f - 1);
    ASSERT_NE(shown, nullptr) << "no picture for frame " << f;
    EXPECT_EQ(differingPixels(*shown, dump(f < 3 ? 3 : f)), 0) << "frame " << f;
  }
  EXPECT_GT(differingPixels(clip.frames.front(), dump(1)), 0) << "the clip starts half-drawn";
}

// A signal ends the clip before its replay has: nothing passes for the clip, the older one stays,
// and the status says so.
TEST(Clip, ASignalCutsTheClipShortAndKeepsTheOlderOne) {
  GameDir dir;
  makeGame(dir);
  dir.writeText("c.webp", "an older clip");
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    fs::remove(dir.file("err.txt"));
    SpawnedProgram run(builtGameDir() + "/velmorine", {"--replay", "r.dat", "--clip", "c.webp"},
                       dir.path(), {"DISPLAY=", "WAYLAND_DISPLAY="}, dir.file("out.txt"),
                       dir.file("err.txt"));
    ASSERT_TRUE(waitForText(dir.file("err.txt"), "writing the clip: 60 frames", 60))
        << readTextFile(dir.file("err.txt"));
    const int status = run.stopWith(sig, 60);
    const std::string said = readTextFile(dir.file("err.txt"));
    EXPECT_EQ(status, 1) << "signal " << sig << ": " << said;
    EXPECT_NE(said.find("asked to end before the clip was whole: no clip written"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("the clip is written"), std::string::npos) << said;
    EXPECT_EQ(readTextFile(dir.file("c.webp")), "an older clip") << "signal " << sig;
    EXPECT_TRUE(partFiles(dir).empty()) << "signal " << sig;
  }
}

// A link planted under the part file's name is never written through: the clip is refused before
// anything plays, and the file it points to, outside OUT, stays as it was.
TEST(Clip, ALinkWhereThePartFileGoesIsNeverFollowed) {
  GameDir dir;
  makeGame(dir);
  dir.writeText("elsewhere/notes.txt", "the player's own notes");
  fs::create_symlink(dir.file("elsewhere/notes.txt"), dir.file("c.webp.part"));
  SpawnedProgram run(builtGameDir() + "/velmorine", {"--replay", "r.dat", "--clip", "c.webp"},
                     dir.path(), {"DISPLAY=", "WAYLAND_DISPLAY="}, dir.file("out.txt"),
                     dir.file("err.txt"));
  EXPECT_EQ(run.wait(60), 1);
  const std::string said = readTextFile(dir.file("err.txt"));
  EXPECT_NE(said.find(dir.file("c.webp.part") + " is in the way"), std::string::npos) << said;
  EXPECT_EQ(said.find("writing the clip"), std::string::npos) << said;
  EXPECT_EQ(readTextFile(dir.file("elsewhere/notes.txt")), "the player's own notes");
  EXPECT_TRUE(fs::is_symlink(dir.file("c.webp.part")));
  EXPECT_FALSE(fs::exists(dir.file("c.webp")));
}

// What cannot be a clip is said before anything plays, and leaves no file: the replay and a
// folder named are left as they were.
TEST(Clip, NoClipWithoutAReplayOrAPlaceToWriteIt) {
  GameDir dir;
  makeGame(dir);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"no replay", {"--clip", "c.webp"}, 2, "--clip writes a replayed game: add --replay FILE"},
      {"no such folder",
       {"--replay", "r.dat", "--clip", "none/c.webp"},
       1,
       "velmorine: cannot write the clip "},
      {"a damaged replay",
       {"--replay", "short.dat", "--clip", "c.webp"},
       2,
       "velmorine: cannot play replay "},
      {"a folder", {"--replay", "r.dat", "--clip", "clips"}, 1, "/clips: it is a folder"},
      {"a folder's name", {"--replay", "r.dat", "--clip", "clips/"}, 1, "/clips/: it is a folder"},
      {"an empty name", {"--replay", "r.dat", "--clip", ""}, 2, "--clip needs a file name"},
      {"an empty value", {"--replay", "r.dat", "--clip="}, 2, "--clip needs a file name"},
      {"the replay itself",
       {"--replay", "r.dat", "--clip", "r.dat"},
       2,
       "/r.dat would replace the replay it is made of"},
  };
  dir.writeBytes("short.dat", {1, 2, 3});
  fs::create_directories(dir.file("clips"));
  const std::vector<std::uint8_t> replay = dir.readBytes("r.dat");
  for (const Case& c : cases) {
    SpawnedProgram run(builtGameDir() + "/velmorine", c.args, dir.path(),
                       {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="}, dir.file("out.txt"),
                       dir.file("err.txt"));
    EXPECT_EQ(run.wait(60), c.status) << c.name;
    const std::string said = readTextFile(dir.file("err.txt"));
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    EXPECT_EQ(said.find("writing the clip"), std::string::npos) << c.name << ": " << said;
    EXPECT_FALSE(fs::exists(dir.file("c.webp"))) << c.name;
    EXPECT_TRUE(partFiles(dir).empty()) << c.name;
    EXPECT_TRUE(fs::is_empty(dir.file("clips"))) << c.name;
    EXPECT_EQ(dir.readBytes("r.dat"), replay) << c.name;
  }
}
