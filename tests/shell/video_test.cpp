// Surface slots and drawing, read back from the real screen's pixels.
#include "shell/video.h"

#include <gtest/gtest.h>

#include "shell/platform.h"
#include "support/game_dir.h"

namespace {

constexpr int kFontSlot = 18;

// Glyph d of the fixture font is a 10x8 block of palette index 100 + d.
void writeFont(const GameDir& dir) {
  std::vector<std::uint8_t> pixels(100 * 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 100; ++x) pixels[static_cast<std::size_t>(y * 100 + x)] = 100 + x / 10;
  }
  dir.writeBmpPixels("font.bmp", 100, 8, pixels);
}

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    drawTarget = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 8, 0);
    ASSERT_NE(drawTarget, nullptr) << SDL_GetError();
    dir_.writeBmp("image/color.bmp", 16, 16, 1);
    ASSERT_EQ(loadImage("image/color.bmp", 1, 0), 0);
    setScreenPalette(1);
  }
  void TearDown() override {
    freeAllSlots();
    SDL_Quit();
    drawTarget = nullptr;
  }

  // Glyph digits drawn along row y, read from the screen: one per 10 pixels from x0.
  static std::vector<int> digitsAt(int x0, int y, int count) {
    const IndexedImage screen = captureScreen();
    std::vector<int> digits;
    for (int j = 0; j < count; ++j) digits.push_back(screen.at(x0 + 10 * j + 5, y + 4) - 100);
    return digits;
  }

  GameDir dir_;
};

}  // namespace

TEST_F(VideoTest, ScreenTakesThePaletteOfThePicture) {
  SDL_Color* colors = drawTarget->format->palette->colors;
  for (int i : {1, 77, 255}) {
    const SDL_Color want = fixturePaletteColor(i);
    EXPECT_EQ(colors[i].r, want.r) << i;
    EXPECT_EQ(colors[i].g, want.g) << i;
    EXPECT_EQ(colors[i].b, want.b) << i;
  }
}

TEST_F(VideoTest, ClearScreenUsesTheEntryNearestBlack) {
  // Fixture entry 255 is (255, 0, 127); the nearest to black among i, 255-i, i/2 is entry 128
  // or 127; whichever SDL picks, every pixel gets the same one and it is darkish.
  blitWhole(1, 0, 0);
  clearScreen();
  const IndexedImage screen = captureScreen();
  const std::uint8_t first = screen.at(0, 0);
  for (std::uint8_t p : screen.pixels) ASSERT_EQ(p, first);
  const SDL_Color c = drawTarget->format->palette->colors[first];
  EXPECT_LT(c.r + c.g + c.b, 3 * 128);
}

struct NumberCase {
  int value;
  int digits;
  std::vector<int> glyphs;
};

