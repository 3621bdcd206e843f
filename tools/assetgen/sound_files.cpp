// Encodes the rendered sounds: 16-bit PCM WAV for effects and Ogg Vorbis for music, with fixed
// encoder settings and stream serial numbers so the files are the same on every run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "audio.h"
#include "bytes.h"
#include "loudness.h"
#include "music.h"
#include "vorbis_file.h"

namespace fs = std::filesystem;

namespace {

std::int16_t toPcm(double v) {
  return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

void spill(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

void writeWav(const fs::path& path, const std::vector<double>& mono) {
  const auto dataBytes = static_cast<std::uint32_t>(mono.size() * 2);
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
  put32(out, 36 + dataBytes);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono: the mixer spreads it to both sides
  put32(out, kRate);
  put32(out, kRate * 2);
  put16(out, 2);
  put16(out, 16);
  for (char c : std::string("data")) out.push_back(static_cast<std::uint8_t>(c));
  put32(out, dataBytes);
  for (double s : mono) put16(out, static_cast<std::uint16_t>(toPcm(s)));
  spill(path, out);
}

void writeOgg(const fs::path& path, const RenderedSong& song, int serial) {
  VorbisStream stream;
  // Quality 0.3 (about 100 kbit/s) is plenty for synthesised music on a handheld's speaker.
  stream.rate = kRate;
  stream.quality = 0.3f;
  stream.serial = serial;
  stream.tags = {{"TITLE", song.title}, {"ARTIST", "Velmorine"}};
  const std::size_t frames = song.audio.frames();
  std::vector<std::vector<float>> channels(2, std::vector<float>(frames));
  for (std::size_t i = 0; i < frames; ++i) {
    channels[0][i] = static_cast<float>(song.audio.left[i]);
    channels[1][i] = static_cast<float>(song.audio.right[i]);
  }
  spill(path, encodeVorbis(channels, stream));
}

}  // namespace

void writeSounds(const fs::path& dir) {
  double room = 0;
  for (int i = 0; i < kSongCount; ++i) {
    // A fixed serial per song ("VLM" and the song number) instead of a random one.
    const RenderedSong song = renderSong(i);
    writeOgg(dir / "sound/bgm" / song.file, song, 0x564c4d00 + i);
    if (i == kGameSong) room = fromDb(kMixPeakDb) - samplePeak(song.audio.left, song.audio.right);
  }
  for (int i = 0; i < kEffectCount; ++i) {
    const RenderedEffect e = renderEffect(i, room);
    writeWav(dir / "sound/se" / e.file, e.samples);
  }
}
