/*
 * Encodes float samples into a complete Ogg Vorbis file held in a byte vector. Chunks of samples
 * go into libvorbis and come back as packets, which libogg gathers into pages, and each page is
 * appended in order. The header packets go first, and a zero-length write marks the end of the
 * samples. The loop then runs until the page flagged as last is out.
 */
#include "vorbis_file.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

std::vector<std::uint8_t> encodeVorbis(const std::vector<std::vector<float>>& channels,
                                       const VorbisStream& stream) {
  const int count = static_cast<int>(channels.size());
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Testing for no channels here also lets channels[0] be read further down.
  if (count == 0 || vorbis_encode_init_vbr(&vi, count, stream.rate, stream.quality) != 0)
    throw std::runtime_error("vorbis init");
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  for (const auto& [tag, value] : stream.tags)
    vorbis_comment_add_tag(&vc, tag.c_str(), value.c_str());
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, stream.serial);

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
  // Flushing puts the headers on pages of their own, so the audio starts on a fresh page, as
  // Vorbis in Ogg requires.
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) take(page);

  const std::size_t frames = channels[0].size();
  constexpr std::size_t kChunk = 4096;
  std::size_t done = 0;
  bool ended = false;
  bool closed = false;
  while (!ended) {
    // With 10000 frames the passes take 4096, 4096 and 1808, and the next gets 0.
    const std::size_t n = std::min(kChunk, frames - done);
    if (n == 0) {
      // The end was already marked and its blocks drained, so going round again would never
      // finish.
      if (closed) throw std::runtime_error("vorbis stream did not end");
      vorbis_analysis_wrote(&vd, 0);  // end of stream
      closed = true;
    } else {
      float** in = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (int c = 0; c < count; ++c) {
        std::copy_n(
            channels[static_cast<std::size_t>(c)].begin() + static_cast<std::ptrdiff_t>(done), n,
            in[c]);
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
  return bytes;
}
