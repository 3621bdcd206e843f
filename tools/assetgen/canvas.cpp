// Drawing primitives on indexed pixels, and the BMP writer.
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "bytes.h"

// Holds a picture as one byte per pixel, row after row, and draws shapes into it. Apart from fill,
// the drawing methods reach the pixels through set, which drops points outside the canvas, so
// shapes may hang over an edge. Reading outside gives kKey, the index that paste skips and outline
// treats as empty. Both gradients choose between two colours with ditherOn, and writeBmp finally
// turns the pixels and a palette into a file.
Canvas::Canvas(int w, int h, std::uint8_t fill)
    : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), fill) {}

std::uint8_t Canvas::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return kKey;
  return px_[static_cast<std::size_t>(y * w_ + x)];
}

void Canvas::set(int x, int y, std::uint8_t c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  px_[static_cast<std::size_t>(y * w_ + x)] = c;
}

void Canvas::fill(std::uint8_t c) {
  std::fill(px_.begin(), px_.end(), c);
}

void Canvas::rect(int x, int y, int w, int h, std::uint8_t c) {
  for (int j = y; j < y + h; ++j) {
    for (int i = x; i < x + w; ++i) set(i, j, c);
  }
}

void Canvas::frame(int x, int y, int w, int h, std::uint8_t c) {
  rect(x, y, w, 1, c);
  rect(x, y + h - 1, w, 1, c);
  rect(x, y, 1, h, c);
  rect(x + w - 1, y, 1, h, c);
}

// Each cell of the 4x4 tile has its own threshold, and masking with 3 repeats the tile in both
// directions. At t = 0.5 the test is 8 > cell + 0.5, true for cells 0 to 7, so half the pixels
// show the second colour; t = 0 gives none and t = 1 gives all.
bool ditherOn(int x, int y, double t) {
  static constexpr int kBayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return t * 16.0 > kBayer[y & 3][x & 3] + 0.5;
}

void Canvas::ditherV(int x, int y, int w, int h, std::uint8_t top, std::uint8_t bottom) {
  for (int j = 0; j < h; ++j) {
    // Dividing by h - 1 makes the last row pure bottom; a single row would divide by zero, so it
    // takes top.
    const double t = h > 1 ? static_cast<double>(j) / (h - 1) : 0.0;
    for (int i = 0; i < w; ++i) set(x + i, y + j, ditherOn(x + i, y + j, t) ? bottom : top);
  }
}

void Canvas::gradientV(int x, int y, int w, int h, const std::vector<std::uint8_t>& stops) {
  // A blend needs two stops; one stop gives a plain rectangle, and an empty list erases it to
  // kKey.
  if (stops.size() < 2) {
    rect(x, y, w, h, stops.empty() ? kKey : stops[0]);
    return;
  }
  const int bands = static_cast<int>(stops.size()) - 1;
  for (int j = 0; j < h; ++j) {
    // With 3 stops and h = 100 there are 2 bands; row 75 gives pos 1.5, so it is halfway between
    // stops 1 and 2.
    const double pos = static_cast<double>(j) * bands / h;
    const int band = std::min(static_cast<int>(pos), bands - 1);
    const double t = pos - band;
    for (int i = 0; i < w; ++i) {
      set(x + i, y + j, ditherOn(x + i, y + j, t) ? stops[band + 1] : stops[band]);
    }
  }
}

// Bresenham's algorithm in integers, with both end points drawn. dy is kept negative so that one
// error term serves every direction. From (0,0) to (3,1) it plots (0,0), (1,0), (2,1), (3,1),
// stepping in both axes where both tests pass.
void Canvas::line(int x0, int y0, int x1, int y1, std::uint8_t c) {
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    set(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void Canvas::ellipse(double cx, double cy, double rx, double ry, std::uint8_t c) {
  const int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry));
  const int x0 = static_cast<int>(std::floor(cx - rx)), x1 = static_cast<int>(std::ceil(cx + rx));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      // Pixel centres are tested, so a circle of radius r is symmetric on the grid.
      const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
      if (u * u + v * v <= 1.0) set(x, y, c);
    }
  }
}

