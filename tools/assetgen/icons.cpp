// The game's icon: the three answer symbols on a card of night sky, drawn once at 128x128 and
// resampled to every size a desktop asks for (PNG with alpha), plus the window's own 8-bit BMP.
#include "icons.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "art.h"

namespace fs = std::filesystem;

namespace {

constexpr int kArt = 128;
constexpr int kCorner = 14;

using Rgba = std::array<double, 4>;  // premultiplied, 0..1

Canvas iconArt() {
  Canvas art(kArt, kArt);
  // A card with round corners, lit like the game's night backgrounds and rimmed in gold.
  Canvas card(kArt, kArt);
  card.rect(kCorner, 0, kArt - 2 * kCorner, kArt, 1);
  card.rect(0, kCorner, kArt, kArt - 2 * kCorner, 1);
  for (const int cx : {kCorner, kArt - 1 - kCorner}) {
    for (const int cy : {kCorner, kArt - 1 - kCorner}) card.ellipse(cx, cy, kCorner, kCorner, 1);
  }
  Canvas sky(kArt, kArt);
  sky.gradientV(0, 0, kArt, kArt, {night(3), night(1), night(0), ramp(Hue::Indigo, 2)});
  for (int y = 0; y < kArt; ++y) {
    for (int x = 0; x < kArt; ++x) {
      if (card.at(x, y) != kKey) art.set(x, y, sky.at(x, y));
    }
  }
  Canvas rim = card;
  rim.outline(ramp(Hue::Gold, 9));
  for (int y = 0; y < kArt; ++y) {
    for (int x = 0; x < kArt; ++x) {
      if (card.at(x, y) == kKey && rim.at(x, y) != kKey) art.set(x, y, rim.at(x, y));
    }
  }
  // The answers, as they pile up at the screen's edge in a game: Y and X behind, B in front.
  art.paste(symbolCell(1), 2, 4);
  art.paste(symbolCell(2), 62, 4);
  art.paste(symbolCell(0), 32, 58);
  return art;
}

Rgba colourOf(const Canvas& art, int x, int y) {
  const std::uint8_t index = art.at(x, y);
  if (index == kKey) return {0, 0, 0, 0};
  const Rgb& c = gamePalette()[index];
  return {c.r / 255.0, c.g / 255.0, c.b / 255.0, 1.0};
}

// Area-weighted resampling: each new pixel is the average of the art it covers, in
// premultiplied colour, so edges blend into transparency without dark fringes.
std::vector<Rgba> resample(const Canvas& art, int size) {
  std::vector<Rgba> out(static_cast<std::size_t>(size * size), Rgba{0, 0, 0, 0});
  const double step = static_cast<double>(kArt) / size;
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      Rgba sum{0, 0, 0, 0};
      const double x0 = ox * step, x1 = x0 + step, y0 = oy * step, y1 = y0 + step;
      for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); ++x) {
          const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
          const Rgba c = colourOf(art, x, y);
          for (int k = 0; k < 4; ++k) sum[k] += c[k] * w;
        }
      }
      for (int k = 0; k < 4; ++k) sum[k] /= step * step;
      out[static_cast<std::size_t>(oy * size + ox)] = sum;
    }
  }
  return out;
}

