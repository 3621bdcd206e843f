// The screenshot converter: an 8-bit BMP becomes an indexed PNG with the same palette and
// pixels, scaled up by whole pixels; broken input is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/game_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// PNG stores its integers high byte first, so the bytes 0, 0, 1, 0 read as 256. The caller must
// make sure that four bytes exist from `at`.
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) |
         b[at + 3];
}

// The arguments reach the shell unquoted, so a path with a space in it would split in two.
int convert(const std::string& args) {
  const int raw =
      std::system((std::string(VELMORINE_BMP2PNG_PATH) + " " + args + " 2>/dev/null").c_str());
  // -1 stands for a run that did not exit normally, which no expected status matches.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

struct Png {
  std::uint32_t w = 0, h = 0;
  int depth = 0, colourType = 0;
  Bytes palette, rows;  // rows: filter byte + pixels per row, inflated
  bool crcOk = true;
};

Png readPng(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  const Bytes b((std::istreambuf_iterator<char>(f)), {});
  Png png;
  Bytes idat;
  // A file that is absent or has no PNG signature gives the default Png. Its crcOk is still true,
  // so it is the zero width and height that fail the test.
  if (b.size() < 8 || b[1] != 'P' || b[2] != 'N' || b[3] != 'G') return png;
  // Each chunk wraps its data in 12 bytes: length, type and CRC at 4 bytes each.
  for (std::size_t at = 8; at + 12 <= b.size();) {
    const std::uint32_t len = be32(b, at);
    const std::string type(b.begin() + static_cast<long>(at) + 4,
                           b.begin() + static_cast<long>(at) + 8);
    const Bytes data(b.begin() + static_cast<long>(at) + 8,
                     b.begin() + static_cast<long>(at + 8 + len));
    // The CRC covers the type and the data but not the length, hence the start at + 4 and the 4
    // extra bytes.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, &b[at + 4], len + 4));
    png.crcOk = png.crcOk && crc == be32(b, at + 8 + len);
    if (type == "IHDR") {
      png.w = be32(data, 0);
      png.h = be32(data, 4);
      png.depth = data[8];
      png.colourType = data[9];
    } else if (type == "PLTE") {
      png.palette = data;
    } else if (type == "IDAT") {
      // All IDAT chunks together hold one zlib stream, so they are joined before inflating.
      idat.insert(idat.end(), data.begin(), data.end());
    }
    at += 12 + len;
  }
  // One filter byte and w one-byte pixels per row: 6x4 needs 28 bytes. A stream that inflates to
  // more makes uncompress fail, and rows ends up empty.
  uLongf size = (png.w + 1) * png.h;
  png.rows.resize(size);
  if (uncompress(png.rows.data(), &size, idat.data(), static_cast<uLong>(idat.size())) != Z_OK)
    png.rows.clear();
  return png;
}

TEST(Bmp2Png, KeepsPaletteAndPixelsAndScalesByWholePixels) {
  GameDir dir;
  // 3x2 pixels, an odd width so the BMP rows carry padding.
  dir.writeBmpPixels("in.bmp", 3, 2, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(convert(dir.file("in.bmp") + " " + dir.file("out.png") + " 2"), 0);
  const Png png = readPng(dir.file("out.png"));
  EXPECT_TRUE(png.crcOk);
  EXPECT_EQ(png.w, 6u);
  EXPECT_EQ(png.h, 4u);
  EXPECT_EQ(png.depth, 8);
  EXPECT_EQ(png.colourType, 3);  // indexed
  ASSERT_EQ(png.palette.size(), 256u * 3);
  for (int i = 0; i < 256; ++i) {
    const SDL_Color c = fixturePaletteColor(i);
    EXPECT_EQ(png.palette[static_cast<std::size_t>(3 * i)], c.r) << i;
    EXPECT_EQ(png.palette[static_cast<std::size_t>(3 * i + 1)], c.g) << i;
    EXPECT_EQ(png.palette[static_cast<std::size_t>(3 * i + 2)], c.b) << i;
  }
  // Every row starts with filter type 0. At scale 2 each pixel appears twice and each row is
  // repeated.
  const Bytes expected = {0, 1, 1, 2, 2, 3, 3, 0, 1, 1, 2, 2, 3, 3,
                          0, 4, 4, 5, 5, 6, 6, 0, 4, 4, 5, 5, 6, 6};
  EXPECT_EQ(png.rows, expected);
}

// Status 1 means a file that could not be read or written, 2 a bad command line: a scale of 0 or
// no output path.
TEST(Bmp2Png, RefusesWhatItCannotConvert) {
  GameDir dir;
  dir.writeText("not.bmp", "hello");
  dir.writeBmp("ok.bmp", 4, 4, 9);
  EXPECT_EQ(convert(dir.file("not.bmp") + " " + dir.file("a.png")), 1);
  EXPECT_EQ(convert(dir.file("missing.bmp") + " " + dir.file("a.png")), 1);
  EXPECT_EQ(convert(dir.file("ok.bmp") + " " + dir.file("a.png") + " 0"), 2);
  EXPECT_EQ(convert(dir.file("ok.bmp")), 2);
  EXPECT_EQ(convert(dir.file("ok.bmp") + " " + dir.file("no-such-dir/a.png")), 1);
}

}  // namespace
