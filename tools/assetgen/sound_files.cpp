// Encodes the rendered sounds: 16-bit PCM WAV for effects and Ogg Vorbis for music, with fixed
// encoder settings and stream serial numbers so the files are the same on every run.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "audio.h"
#include "bytes.h"
#include "music.h"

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
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Quality 0.3 (about 100 kbit/s) is plenty for synthesised music on a handheld's speaker.
  if (vorbis_encode_init_vbr(&vi, 2, kRate, 0.3f) != 0) throw std::runtime_error("vorbis init");
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", song.title.c_str());
  vorbis_comment_add_tag(&vc, "ARTIST", "Velmorine");
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);

  std::vector<std::uint8_t> bytes;
  auto take = [&](const ogg_page& page) {
    bytes.insert(bytes.end(), page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) take(page);

  const std::size_t frames = song.audio.frames();
  constexpr std::size_t kChunk = 4096;
  std::size_t done = 0;
  bool ended = false;
  bool closed = false;
  while (!ended) {
    const std::size_t n = std::min(kChunk, frames - done);
    if (n == 0) {
      if (closed) throw std::runtime_error("vorbis stream did not end");
      vorbis_analysis_wrote(&vd, 0);  // end of stream
      closed = true;
    } else {
      float** in = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (std::size_t i = 0; i < n; ++i) {
        in[0][i] = static_cast<float>(song.audio.left[done + i]);
        in[1][i] = static_cast<float>(song.audio.right[done + i]);
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          take(page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  spill(path, bytes);
}

}  // namespace

void writeSounds(const fs::path& dir) {
  for (int i = 0; i < kEffectCount; ++i) {
    const RenderedEffect e = renderEffect(i);
    writeWav(dir / "sound/se" / e.file, e.samples);
  }
  for (int i = 0; i < kSongCount; ++i) {
    // A fixed serial per song ("VLM" and the song number) instead of a random one.
    const RenderedSong song = renderSong(i);
    writeOgg(dir / "sound/bgm" / song.file, song, 0x564c4d00 + i);
  }
}