TEST_F(VideoTest, DrawNumberGlyphs) {
  writeFont(dir_);
  ASSERT_EQ(loadImage("font.bmp", kFontSlot, 1), 0);
  const NumberCase cases[] = {
      {12345, 3, {3, 4, 5}},
      {-7, 2, {0, 7}},
      {5, 8, {0, 0, 0, 0, 0, 0, 0, 5}},
      {-2147483647 - 1, 10, {2, 1, 4, 7, 4, 8, 3, 6, 4, 8}},
      {2147483647, 12, {0, 0, 2, 1, 4, 7, 4, 8, 3, 6, 4, 7}},
      {987654321, 9, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const NumberCase& c : cases) {
    clearScreen();
    drawNumber(c.value, c.digits, 20, 100, kFontSlot, 0, 0, 10, 8);
    EXPECT_EQ(digitsAt(20, 100, c.digits), c.glyphs) << c.value;
  }
}

TEST_F(VideoTest, DrawNumberWithNoDigitsDrawsNothing) {
  writeFont(dir_);
  ASSERT_EQ(loadImage("font.bmp", kFontSlot, 1), 0);
  clearScreen();
  const IndexedImage before = captureScreen();
  drawNumber(5, 0, 20, 100, kFontSlot, 0, 0, 10, 8);
  drawNumber(5, -3, 20, 100, kFontSlot, 0, 0, 10, 8);
  drawNumberShifted(5, 0, 20, 100, kFontSlot, 0, 0, 10, 8);
  EXPECT_EQ(captureScreen().pixels, before.pixels);
}

TEST_F(VideoTest, ShiftedNumberStartsDigitsMinusTwoGlyphsRight) {
  writeFont(dir_);
  ASSERT_EQ(loadImage("font.bmp", kFontSlot, 1), 0);
  clearScreen();
  const std::uint8_t blank = captureScreen().at(185, 74);
  drawNumberShifted(5, 8, 130, 70, kFontSlot, 0, 0, 10, 8);
  EXPECT_EQ(digitsAt(190, 70, 8), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 5}));
  const IndexedImage screen = captureScreen();
  EXPECT_EQ(screen.at(189, 74), blank);  // nothing left of x 190 ...
  EXPECT_EQ(screen.at(270, 74), blank);  // ... nor right of the last glyph at 260-269
  // Two digits: the same as the plain row.
  clearScreen();
  drawNumberShifted(42, 2, 30, 10, kFontSlot, 0, 0, 10, 8);
  EXPECT_EQ(digitsAt(30, 10, 2), (std::vector<int>{4, 2}));
}

TEST_F(VideoTest, BlitsAreClippedAtTheScreenEdges) {
  // A 640x480 picture whose pixel (x, y) is index 1 + (x / 16 + y / 16) % 200.
  std::vector<std::uint8_t> pixels(640 * 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x)
      pixels[static_cast<std::size_t>(y * 640 + x)] = 1 + (x / 16 + y / 16) % 200;
  }
  dir_.writeBmpPixels("big.bmp", 640, 480, pixels);
  ASSERT_EQ(loadImage("big.bmp", 7, 0), 0);
  clearScreen();
  blitPart(7, -160, -120, 0, 0, 640, 480);
  const IndexedImage screen = captureScreen();
  for (auto [sx, sy] : {std::pair{0, 0}, {319, 239}, {100, 50}, {319, 0}, {0, 239}}) {
    EXPECT_EQ(screen.at(sx, sy), pixels[static_cast<std::size_t>((sy + 120) * 640 + sx + 160)])
        << sx << "," << sy;
  }
  // A position of 65376 arrives as -160.
  clearScreen();
  blitPart(7, 65376, 0, 0, 0, 640, 480);
  EXPECT_EQ(captureScreen().at(0, 0), pixels[160]);
}

TEST_F(VideoTest, KeyedPicturesSkipIndexZero) {
  std::vector<std::uint8_t> pixels(8 * 8, 0);
  for (int i = 0; i < 8; ++i) pixels[static_cast<std::size_t>(i * 8 + i)] = 9;  // a diagonal
  dir_.writeBmpPixels("keyed.bmp", 8, 8, pixels);
  dir_.writeBmp("under.bmp", 8, 8, 4);
  ASSERT_EQ(loadImage("keyed.bmp", 2, 1), 0);
  ASSERT_EQ(loadImage("under.bmp", 3, 0), 0);
  blitWhole(3, 40, 40);
  blitWhole(2, 40, 40);
  const IndexedImage screen = captureScreen();
  EXPECT_EQ(screen.at(40, 40), 9);
  EXPECT_EQ(screen.at(41, 40), 4);  // key colour: what was under shows through
  // Unkeyed, index 0 is drawn like any other.
  ASSERT_EQ(loadImage("keyed.bmp", 2, 0), 0);
  blitWhole(2, 40, 40);
  EXPECT_EQ(captureScreen().at(41, 40), 0);
}

