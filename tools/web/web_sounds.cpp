// The browser build's sounds: a first visit downloads every sound the game loads, also those it
// never plays. Those are made as small as they go (mono, half the sample rate; music at the
// encoder's lowest quality, effects in 8 bits); the sounds the game plays keep their bytes.
//   velmorine-web-sounds GAME_DIR OUT_DIR PLAYED...
// reads GAME_DIR/sound and writes OUT_DIR/sound; PLAYED names the files kept as they are, as
// paths under the game directory (sound/bgm/02.ogg).
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "vorbis_file.h"

namespace fs = std::filesystem;

namespace {

struct Sound {
  int rate = 0;
  std::vector<float> samples;  // mono, -1..1
};

std::vector<std::uint8_t> slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The stream is tested only after the write, which catches a failed open as well, since writing to
// an unopened stream leaves it failed.
void spill(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

// Reads a little-endian number of one to four bytes, starting from the highest: 0x44 0xAC becomes
// 0xAC44, or 44100. The bounds check turns a header cut off in the middle into an exception, so
// readWav need not test each field.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  if (at + static_cast<std::size_t>(bytes) > b.size()) throw std::runtime_error("short WAV file");
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

// The reverse of le: the low byte goes out first.
void put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 16-bit PCM WAV file, its channels mixed to one.
Sound readWav(const fs::path& path) {
  const std::vector<std::uint8_t> b = slurp(path);
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVE", 4) != 0)
    throw std::runtime_error(path.string() + ": not a WAV file");
  Sound sound;
  int channels = 0;
  // Walks the RIFF chunks, each a four-letter name, a four-byte size and then its content. Unknown
  // chunks are stepped over, and a data chunk counts only once a fmt chunk has given the number of
  // channels.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = le(b, at + 4, 4);
    if (std::memcmp(&b[at], "fmt ", 4) == 0) {
      if (le(b, at + 8, 2) != 1 || le(b, at + 22, 2) != 16)
        throw std::runtime_error(path.string() + ": not 16-bit PCM");
      channels = static_cast<int>(le(b, at + 10, 2));
      sound.rate = static_cast<int>(le(b, at + 12, 4));
    } else if (std::memcmp(&b[at], "data", 4) == 0 && channels > 0) {
      // The size is held to the bytes really present, so a file whose data chunk claims too much
      // still yields what it has. A frame is two bytes per channel, and an incomplete last one is
      // dropped: 1003 bytes of stereo make 250 frames.
      const std::size_t frames = std::min<std::size_t>(size, b.size() - at - 8) / (2 * channels);
      for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
          sum += static_cast<float>(
              static_cast<std::int16_t>(le(b, at + 8 + (i * channels + c) * 2, 2)));
        }
        // One division both averages the channels and scales to -1..1: stereo samples 16384 and 0
        // give 16384 / 65536 = 0.25.
        sound.samples.push_back(sum / (32768.0f * channels));
      }
      return sound;
    }
    // Chunks start on even offsets, so an odd size is followed by one padding byte: a size of 5
    // moves on by 14.
    at += 8 + size + (size & 1);
  }
  throw std::runtime_error(path.string() + ": no sound in it");
}

// An Ogg Vorbis file, its channels mixed to one.
Sound readOgg(const fs::path& path) {
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0)
    throw std::runtime_error(path.string() + ": not Ogg Vorbis");
  Sound sound;
  // The -1 asks for the current logical stream, here the first; its rate is used for the whole
  // file.
  sound.rate = static_cast<int>(ov_info(&file, -1)->rate);
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    const long n = ov_read_float(&file, &pcm, 4096, &section);
    if (n < 0) {
      // OggVorbis_File is a plain C struct with no destructor, so it must be cleared by hand
      // before the exception leaves.
      ov_clear(&file);
      throw std::runtime_error(path.string() + ": damaged");
    }
    if (n == 0) break;
    // Chained Ogg streams may differ in channels, so the count is looked up for the section this
    // block came from. Unlike WAV, pcm holds a separate array for each channel.
    const int channels = ov_info(&file, section)->channels;
    for (long i = 0; i < n; ++i) {
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += pcm[c][i];
      sound.samples.push_back(sum / static_cast<float>(channels));
    }
  }
  ov_clear(&file);
  return sound;
}

