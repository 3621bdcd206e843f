// Every music loop through the real mixer and SDL's disk audio driver, across its loop point,
// with the handheld's 128-frame mixing buffer and the desktop's 1024: the output must never
// hold a run of digital silence, the hole a looping track leaves when it ends on a buffer edge.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "assets/asset_files.h"
#include "support/game_dir.h"
#include "support/runner.h"

namespace {

long loopFrames(const std::string& path) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return -1;
  const long frames = static_cast<long>(ov_pcm_total(&vf, -1));
  ov_clear(&vf);
  return frames;
}

long fileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// Longer than anything the music holds at a zero crossing, shorter than any mixing buffer.
const long kSilentRun = 32;

class MusicLoop : public testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(MusicLoop, PlaysOnAcrossItsLoopPointWithoutSilence) {
  const std::string track = builtGameDir() + "/" + std::get<0>(GetParam());
  const int bufferFrames = std::get<1>(GetParam());
  const long frames = loopFrames(track);
  ASSERT_GT(frames, 0) << track;

  GameDir dir;
  const std::string out = dir.file("out.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);  // as fast as the mixer can go, not in real time
  ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
  ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, bufferFrames), 0) << Mix_GetError();
  // The device mixes silence as fast as it can until the music is there; hold it meanwhile.
  SDL_PauseAudio(1);
  Mix_Music* music = Mix_LoadMUS(track.c_str());
  ASSERT_NE(music, nullptr) << Mix_GetError();
  ASSERT_EQ(Mix_PlayMusic(music, -1), 0);
  const long before = fileSize(out) / 4;
  SDL_PauseAudio(0);
  // Buffers the device had mixed but not yet written when it was held come first.
  const long lead = before + 32 * bufferFrames;
  // Then the loop, and the next loop's first half second.
  const long wanted = (lead + frames + 22050) * 4;
  for (int wait = 0; fileSize(out) < wanted && wait < 60000; wait += 5) SDL_Delay(5);
  Mix_HaltMusic();
  Mix_FreeMusic(music);
  Mix_CloseAudio();
  SDL_Quit();

  std::ifstream f(out, std::ios::binary);
  const std::vector<char> raw((std::istreambuf_iterator<char>(f)), {});
  ASSERT_GE(static_cast<long>(raw.size()), wanted) << "the mixer stalled";
  const auto* pcm = reinterpret_cast<const std::int16_t*>(raw.data());
  const long total = static_cast<long>(raw.size() / 4);
  auto silent = [&](long i) { return pcm[2 * i] == 0 && pcm[2 * i + 1] == 0; };
  long start = 0;
  while (start < total && silent(start)) ++start;  // the mixer's buffers before the music
  ASSERT_LE(start, lead) << "the music did not start";
  const long end = start + frames + 22050;
  long run = 0;
  for (long i = start; i < end; ++i) {
    run = silent(i) ? run + 1 : 0;
    ASSERT_LT(run, kSilentRun) << "silence at " << i - start - run + 1 << " of a loop of " << frames
                               << " frames";
  }
}

INSTANTIATE_TEST_SUITE_P(Generated, MusicLoop,
                         testing::Combine(testing::ValuesIn(musicFiles()),
                                          testing::Values(128, 1024)),
                         [](const testing::TestParamInfo<MusicLoop::ParamType>& info) {
                           return "bgm" + std::get<0>(info.param).substr(10, 2) + "_buffer" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
