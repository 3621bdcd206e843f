// The generated sounds are centred and levelled: no DC offset, peaks under -1 dBFS, every music
// loop at one loudness, effects within a few LU of it, and the busiest moment of play mixed by
// the real mixer (the stress input through SDL's disk audio driver) never at full scale. The
// loudness meter itself is held to published reference figures first.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/asset_files.h"
#include "loudness.h"
#include "music.h"
#include "support/game_dir.h"
#include "support/runner.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Stereo {
  std::vector<double> left, right;
};

// A decoded Ogg Vorbis file, as the mixer will hear it; empty if it cannot be read.
Stereo decodeOgg(const std::string& path) {
  Stereo out;
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return out;
  float** pcm = nullptr;
  int section = 0;
  long n = 0;
  while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0) {
    for (long i = 0; i < n; ++i) {
      out.left.push_back(pcm[0][i]);
      out.right.push_back(pcm[1][i]);
    }
  }
  ov_clear(&vf);
  return out;
}

// The samples of a 16-bit mono WAV (the generator's layout: a 44-byte header); the mixer plays
// it on both sides.
Stereo readMonoWav(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(f)), {});
  Stereo out;
  if (b.size() < 44 || le16(b, 22) != 1) return out;
  for (std::size_t at = 44; at + 1 < b.size(); at += 2) {
    out.left.push_back(static_cast<std::int16_t>(le16(b, at)) / 32768.0);
  }
  out.right = out.left;
  return out;
}

// A sine of `hz` at `dbfs` for `seconds`, appended to a channel.
void tone(std::vector<double>& into, double hz, double dbfs, double seconds) {
  const auto n = static_cast<std::size_t>(seconds * kRate);
  for (std::size_t i = 0; i < n; ++i)
    into.push_back(fromDb(dbfs) * std::sin(2 * kPi * hz * i / kRate));
}

struct MeterCase {
  const char* name;
  // Stretches of a 1 kHz tone: level in dBFS (below -200: silence) and length in seconds.
  std::vector<std::pair<double, double>> stretches;
  bool bothChannels;
  double lufs;
};

