// velmorine-bmp2png: turns an 8-bit BMP (such as the runner's screen dumps) into an indexed
// PNG, optionally scaled up by a whole factor with crisp pixels.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes are joined by shifts, lowest first, so the result does not depend on the host's byte
// order. Nothing here checks bounds: the caller must know that at + 3 lies inside b.
std::uint32_t le32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void be32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length field counts the data alone, while the CRC covers the type and the data, so both are
// joined in body first. Empty data still gives a complete chunk, as IEND needs.
void chunk(Bytes& png, const char* type, const Bytes& data) {
  be32(png, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  be32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

struct Indexed {
  int w = 0, h = 0;
  Bytes palette;  // RGB triples
  Bytes pixels;   // row-major, top row first
};

bool readBmp(const std::string& path, Indexed& image, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  const Bytes in((std::istreambuf_iterator<char>(f)), {});
  // 54 bytes are the 14-byte file header and a 40-byte info header; the fixed offsets read below
  // all fall inside them.
  if (in.size() < 54 || in[0] != 'B' || in[1] != 'M') return error = "not a BMP", false;
  const std::uint32_t offset = le32(in, 10), header = le32(in, 14);
  const auto w = static_cast<std::int32_t>(le32(in, 18));
  // A negative height means the rows are stored top first, so the sign is kept for choosing the
  // row order later.
  const auto rawH = static_cast<std::int32_t>(le32(in, 22));
  const unsigned bpp = in[28] | (in[29] << 8);
  if (bpp != 8 || le32(in, 30) != 0) return error = "not an uncompressed 8-bit BMP", false;
  if (w <= 0 || rawH == 0) return error = "bad size", false;
  // A count of zero stands for the full 256 colours of an 8-bit image.
  std::uint32_t colours = le32(in, 46);
  if (colours == 0 || colours > 256) colours = 256;
  const int h = rawH > 0 ? rawH : -rawH;
  // BMP rows are padded to a multiple of four bytes: a width of 5 takes 8, a width of 8 stays 8.
  const std::size_t stride = (static_cast<std::size_t>(w) + 3) & ~std::size_t{3};
  if (in.size() < offset + stride * static_cast<std::size_t>(h) ||
      14 + header + 4 * colours > offset) {
    return error = "file cut short", false;
  }
  image.w = w;
  image.h = h;
  for (std::uint32_t i = 0; i < colours; ++i) {
    const std::size_t p = 14 + header + 4 * i;
    // Palette entries are four bytes, blue first; PNG wants red first and has no fourth byte.
    image.palette.insert(image.palette.end(), {in[p + 2], in[p + 1], in[p]});
  }
  for (int y = 0; y < h; ++y) {
    const std::size_t row =
        rawH > 0 ? static_cast<std::size_t>(h - 1 - y) : static_cast<std::size_t>(y);
    const auto* from = &in[offset + row * stride];
    // Copying w bytes leaves the row padding behind, so pixels is tightly packed, as the indexing
    // in encodePng expects.
    image.pixels.insert(image.pixels.end(), from, from + w);
  }
  return true;
}

Bytes encodePng(const Indexed& image, int scale) {
  const int w = image.w * scale, h = image.h * scale;
  Bytes raw;
  raw.reserve(static_cast<std::size_t>((w + 1) * h));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no row filter
    for (int x = 0; x < w; ++x) {
      // Whole division repeats each source pixel: at scale 3, x = 0 to 2 read column 0 and x = 3
      // to 5 read column 1.
      raw.push_back(image.pixels[static_cast<std::size_t>((y / scale) * image.w + x / scale)]);
    }
  }
  // packedSize goes in as the room available and comes back from compress2 as the bytes used,
  // hence the resize.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packedSize);
  compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
  packed.resize(packedSize);

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  be32(ihdr, static_cast<std::uint32_t>(w));
  be32(ihdr, static_cast<std::uint32_t>(h));
  ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});  // 8-bit indexed colour, no interlace
  // PNG fixes this order: IHDR first, the palette before the pixel data, IEND last.
  chunk(png, "IHDR", ihdr);
  chunk(png, "PLTE", image.palette);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fputs("usage: velmorine-bmp2png IN.bmp OUT.png [SCALE]\n", stderr);
    return 2;
  }
  // atoi gives 0 for text that does not start with a number, which the range check then refuses.
  const int scale = argc == 4 ? std::atoi(argv[3]) : 1;
  if (scale < 1 || scale > 8) {
    std::fputs("velmorine-bmp2png: SCALE is a whole number from 1 to 8\n", stderr);
    return 2;
  }
  Indexed image;
  std::string error;
  if (!readBmp(argv[1], image, error)) {
    std::fprintf(stderr, "velmorine-bmp2png: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const Bytes png = encodePng(image, scale);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (!out) {
    std::fprintf(stderr, "velmorine-bmp2png: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