std::uint8_t byteOf(double v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

void be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void pngChunk(std::vector<std::uint8_t>& png, const char* type,
              const std::vector<std::uint8_t>& data) {
  be32(png, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  be32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

std::vector<std::uint8_t> pngBytes(const std::vector<Rgba>& pixels, int size) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);  // no row filter
    for (int x = 0; x < size; ++x) {
      const Rgba& p = pixels[static_cast<std::size_t>(y * size + x)];
      const double a = p[3];
      for (int k = 0; k < 3; ++k) raw.push_back(byteOf(a > 0 ? p[k] / a : 0));
      raw.push_back(byteOf(a));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("cannot compress an icon");
  packed.resize(packedSize);
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  be32(header, static_cast<std::uint32_t>(size));
  be32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  pngChunk(png, "IHDR", header);
  pngChunk(png, "IDAT", packed);
  pngChunk(png, "IEND", {});
  return png;
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

void writePng(const fs::path& path, const std::vector<Rgba>& pixels, int size) {
  writeBytes(path, pngBytes(pixels, size));
}

// For a launcher that cuts the icon to its own shape (a circle, a rounded square): the card
// shrunk into the middle, where every such shape keeps it whole, on the night sky to the edges.
std::vector<Rgba> maskableIcon(const Canvas& art, int size) {
  const int inner = size * 3 / 5;
  const int offset = (size - inner) / 2;
  const std::vector<Rgba> card = resample(art, inner);
  const Rgb& sky = gamePalette()[night(0)];
  std::vector<Rgba> out(static_cast<std::size_t>(size * size),
                        Rgba{sky.r / 255.0, sky.g / 255.0, sky.b / 255.0, 1.0});
  for (int y = 0; y < inner; ++y) {
    for (int x = 0; x < inner; ++x) {
      const Rgba& c = card[static_cast<std::size_t>(y * inner + x)];
      Rgba& o = out[static_cast<std::size_t>((y + offset) * size + x + offset)];
      for (int k = 0; k < 4; ++k) o[k] = c[k] + o[k] * (1 - c[3]);
    }
  }
  return out;
}

void le16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  le16(out, v & 0xffff);
  le16(out, v >> 16);
}

// An .ico whose pictures are PNGs, as every browser reads them.
std::vector<std::uint8_t> icoBytes(const Canvas& art, const std::vector<int>& sizes) {
  std::vector<std::vector<std::uint8_t>> pngs;
  for (int size : sizes) pngs.push_back(pngBytes(resample(art, size), size));
  std::vector<std::uint8_t> ico;
  le16(ico, 0);
  le16(ico, 1);  // an icon
  le16(ico, static_cast<std::uint32_t>(sizes.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    ico.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
    ico.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
    ico.push_back(0);  // no palette
    ico.push_back(0);
    le16(ico, 1);   // planes
    le16(ico, 32);  // bits per pixel
    le32(ico, static_cast<std::uint32_t>(pngs[i].size()));
    le32(ico, offset);
    offset += static_cast<std::uint32_t>(pngs[i].size());
  }
  for (const auto& png : pngs) ico.insert(ico.end(), png.begin(), png.end());
  return ico;
}

// The palette entry nearest to a colour (key for what is mostly transparent).
std::uint8_t nearestIndex(const Rgba& p) {
  if (p[3] < 0.5) return kKey;
  const Palette& palette = gamePalette();
  int best = kBlack;
  double bestDistance = 1e9;
  for (int i = 1; i < 256; ++i) {
    double d = 0;
    const double c[3] = {palette[i].r / 255.0, palette[i].g / 255.0, palette[i].b / 255.0};
    for (int k = 0; k < 3; ++k) d += (p[k] / p[3] - c[k]) * (p[k] / p[3] - c[k]);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace

const std::vector<int>& iconSizes() {
  static const std::vector<int> sizes = {16, 24, 32, 48, 64, 128, 256};
  return sizes;
}

Canvas windowIcon() {
  const std::vector<Rgba> pixels = resample(iconArt(), kWindowIcon);
  Canvas icon(kWindowIcon, kWindowIcon);
  for (int y = 0; y < kWindowIcon; ++y) {
    for (int x = 0; x < kWindowIcon; ++x) {
      icon.set(x, y, nearestIndex(pixels[static_cast<std::size_t>(y * kWindowIcon + x)]));
    }
  }
  return icon;
}

void writeIcons(const fs::path& dir) {
  const Canvas art = iconArt();
  for (int size : iconSizes()) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    writePng(dir / "hicolor" / name / "apps" / "velmorine.png", resample(art, size), size);
  }
  // The same pictures for Windows' program icon.
  writeBytes(dir / "velmorine.ico", icoBytes(art, iconSizes()));
}

void writeWebIcons(const fs::path& dir) {
  const Canvas art = iconArt();
  for (int size : {192, 512}) {
    writePng(dir / ("icon-" + std::to_string(size) + ".png"), resample(art, size), size);
  }
  writePng(dir / "icon-maskable-512.png", maskableIcon(art, 512), 512);
  writeBytes(dir / "favicon.ico", icoBytes(art, {16, 32, 48}));
}
