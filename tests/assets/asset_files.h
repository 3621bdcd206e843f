// The generated files the game reads, and small readers for their headers.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct PictureLayout {
  const char* path;
  int w, h;
  bool opaque;  // a full-screen picture that must show everywhere: no key pixels
};

// Test names and messages show a picture by its path.
inline void PrintTo(const PictureLayout& layout, std::ostream* os) {
  *os << layout.path;
}

// Every picture the game loads, with the size its drawing code relies on.
inline const std::vector<PictureLayout>& pictureSpecs() {
  static const std::vector<PictureLayout> specs = {
      {"image/color.bmp", 128, 128, false},
      {"image/a_logo.bmp", 320, 240, true},
      {"image/title/title1.bmp", 320, 240, true},
      {"image/title/scl.bmp", 32, 4, true},
      {"image/title/stageselect.bmp", 320, 240, true},
      {"image/title/data.bmp", 320, 240, false},
      {"image/player/ri0.bmp", 256, 288, false},
      {"image/player/clear.bmp", 320, 240, true},
      {"image/sys/fonts2.bmp", 100, 8, false},
      {"image/icon.bmp", 64, 64, false},  // the desktop window's icon
  };
  return specs;
}

inline const std::vector<std::string>& effectFiles() {
  static const std::vector<std::string> files = {
      "sound/se/atk1.wav",    "sound/se/damage.wav", "sound/se/l1.wav",
      "sound/se/landing.wav", "sound/se/msg.wav",    "sound/se/select.wav",
      "sound/se/sw.wav",      "sound/se/jump.wav",   "sound/se/puwa.wav",
  };
  return files;
}

inline const std::vector<std::string>& musicFiles() {
  static const std::vector<std::string> files = {
      "sound/bgm/01.ogg", "sound/bgm/02.ogg", "sound/bgm/03.ogg", "sound/bgm/04.ogg",
      "sound/bgm/05.ogg", "sound/bgm/06.ogg", "sound/bgm/07.ogg",
  };
  return files;
}

inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline unsigned le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}
