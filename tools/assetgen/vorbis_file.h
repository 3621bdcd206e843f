// Ogg Vorbis files made whole in memory, with fixed encoder settings and a fixed stream serial so
// that the same samples give the same bytes on every run. The asset generator writes the music
// with it, and the browser build's sound tool its smaller copies (tools/web/web_sounds.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct VorbisStream {
  int rate = 44100;
  float quality = 0.3f;  // the encoder's VBR quality, -0.1 to 1
  int serial = 0;
  std::vector<std::pair<std::string, std::string>> tags;  // e.g. {"TITLE", ...}
};

// One vector of samples (-1..1) per channel, all of the same length.
std::vector<std::uint8_t> encodeVorbis(const std::vector<std::vector<float>>& channels,
                                       const VorbisStream& stream);