// An SDL whose colour keys do nothing (the browser's): the platform gets the keyed picture and
// its file to clear the key colour itself, and SDL is not asked for a key.
TEST_F(VideoTest, APlatformWithoutColourKeysKeysThePictureItself) {
  static std::vector<std::pair<SDL_Surface*, std::string>> keyed;
  platform.keyPicture = [](SDL_Surface* s, const char* path) { keyed.emplace_back(s, path); };
  dir_.writeBmp("keyed.bmp", 8, 8, 9);
  ASSERT_EQ(loadImage("keyed.bmp", 2, 1), 0);
  ASSERT_EQ(loadImage("keyed.bmp", 3, 0), 0);
  EXPECT_EQ(loadImage("missing.bmp", 4, 1), -1);
  ASSERT_EQ(keyed.size(), 1u);
  EXPECT_EQ(keyed[0].first, SurfaceTable[2]);
  EXPECT_EQ(keyed[0].second, "keyed.bmp");
  EXPECT_EQ(SurfaceTable[2]->flags & SDL_SRCCOLORKEY, 0u);
  platform.keyPicture = nullptr;
}

TEST_F(VideoTest, LoadingReplacesTheSlotAndAFailedLoadEmptiesIt) {
  dir_.writeBmp("a.bmp", 4, 4, 20);
  dir_.writeBmp("b.bmp", 6, 6, 30);
  ASSERT_EQ(loadImage("a.bmp", 9, 0), 0);
  ASSERT_EQ(loadImage("b.bmp", 9, 0), 0);
  EXPECT_EQ(SurfaceTable[9]->w, 6);
  EXPECT_EQ(loadImage("missing.bmp", 9, 0), -1);
  EXPECT_EQ(SurfaceTable[9], nullptr);
  // Drawing from the empty slot draws nothing.
  clearScreen();
  const IndexedImage before = captureScreen();
  blitWhole(9, 0, 0);
  blitPart(9, 0, 0, 0, 0, 6, 6);
  EXPECT_EQ(captureScreen().pixels, before.pixels);
  // Slot numbers outside the table are ignored rather than trusted.
  EXPECT_EQ(loadImage("a.bmp", 128, 0), -1);
  EXPECT_EQ(loadImage("a.bmp", -1, 0), -1);
  freeSlot(500);
  blitWhole(-3, 0, 0);
}

TEST_F(VideoTest, DamagedPicturesCountAsMissing) {
  dir_.writeBmp("good.bmp", 4, 4, 20);
  std::vector<std::uint8_t> good = dir_.readBytes("good.bmp");
  struct Damage {
    const char* name;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  };
  const Damage damages[] = {
      {"huge width", 18, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"huge height", 22, {0xFF, 0xFF, 0xFF, 0x0F}},
      {"odd depth", 28, {7, 0}},
      {"truncated pixels", 0, {}},
  };
  for (const Damage& d : damages) {
    std::vector<std::uint8_t> bytes = good;
    if (d.bytes.empty()) {
      bytes.resize(bytes.size() - 10);
    } else {
      std::copy(d.bytes.begin(), d.bytes.end(), bytes.begin() + static_cast<long>(d.offset));
    }
    dir_.writeBytes("bad.bmp", bytes);
    dir_.writeBmp("first.bmp", 4, 4, 20);
    ASSERT_EQ(loadImage("first.bmp", 11, 0), 0);
    const int result = loadImage("bad.bmp", 11, 0);
    if (result == 0) {
      // SDL may accept a short pixel area; what it gives must then be a sound 4x4 picture.
      ASSERT_NE(SurfaceTable[11], nullptr) << d.name;
      EXPECT_EQ(SurfaceTable[11]->w, 4) << d.name;
      blitWhole(11, 0, 0);
    } else {
      EXPECT_EQ(SurfaceTable[11], nullptr) << d.name;
    }
  }
}

TEST_F(VideoTest, PaletteOfAnEmptySlotChangesNothing) {
  const SDL_Color before = drawTarget->format->palette->colors[50];
  setScreenPalette(40);
  const SDL_Color after = drawTarget->format->palette->colors[50];
  EXPECT_EQ(before.r, after.r);
  EXPECT_EQ(before.g, after.g);
}
