// Surface slots and drawing, read back from the real screen's pixels.
#include "shell/video.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/platform.h"
#include "program/app.h"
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

void put16(std::vector<std::uint8_t>& out, std::size_t at, unsigned v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  put16(out, at, v & 0xFFFFu);
  put16(out, at + 2, v >> 16);
}

struct BmpShape {
  std::int32_t w = 5;
  std::int32_t h = 3;
  unsigned depth = 8;
  std::uint32_t compression = 0;
  std::uint32_t headerBytes = 40;
  long dataOffsetShift = 0;       // added to the true offset of the pixels
  long dataBytesShift = 0;        // pixel bytes written beyond (or short of) what the rows need
  std::uint32_t coloursUsed = 0;  // the header's count of palette entries; 0: 2^depth of them
  bool magic = true;
};

// A BMP of the given shape: header, a palette where the depth has one, and pixel rows of
// index 1 (whatever their depth makes of it).
std::vector<std::uint8_t> bmpFile(const BmpShape& s) {
  const bool core = s.headerBytes == 12;
  // As many palette entries as the header says are in the file.
  const std::size_t colours = s.depth > 8 ? 0 : s.coloursUsed != 0 ? s.coloursUsed : 1u << s.depth;
  const std::size_t paletteBytes = colours * (core ? 3 : 4);
  const std::size_t masks = s.compression == 3 ? 12 : 0;
  const long offset = static_cast<long>(14 + s.headerBytes + masks + paletteBytes);
  const long rows = std::labs(static_cast<long>(s.h));
  const long rowBytes = (static_cast<long>(s.w) * s.depth + 31) / 32 * 4;
  const long dataBytes = std::min(rowBytes * rows, 1L << 20) + s.dataBytesShift;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(offset + std::max(dataBytes, 0L)), 0);
  out[0] = s.magic ? 'B' : 'X';
  out[1] = 'M';
  put32(out, 2, static_cast<std::uint32_t>(out.size()));
  put32(out, 10, static_cast<std::uint32_t>(offset + s.dataOffsetShift));
  put32(out, 14, s.headerBytes);
  if (core) {
    put16(out, 18, static_cast<unsigned>(s.w));
    put16(out, 20, static_cast<unsigned>(s.h));
    put16(out, 22, 1);
    put16(out, 24, s.depth);
  } else {
    put32(out, 18, static_cast<std::uint32_t>(s.w));
    put32(out, 22, static_cast<std::uint32_t>(s.h));
    put16(out, 26, 1);
    put16(out, 28, s.depth);
    put32(out, 30, s.compression);
    put32(out, 46, s.coloursUsed);
    if (masks != 0) {
      const bool wide = s.depth == 32;
      put32(out, 14 + s.headerBytes, wide ? 0xFF0000u : 0xF800u);
      put32(out, 18 + s.headerBytes, wide ? 0x00FF00u : 0x07E0u);
      put32(out, 22 + s.headerBytes, wide ? 0x0000FFu : 0x001Fu);
    }
  }
  for (std::size_t i = 0; i < colours; ++i) out[14 + s.headerBytes + i * (core ? 3 : 4)] = 7;
  for (std::size_t at = static_cast<std::size_t>(offset); at < out.size(); ++at) out[at] = 1;
  return out;
}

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