// Half the rate: each pair of samples averaged.
Sound halved(const Sound& in) {
  Sound out;
  out.rate = in.rate / 2;
  // Testing i + 1 drops an unpaired last sample, so five samples become two, and an empty sound
  // stays empty.
  for (std::size_t i = 0; i + 1 < in.samples.size(); i += 2) {
    out.samples.push_back((in.samples[i] + in.samples[i + 1]) / 2);
  }
  return out;
}

std::vector<std::uint8_t> wav8(const Sound& sound) {
  // Mono at 8 bits is one byte per sample, so the sample count is also the length of the data
  // chunk.
  const auto bytes = static_cast<std::uint32_t>(sound.samples.size());
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own first eight bytes: the 44-byte header less 8 is 36, plus the
  // samples.
  put(out, 36 + bytes, 4);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
  put(out, 16, 4);
  put(out, 1, 2);  // PCM
  put(out, 1, 2);  // mono
  put(out, static_cast<std::uint32_t>(sound.rate), 4);
  // This second field is bytes per second, equal to the sample rate because a frame is a single
  // byte.
  put(out, static_cast<std::uint32_t>(sound.rate), 4);
  put(out, 1, 2);
  put(out, 8, 2);
  for (char c : std::string("data")) out.push_back(static_cast<std::uint8_t>(c));
  put(out, bytes, 4);
  for (float s : sound.samples) {
    // 8-bit WAV samples are unsigned with silence at 128, so -1, 0 and 1 become 1, 128 and 255.
    // Clamping first matters because decoded Vorbis can overshoot the range.
    const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 127.0f) + 128;
    out.push_back(static_cast<std::uint8_t>(std::clamp(v, 0L, 255L)));
  }
  return out;
}

std::vector<std::uint8_t> ogg(const Sound& sound) {
  VorbisStream stream;
  stream.rate = sound.rate;
  stream.quality = -0.1f;      // the encoder's lowest
  stream.serial = 0x564c4d57;  // "VLMW": the same bytes on every run
  return encodeVorbis({sound.samples}, stream);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: velmorine-web-sounds GAME_DIR OUT_DIR PLAYED...\n", stderr);
    return 2;
  }
  const fs::path game = argv[1];
  const fs::path out = argv[2];
  const std::set<std::string> played(argv + 3, argv + argc);
  try {
    // All the names are checked before anything is written, so a misspelt one stops the run
    // instead of leaving a played sound to be shrunk unnoticed.
    for (const std::string& name : played) {
      if (!fs::is_regular_file(game / name))
        throw std::runtime_error("no " + name + " in " + game.string());
    }
    std::size_t before = 0, after = 0;
    for (const auto& entry : fs::recursive_directory_iterator(game / "sound")) {
      if (!entry.is_regular_file()) continue;
      // The path is taken relative to the game directory and with forward slashes, so that it
      // matches the spelling of the PLAYED arguments on every platform.
      const std::string name = entry.path().lexically_relative(game).generic_string();
      const std::string kind = entry.path().extension().string();
      std::vector<std::uint8_t> bytes;
      // This test comes before the ones on the extension, so a played sound is copied byte for
      // byte whatever its kind.
      if (played.count(name) != 0) {
        bytes = slurp(entry.path());
      } else if (kind == ".ogg") {
        bytes = ogg(halved(readOgg(entry.path())));
      } else if (kind == ".wav") {
        bytes = wav8(halved(readWav(entry.path())));
      } else {
        // Files of other kinds are copied unchanged, so OUT_DIR/sound still receives every regular
        // file.
        bytes = slurp(entry.path());
      }
      before += entry.file_size();
      after += bytes.size();
      spill(out / name, bytes);
    }
    std::printf("velmorine-web-sounds: %zu bytes of sound became %zu\n", before, after);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmorine-web-sounds: %s\n", e.what());
    return 1;
  }
  return 0;
}