// The thickness is taken inwards from the outer radii: rx 10 with thickness 3 leaves a hole of
// radius 7. If either inner radius is zero or less, the shape is a solid ellipse.
void Canvas::ring(double cx, double cy, double rx, double ry, double thickness, std::uint8_t c) {
  const int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry));
  const int x0 = static_cast<int>(std::floor(cx - rx)), x1 = static_cast<int>(std::ceil(cx + rx));
  const double irx = rx - thickness, iry = ry - thickness;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
      const double iu = (x + 0.5 - cx) / irx, iv = (y + 0.5 - cy) / iry;
      if (u * u + v * v <= 1.0 && (irx <= 0 || iry <= 0 || iu * iu + iv * iv > 1.0)) set(x, y, c);
    }
  }
}

void Canvas::polygon(const std::vector<Point>& pts, std::uint8_t c) {
  if (pts.size() < 3) return;
  double minY = pts[0].y, maxY = pts[0].y;
  for (const Point& p : pts) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  for (int y = static_cast<int>(std::floor(minY)); y <= static_cast<int>(std::ceil(maxY)); ++y) {
    const double sy = y + 0.5;
    std::vector<double> xs;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Point a = pts[i], b = pts[(i + 1) % pts.size()];
      // Each edge includes its upper end and excludes its lower one, so a vertex on the scan line
      // is not counted twice. Horizontal edges never pass, which keeps the division below from
      // being by zero.
      if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) {
        xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Only pixels whose centres lie between the two crossings are set: crossings at 2.0 and 5.0
      // fill x = 2 to 4.
      for (int x = static_cast<int>(std::ceil(xs[i] - 0.5));
           x <= static_cast<int>(std::floor(xs[i + 1] - 0.5)); ++x) {
        set(x, y, c);
      }
    }
  }
}

void Canvas::paste(const Canvas& src, int dx, int dy) {
  for (int y = 0; y < src.height(); ++y) {
    for (int x = 0; x < src.width(); ++x) {
      const std::uint8_t c = src.at(x, y);
      if (c != kKey) set(dx + x, dy + y, c);
    }
  }
}

void Canvas::outline(std::uint8_t c) {
  // Neighbours are judged on this copy; otherwise freshly drawn outline pixels would count as
  // solid and the outline would spread across the canvas.
  const std::vector<std::uint8_t> before = px_;
  auto solid = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w_ && y < h_ &&
           before[static_cast<std::size_t>(y * w_ + x)] != kKey;
  };
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) {
      if (!solid(x, y) &&
          (solid(x - 1, y) || solid(x + 1, y) || solid(x, y - 1) || solid(x, y + 1))) {
        set(x, y, c);
      }
    }
  }
}

void Canvas::recolor(int x, int y, int w, int h, std::uint8_t from, std::uint8_t to) {
  for (int j = y; j < y + h; ++j) {
    for (int i = x; i < x + w; ++i) {
      // at returns kKey outside the canvas, so with from == kKey the colour test alone would match
      // there too.
      if (at(i, j) == from && i >= 0 && j >= 0 && i < w_ && j < h_) set(i, j, to);
    }
  }
}

void writeBmp(const std::string& path, const Canvas& canvas, const Palette& palette) {
  const int w = canvas.width(), h = canvas.height();
  // BMP rows are padded to a multiple of 4 bytes: w = 10 gives a stride of 12.
  const int stride = (w + 3) & ~3;
  // The pixels start after the file header, the info header and 256 colours of 4 bytes, at byte
  // 1078; the palette must therefore have exactly 256 entries.
  const std::uint32_t offset = 14 + 40 + 256 * 4;
  const auto imageBytes = static_cast<std::uint32_t>(stride * h);
  std::vector<std::uint8_t> out;
  out.reserve(offset + imageBytes);
  out.push_back('B');
  out.push_back('M');
  put32(out, offset + imageBytes);
  put32(out, 0);
  put32(out, offset);
  put32(out, 40);  // BITMAPINFOHEADER
  put32(out, static_cast<std::uint32_t>(w));
  put32(out, static_cast<std::uint32_t>(h));  // positive: rows stored bottom-up
  put16(out, 1);
  put16(out, 8);
  put32(out, 0);  // BI_RGB, uncompressed
  put32(out, imageBytes);
  put32(out, 2835);  // 72 dpi, as most tools write
  put32(out, 2835);
  put32(out, 256);
  put32(out, 0);
  for (const Rgb& c : palette) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < stride; ++x) out.push_back(x < w ? canvas.at(x, y) : 0);
  }
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // A failed open leaves the stream in a failed state too, so this one test covers both opening
  // and writing.
  if (!f) throw std::runtime_error("cannot write " + path);
}