// Palettes that keep their black anywhere, beside a dark grey: the screen clears to the black.
TEST_F(VideoTest, ClearScreenUsesTheEntryNearestBlack) {
  struct Case {
    int black;
    int darkGrey;
  };
  for (const Case& c : {Case{200, 60}, Case{1, 199}, Case{255, 0}}) {
    dir_.writeBmp("palette.bmp", kScreenWidth, kScreenHeight, 9);
    std::vector<std::uint8_t> bytes = dir_.readBytes("palette.bmp");
    for (int i = 0; i < 256; ++i) {
      const int grey = i == c.black ? 0 : i == c.darkGrey ? 24 : 160 + i % 96;
      for (int channel = 0; channel < 3; ++channel) {
        bytes[static_cast<std::size_t>(54 + 4 * i + channel)] = static_cast<std::uint8_t>(grey);
      }
    }
    dir_.writeBytes("palette.bmp", bytes);
    ASSERT_EQ(loadImage("palette.bmp", 5, 0), 0);
    setScreenPalette(5);
    blitWhole(5, 0, 0);
    clearScreen();
    const IndexedImage screen = captureScreen();
    for (std::uint8_t p : screen.pixels) ASSERT_EQ(p, c.black) << "black at " << c.black;
  }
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

TEST_F(VideoTest, PaletteOfAnEmptySlotChangesNothing) {
  const SDL_Color before = drawTarget->format->palette->colors[50];
  setScreenPalette(40);
  const SDL_Color after = drawTarget->format->palette->colors[50];
  EXPECT_EQ(before.r, after.r);
  EXPECT_EQ(before.g, after.g);
}

// The header of a BMP is checked against the file before SDL sees it; pictures SDL can read
// still load, every lie counts as missing, and the check itself finds it (an older SDL would
// not refuse them all).
TEST_F(VideoTest, BmpHeadersAreCheckedAgainstTheFile) {
  struct Case {
    const char* name;
    BmpShape shape;
    bool loads;
  };
  const auto shape = [](auto change) {
    BmpShape s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"8-bit", BmpShape{}, true},
      {"8-bit, rows top down", shape([](BmpShape& s) { s.h = -3; }), true},
      {"8-bit, trailing bytes", shape([](BmpShape& s) { s.dataBytesShift = 100; }), true},
      {"1-bit", shape([](BmpShape& s) { s.depth = 1; }), true},
      {"4-bit", shape([](BmpShape& s) { s.depth = 4; }), true},
      {"24-bit", shape([](BmpShape& s) { s.depth = 24; }), true},
      {"32-bit", shape([](BmpShape& s) { s.depth = 32; }), true},
      {"16-bit masks", shape([](BmpShape& s) { s.depth = 16, s.compression = 3; }), true},
      {"oldest header", shape([](BmpShape& s) { s.headerBytes = 12; }), true},
      {"8192 wide", shape([](BmpShape& s) { s.w = 8192, s.h = 1; }), true},
      {"8-bit, 16 colours", shape([](BmpShape& s) { s.coloursUsed = 16; }), true},
      {"8-bit, 256 colours said", shape([](BmpShape& s) { s.coloursUsed = 256; }), true},
      {"65535 x 65535",
       shape([](BmpShape& s) { s.w = s.h = 65535, s.dataBytesShift = -(1 << 20); }), false},
      {"8193 wide", shape([](BmpShape& s) { s.w = 8193, s.h = 1; }), false},
      {"8193 high, top down", shape([](BmpShape& s) { s.w = 1, s.h = -8193; }), false},
      {"huge width", shape([](BmpShape& s) { s.w = 0x7FFFFFFF; }), false},
      {"huge height", shape([](BmpShape& s) { s.h = 0x0FFFFFFF; }), false},
      {"no width", shape([](BmpShape& s) { s.w = 0; }), false},
      {"negative width", shape([](BmpShape& s) { s.w = -5; }), false},
      {"no height", shape([](BmpShape& s) { s.h = 0; }), false},
      {"lowest height", shape([](BmpShape& s) { s.h = std::numeric_limits<std::int32_t>::min(); }),
       false},
      {"7-bit", shape([](BmpShape& s) { s.depth = 7; }), false},
      {"run-length 8-bit", shape([](BmpShape& s) { s.compression = 1; }), false},
      {"JPEG inside", shape([](BmpShape& s) { s.compression = 4; }), false},
      {"8-bit with masks", shape([](BmpShape& s) { s.compression = 3; }), false},
      {"one pixel byte short", shape([](BmpShape& s) { s.dataBytesShift = -1; }), false},
      {"ten pixel bytes short", shape([](BmpShape& s) { s.dataBytesShift = -10; }), false},
      {"pixels past the end", shape([](BmpShape& s) { s.dataOffsetShift = 1; }), false},
      {"pixels inside the header", shape([](BmpShape& s) { s.dataOffsetShift = -1048; }), false},
      {"unknown header size", shape([](BmpShape& s) { s.headerBytes = 20; }), false},
      {"8-bit, 257 colours", shape([](BmpShape& s) { s.coloursUsed = 257; }), false},
      {"8-bit, 100000 colours", shape([](BmpShape& s) { s.coloursUsed = 100000; }), false},
      {"1-bit, 3 colours", shape([](BmpShape& s) { s.depth = 1, s.coloursUsed = 3; }), false},
      {"palette into the pixels", shape([](BmpShape& s) { s.dataOffsetShift = -4; }), false},
      {"oldest header, palette into the pixels",
       shape([](BmpShape& s) { s.headerBytes = 12, s.dataOffsetShift = -3; }), false},
      {"not a BMP", shape([](BmpShape& s) { s.magic = false; }), false},
  };
  for (const Case& c : cases) {
    dir_.writeBytes("case.bmp", bmpFile(c.shape));
    EXPECT_EQ(bmpHeaderIsSound("case.bmp"), c.loads) << c.name;
    EXPECT_EQ(loadImage("case.bmp", 12, 1), c.loads ? 0 : -1) << c.name;
    EXPECT_EQ(SurfaceTable[12] != nullptr, c.loads) << c.name;
    blitWhole(12, 0, 0);
    blitPart(12, -3, 200, 1, 1, 9000, 9000);
  }
  // The whole file is far smaller than its header's claim: nothing is read beyond it.
  std::vector<std::uint8_t> tiny = bmpFile(shape([](BmpShape& s) { s.w = s.h = 65535; }));
  tiny.resize(59);
  dir_.writeBytes("tiny.bmp", tiny);
  EXPECT_EQ(loadImage("tiny.bmp", 12, 0), -1);
}