// The published conformance cases of the loudness meter (EBU's minimum requirements: steady
// tones, and the two gates leaving out quiet and silent stretches) and the standard's own
// calibration: a full-scale 1 kHz sine in one channel reads -3.01.
const MeterCase kMeterCases[] = {
    {"SteadyTone", {{-23, 20}}, true, -23.0},
    {"QuieterTone", {{-33, 20}}, true, -33.0},
    {"RelativeGate", {{-36, 10}, {-23, 60}, {-36, 10}}, true, -23.0},
    {"AbsoluteGate", {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, true, -23.0},
    {"OneChannelFullScale", {{0, 10}}, false, -3.01},
    {"ShortSoundPaddedToABlock", {{-23, 0.1}}, true, -23.0 + 10 * std::log10(0.1 / 0.4)},
};

class LoudnessMeter : public testing::TestWithParam<MeterCase> {};

TEST_P(LoudnessMeter, ReadsTheReferenceFigure) {
  Stereo s;
  for (const auto& [dbfs, seconds] : GetParam().stretches) tone(s.left, 1000, dbfs, seconds);
  s.right = GetParam().bothChannels ? s.left : std::vector<double>(s.left.size(), 0.0);
  EXPECT_NEAR(integratedLoudness(s.left, s.right, kRate), GetParam().lufs, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Reference, LoudnessMeter, testing::ValuesIn(kMeterCases),
                         [](const testing::TestParamInfo<MeterCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(LoudnessMeter, WeighsHighFrequenciesUpAndRumbleDown) {
  // The head's shelf stands about 4 dB up at 8 kHz and 0.7 dB at 1 kHz; the high pass takes
  // the deep lows away.
  Stereo mid, high, rumble;
  tone(mid.left, 1000, -20, 5);
  tone(high.left, 8000, -20, 5);
  tone(rumble.left, 20, -20, 5);
  const double m = integratedLoudness(mid.left, mid.left, kRate);
  EXPECT_NEAR(integratedLoudness(high.left, high.left, kRate) - m, 3.3, 0.3);
  EXPECT_LT(integratedLoudness(rumble.left, rumble.left, kRate) - m, -10.0);
}

const double kMaxDc = 0.001;
const double kMaxPeakDb = -1.0;

class SoundFile : public testing::TestWithParam<std::string> {
 protected:
  Stereo read() const {
    const std::string path = builtGameDir() + "/" + GetParam();
    return GetParam().find(".ogg") != std::string::npos ? decodeOgg(path) : readMonoWav(path);
  }
};

TEST_P(SoundFile, IsCentredAndPeaksUnderMinusOneDbfs) {
  const Stereo s = read();
  ASSERT_FALSE(s.left.empty());
  EXPECT_LE(std::abs(dcOffset(s.left)), kMaxDc);
  EXPECT_LE(std::abs(dcOffset(s.right)), kMaxDc);
  EXPECT_LE(toDb(samplePeak(s.left, s.right)), kMaxPeakDb);
}

std::vector<std::string> soundFiles() {
  std::vector<std::string> files = musicFiles();
  files.insert(files.end(), effectFiles().begin(), effectFiles().end());
  return files;
}

INSTANTIATE_TEST_SUITE_P(Generated, SoundFile, testing::ValuesIn(soundFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(info.param.rfind('/') + 1);
                           return name.replace(name.find('.'), 1, "_");
                         });

TEST(MusicLoudness, EveryLoopIsWithinOneLuOfTheChosenLoudness) {
  for (const std::string& file : musicFiles()) {
    const Stereo s = decodeOgg(builtGameDir() + "/" + file);
    ASSERT_FALSE(s.left.empty()) << file;
    EXPECT_NEAR(integratedLoudness(s.left, s.right, kRate), kMusicLoudness, 1.0) << file;
  }
}

TEST(EffectLoudness, EveryEffectIsHeardNearTheMusic) {
  // Levelled against the tune they play over: none lost under it, none jumping out of it.
  for (const std::string& file : effectFiles()) {
    const Stereo s = readMonoWav(builtGameDir() + "/" + file);
    ASSERT_FALSE(s.left.empty()) << file;
    const double lufs = integratedLoudness(s.left, s.right, kRate);
    EXPECT_GT(lufs, kMusicLoudness - 8.0) << file;
    EXPECT_LT(lufs, kMusicLoudness + 3.0) << file;
  }
}

// The stress input in real time: a symbol thrown every other frame, each landing restarting the
// landing sound over the game's tune, the time-up chime, the result and the title's cursor.
TEST(SoundMix, TheStressInputNeverReachesFullScale) {
  GameDir dir;
  copyBuiltAssets(dir.path());
  ASSERT_EQ(std::system(("bash '" + std::string(VELMORINE_STRESS_SCRIPT) + "' > '" +
                         dir.file("stress.txt") + "'")
                            .c_str()),
            0);
  const std::string out = dir.file("mix.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  const RunResult run = runGame(dir.path(), {"--input", "stress.txt", "--realtime"});
  ASSERT_EQ(run.status, 0) << run.stderrText;

  std::ifstream f(out, std::ios::binary);
  const std::vector<char> raw((std::istreambuf_iterator<char>(f)), {});
  const auto* pcm = reinterpret_cast<const std::int16_t*>(raw.data());
  const std::size_t samples = raw.size() / 2;
  // About the 32 seconds the input lasts, as 44100 Hz stereo.
  ASSERT_GT(samples, 2u * 25 * kRate) << "the mixer did not run in real time";
  long fullScale = 0;
  int loudest = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    fullScale += pcm[i] == 32767 || pcm[i] == -32768;
    loudest = std::max(loudest, std::abs(static_cast<int>(pcm[i])));
  }
  EXPECT_EQ(fullScale, 0) << "samples at full scale; the loudest is " << toDb(loudest / 32768.0)
                          << " dBFS";
  // Something was mixed: the tune and the effects are there.
  EXPECT_GT(toDb(loudest / 32768.0), -12.0);
  std::printf("stress mix: loudest sample %.2f dBFS\n", toDb(loudest / 32768.0));
}

}  // namespace
