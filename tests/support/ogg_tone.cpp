// Encodes a quiet tone with libvorbisenc into an Ogg file.
#include "support/ogg_tone.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>

namespace {

// Encodes a 440 Hz stereo sine with libvorbisenc and writes each Ogg page to the file as it is
// completed. Samples go in by chunks and come out as blocks, then packets, then pages. A failed
// write only clears the result flag; encoding carries on, so the encoder state and the file are
// released on the same path as after a success.
bool writePage(std::FILE* f, const ogg_page& page) {
  return std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), f) ==
             static_cast<std::size_t>(page.header_len) &&
         std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), f) ==
             static_cast<std::size_t>(page.body_len);
}

}  // namespace

bool writeOggTone(const std::string& path, double seconds) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  vorbis_info info;
  vorbis_info_init(&info);
  bool ok = vorbis_encode_init_vbr(&info, 2, 44100, 0.1f) == 0;
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  ogg_page page;
  ogg_packet packet;
  if (ok) {
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_init(&stream, 1);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page) != 0) ok = writePage(f, page) && ok;

    const int total = static_cast<int>(seconds * 44100);
    constexpr int kChunk = 1024;
    bool eos = false;
    // The loop ends on the end-of-stream page, not on the sample count. Half a second is 22050
    // samples: 21 full chunks, one of 546, then a pass with n at 0 that lets the encoder finish.
    for (int done = 0; !eos;) {
      const int n = total - done < kChunk ? total - done : kChunk;
      if (n > 0) {
        float** buffer = vorbis_analysis_buffer(&dsp, n);
        for (int i = 0; i < n; ++i) {
          // The phase comes from done + i, so the sine runs on smoothly across chunk borders.
          const float v =
              0.2f * static_cast<float>(std::sin((done + i) * 2.0 * M_PI * 440.0 / 44100.0));
          buffer[0][i] = v;
          buffer[1][i] = v;
        }
        done += n;
      }
      vorbis_analysis_wrote(&dsp, n);  // 0 marks the end of the stream
      while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
          ogg_stream_packetin(&stream, &packet);
          while (ogg_stream_pageout(&stream, &page) != 0) {
            ok = writePage(f, page) && ok;
            if (ogg_page_eos(&page) != 0) eos = true;
          }
        }
      }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
  }
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  // fclose writes out buffered data, so its result counts too. It stands first so that the file is
  // closed even when ok is already false.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}