// A small file that claims a huge picture must cost nothing: SDL would allocate (and clear) the
// whole surface before finding the pixels missing. 65535x65535 is past the largest side the
// game takes (4 GiB); 8192x8192 at 32 bits is within it and only the file's size gives it
// away (256 MiB).
TEST_F(VideoTest, ALyingBmpHeaderCostsNoMemory) {
  struct Case {
    const char* name;
    std::int32_t side;
    unsigned depth;
    std::size_t fileBytes;
  };
  const Case cases[] = {
      {"59 bytes claiming 65535x65535", 65535, 8, 59},
      {"200 bytes claiming 8192x8192 at 32 bits", 8192, 32, 200},
  };
  for (const Case& c : cases) {
    BmpShape s;
    s.w = s.h = c.side;
    s.depth = c.depth;
    std::vector<std::uint8_t> bytes = bmpFile(s);
    bytes.resize(c.fileBytes);
    dir_.writeBytes("huge.bmp", bytes);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rusage before{}, after{};
      getrusage(RUSAGE_SELF, &before);
      const int result = loadImage("huge.bmp", 12, 0);
      getrusage(RUSAGE_SELF, &after);
      const long grownKiB = after.ru_maxrss - before.ru_maxrss;
      _exit(result == -1 && grownKiB < 32 * 1024 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
  }
}

TEST_F(VideoTest, AFifoInPlaceOfAPictureCountsAsMissing) {
  ASSERT_EQ(mkfifo("fifo.bmp", 0600), 0);
  alarm(20);  // a blocked open fails the test instead of hanging it
  EXPECT_EQ(loadImage("fifo.bmp", 12, 0), -1);
  alarm(0);
  EXPECT_EQ(SurfaceTable[12], nullptr);
}

// SDL leaves a new screen's pixels uninitialised; start-up clears them before the palette
// change makes SDL read them. The heap is dirtied first so that old bytes would show.
TEST(Screen, StartUpClearsTheScreenBeforeItsPalette) {
  GameDir dir;
  dir.writeBmp("image/color.bmp", 16, 16, 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  for (const std::size_t size : {76800u, 80000u, 120000u}) {
    void* junk = std::malloc(size);
    std::memset(junk, 0xA5, size);
    std::free(junk);
  }
  ASSERT_EQ(openScreen(0), 0) << SDL_GetError();
  const IndexedImage screen = captureScreen();
  ASSERT_EQ(screen.w, 320);
  const std::uint8_t first = screen.at(0, 0);
  for (std::uint8_t p : screen.pixels) ASSERT_EQ(p, first);
  EXPECT_EQ(drawTarget->format->palette->colors[1].g, fixturePaletteColor(1).g);
  freeAllSlots();
  SDL_Quit();
  drawTarget = nullptr;
}

// The game's palette keeps its key colour, magenta, at entry 0 and black at entry 1: the screen
// shown while everything loads is black, not the entry that SDL's own palette had black at.
TEST(Screen, StartUpShowsBlackInTheGamesPalette) {
  GameDir dir;
  dir.writeBmp("image/color.bmp", 16, 16, 1);
  std::vector<std::uint8_t> bmp = dir.readBytes("image/color.bmp");
  const std::size_t entryOne = 14 + 40 + 4;
  bmp[entryOne] = bmp[entryOne + 1] = bmp[entryOne + 2] = 0;
  dir.writeBytes("image/color.bmp", bmp);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  ASSERT_EQ(openScreen(0), 0) << SDL_GetError();
  const SDL_Palette* shown = drawTarget->format->palette;
  ASSERT_EQ(shown->colors[0].r, 255);  // the game's palette is on
  ASSERT_EQ(shown->colors[0].b, 255);
  const IndexedImage screen = captureScreen();
  ASSERT_EQ(screen.w, 320);
  for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
    const SDL_Color c = shown->colors[screen.pixels[i]];
    ASSERT_TRUE(c.r == 0 && c.g == 0 && c.b == 0)
        << "pixel " << i << " is index " << int{screen.pixels[i]} << ": (" << int{c.r} << ", "
        << int{c.g} << ", " << int{c.b} << ")";
  }
  freeAllSlots();
  SDL_Quit();
  drawTarget = nullptr;
}
