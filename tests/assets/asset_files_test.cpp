// The generated pictures, effects and music as files: their formats, sizes, shared palette
// and the layout the game's drawing code relies on.
#include "assets/asset_files.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "palette.h"
#include "support/game_dir.h"
#include "support/runner.h"

namespace {

std::vector<std::uint8_t> builtBytes(const std::string& relative) {
  std::ifstream f(builtGameDir() + "/" + relative, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The 256 palette entries of an 8-bit BMP with a 40-byte info header, as 0xRRGGBB.
std::vector<std::uint32_t> paletteOf(const std::vector<std::uint8_t>& bmp) {
  std::vector<std::uint32_t> colours;
  const std::size_t at = 14 + le32(bmp, 14);
  for (std::size_t i = 0; i < 256 && at + 4 * i + 3 < bmp.size(); ++i) {
    const std::size_t p = at + 4 * i;
    colours.push_back((bmp[p + 2] << 16) | (bmp[p + 1] << 8) | bmp[p]);
  }
  return colours;
}

IndexedImage builtImage(const std::string& relative) {
  return readIndexedBmp(builtGameDir() + "/" + relative);
}

class Picture : public testing::TestWithParam<PictureLayout> {};

TEST_P(Picture, IsAnUncompressed8BitBmpOfItsSizeWithTheSharedPalette) {
  const PictureLayout& layout = GetParam();
  const std::vector<std::uint8_t> bmp = builtBytes(layout.path);
  ASSERT_GE(bmp.size(), 54u + 1024u) << layout.path;
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(le32(bmp, 2), bmp.size());
  EXPECT_EQ(le32(bmp, 14), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(static_cast<int>(le32(bmp, 18)), layout.w);
  EXPECT_EQ(static_cast<int>(le32(bmp, 22)), layout.h);
  EXPECT_EQ(le16(bmp, 28), 8u);
  EXPECT_EQ(le32(bmp, 30), 0u);  // no compression
  const std::uint32_t used = le32(bmp, 46);
  EXPECT_TRUE(used == 0 || used == 256) << used;
  const std::uint32_t stride = (static_cast<std::uint32_t>(layout.w) + 3) & ~3u;
  EXPECT_EQ(le32(bmp, 10) + stride * static_cast<std::uint32_t>(layout.h), bmp.size());
  EXPECT_EQ(paletteOf(bmp), paletteOf(builtBytes("image/color.bmp")));
}

class OpaquePicture : public testing::TestWithParam<PictureLayout> {};

TEST_P(OpaquePicture, ShowsEveryPixel) {
  const PictureLayout& layout = GetParam();
  const IndexedImage image = builtImage(layout.path);
  ASSERT_EQ(image.w, layout.w);
  const auto keyed = std::count(image.pixels.begin(), image.pixels.end(), 0);
  EXPECT_EQ(keyed, 0) << layout.path << " has pixels of the transparent key";
}

std::string pictureName(const testing::TestParamInfo<PictureLayout>& info) {
  std::string name = info.param.path;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::vector<PictureLayout> opaquePictures() {
  std::vector<PictureLayout> out;
  for (const PictureLayout& p : pictureSpecs()) {
    if (p.opaque) out.push_back(p);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Generated, Picture, testing::ValuesIn(pictureSpecs()), pictureName);
INSTANTIATE_TEST_SUITE_P(Generated, OpaquePicture, testing::ValuesIn(opaquePictures()),
                         pictureName);

TEST(Palette, KeyIsEntryZeroAndUniqueAndBlackIsPresent) {
  const std::vector<std::uint32_t> p = paletteOf(builtBytes("image/color.bmp"));
  ASSERT_EQ(p.size(), 256u);
  // The key must differ from every colour the art uses, or that colour would vanish.
  EXPECT_EQ(std::count(p.begin(), p.end(), p[0]), 1);
  EXPECT_NE(p[0], 0x000000u);
  // The screen is cleared to the entry nearest black: it must be true black.
  EXPECT_EQ(std::count(p.begin() + 1, p.end(), 0x000000u), 1);
}

TEST(Palette, EntriesAreDistinct) {
  const std::vector<std::uint32_t> p = paletteOf(builtBytes("image/color.bmp"));
  EXPECT_EQ(std::set<std::uint32_t>(p.begin(), p.end()).size(), 256u);
}

TEST(CharacterSheet, CellsAreKeyedAroundTheirArt) {
  const IndexedImage sheet = builtImage("image/player/ri0.bmp");
  ASSERT_GE(sheet.w, 224);
  ASSERT_GE(sheet.h, 288);
  // Symbol cells at x 0, 64, 128 and the 32x32 marker at 192: transparent corners, art in
  // the middle; the character's rectangle holds art too.
  struct Cell {
    int x, y, size;
  };
  for (const Cell& c : {Cell{0, 0, 64}, Cell{64, 0, 64}, Cell{128, 0, 64}, Cell{192, 0, 32}}) {
    EXPECT_EQ(sheet.at(c.x, c.y), 0) << "cell at x " << c.x;
    EXPECT_EQ(sheet.at(c.x + c.size - 1, c.y + c.size - 1), 0) << "cell at x " << c.x;
    EXPECT_NE(sheet.at(c.x + c.size / 2, c.y + c.size / 2), 0) << "cell at x " << c.x;
  }
  int art = 0;
  for (int y = 96; y < 96 + 192; ++y) {
    for (int x = 0; x < 128; ++x) art += sheet.at(x, y) != 0;
  }
  EXPECT_GT(art, 128 * 192 / 4);
  // Nothing drawn between the top row and the character, where no blit reads.
  for (int x = 0; x < 224; ++x) EXPECT_EQ(sheet.at(x, 80), 0) << "x " << x;
}

TEST(FramePicture, PlayFieldShowsThroughAndTheTrackIsCovered) {
  const IndexedImage frame = builtImage("image/title/data.bmp");
  ASSERT_EQ(frame.w, 320);
  // Where the card rests, where symbols fly and where the character stands: transparent.
  for (const auto& [x, y] : {std::pair{132, 82}, {60, 120}, {244, 96}, {200, 150}}) {
    EXPECT_EQ(frame.at(x, y), 0) << x << "," << y;
  }
  // The track under the marker's whole run is drawn.
  for (int x = 16; x < 304; ++x) EXPECT_NE(frame.at(x, 224), 0) << "track x " << x;
}

// The game draws the 32x32 time marker at y 208 with its left edge from x 272 - 1800 * 100 / 703
// (the whole game left) to x 272 (no time left). Each answer button's key cap in the frame is a
// disc of its hue's shade 7 in a black rim one pixel wide, and no part of it may lie in that run,
// or the marker hides the button as it passes.
TEST(FramePicture, TheMarkerNeverRunsOverTheAnswerButtons) {
  const IndexedImage frame = builtImage("image/title/data.bmp");
  ASSERT_EQ(frame.w, 320);
  ASSERT_EQ(frame.h, 240);
  const int runLeft = 272 - 1800 * 100 / 703, runRight = 272 + 32, runTop = 208;
  const struct {
    const char* button;
    Hue hue;
  } caps[] = {{"B", Hue::Red}, {"Y", Hue::Green}, {"X", Hue::Sky}};
  for (const auto& cap : caps) {
    int left = frame.w, right = -1, top = frame.h, bottom = -1;
    for (int y = 0; y < frame.h; ++y) {
      for (int x = 0; x < frame.w; ++x) {
        if (frame.at(x, y) != ramp(cap.hue, 7)) continue;
        left = std::min(left, x - 1);
        right = std::max(right, x + 1);
        top = std::min(top, y - 1);
        bottom = std::max(bottom, y + 1);
      }
    }
    ASSERT_GE(right, 0) << "no key cap for " << cap.button;
    const bool underTheRun = left < runRight && right >= runLeft && bottom >= runTop;
    EXPECT_FALSE(underTheRun) << cap.button << "'s key cap spans x " << left << ".." << right
                              << ", y " << top << ".." << bottom;
  }
}

TEST(DigitSheet, TenDistinctGlyphsEachInItsCell) {
  const IndexedImage digits = builtImage("image/sys/fonts2.bmp");
  ASSERT_EQ(digits.w, 100);
  ASSERT_EQ(digits.h, 8);
  std::set<std::vector<std::uint8_t>> glyphs;
  for (int d = 0; d < 10; ++d) {
    std::vector<std::uint8_t> glyph;
    int ink = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 10; ++x) {
        glyph.push_back(digits.at(10 * d + x, y));
        ink += digits.at(10 * d + x, y) != 0;
      }
    }
    EXPECT_GT(ink, 8) << "digit " << d;
    // Keyed at the cell's left edge, so neighbouring digits never touch.
    for (int y = 0; y < 8; ++y) EXPECT_EQ(digits.at(10 * d, y), 0) << "digit " << d;
    glyphs.insert(glyph);
  }
  EXPECT_EQ(glyphs.size(), 10u);
}

class Effect : public testing::TestWithParam<std::string> {};

TEST_P(Effect, IsA16BitPcmWaveAt44100Hz) {
  const std::vector<std::uint8_t> wav = builtBytes(GetParam());
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le16(wav, 20), 1u);  // PCM
  const unsigned channels = le16(wav, 22);
  EXPECT_TRUE(channels == 1 || channels == 2) << channels;
  EXPECT_EQ(le32(wav, 24), 44100u);
  EXPECT_EQ(le16(wav, 34), 16u);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  const std::uint32_t data = le32(wav, 40);
  EXPECT_EQ(data + 44, wav.size());
  // Short and not silent: a cue, not a pause.
  const double seconds = data / (2.0 * channels * 44100);
  EXPECT_GT(seconds, 0.03);
  EXPECT_LT(seconds, 2.5);
  int loudest = 0;
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
    loudest = std::max(loudest, std::abs(static_cast<std::int16_t>(le16(wav, at))));
  }
  EXPECT_GT(loudest, 1000);  // -30 dBFS; how loud each one is, sound_levels_test says
  EXPECT_LT(loudest, 32767) << "clipped";
}

INSTANTIATE_TEST_SUITE_P(Generated, Effect, testing::ValuesIn(effectFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(9, info.param.size() - 13);
                         });

class Music : public testing::TestWithParam<std::string> {};

TEST_P(Music, IsAStereo44100HzVorbisLoopThatJoinsWithoutAJump) {
  const std::string path = builtGameDir() + "/" + GetParam();
  const std::vector<std::uint8_t> head = builtBytes(GetParam());
  ASSERT_GE(head.size(), 64u);
  EXPECT_EQ(std::string(head.begin(), head.begin() + 4), "OggS");
  OggVorbis_File vf;
  ASSERT_EQ(ov_fopen(path.c_str(), &vf), 0);
  const vorbis_info* info = ov_info(&vf, -1);
  EXPECT_EQ(info->channels, 2);
  EXPECT_EQ(info->rate, 44100);
  const ogg_int64_t frames = ov_pcm_total(&vf, -1);
  EXPECT_GT(frames, 8 * 44100) << "a loop long enough not to grate";
  EXPECT_LT(frames, 30 * 44100) << "a loop short enough to keep the build quick";
  // An odd length never ends on the edge of a power-of-two mixing buffer the first time round,
  // where the mixer would leave a buffer of silence before the next loop.
  EXPECT_EQ(frames % 2, 1) << "a loop of " << frames << " frames";
  // Decode it all; the last sample frame must lead smoothly into the first.
  std::vector<std::int16_t> pcm;
  char buffer[8192];
  int section = 0;
  for (;;) {
    const long got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
    ASSERT_GE(got, 0);
    if (got == 0) break;
    const auto* s = reinterpret_cast<const std::int16_t*>(buffer);
    pcm.insert(pcm.end(), s, s + got / 2);
  }
  ov_clear(&vf);
  ASSERT_EQ(static_cast<ogg_int64_t>(pcm.size()), frames * 2);
  int loudest = 0;
  for (std::int16_t s : pcm) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
  EXPECT_GT(loudest, 12000);
  // The step from the last sample frame to the first must look like any other step of the
  // music: no larger than the steps found within the loop 999 times in 1000.
  for (std::size_t ch = 0; ch < 2; ++ch) {
    std::vector<int> steps;
    for (std::size_t i = ch + 2; i < pcm.size(); i += 2)
      steps.push_back(std::abs(pcm[i] - pcm[i - 2]));
    std::sort(steps.begin(), steps.end());
    const int usual = steps[steps.size() * 999 / 1000];
    const int seam = std::abs(pcm[ch] - pcm[pcm.size() - 2 + ch]);
    EXPECT_LE(seam, usual) << "channel " << ch << ": a click at the loop point";
  }
}

INSTANTIATE_TEST_SUITE_P(Generated, Music, testing::ValuesIn(musicFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return "bgm" + info.param.substr(10, 2);
                         });

}  // namespace
