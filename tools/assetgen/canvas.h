// An indexed-colour picture in memory and the drawing primitives the art is made of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "palette.h"

struct Point {
  double x, y;
};

class Canvas {
 public:
  Canvas(int w, int h, std::uint8_t fill = kKey);

  int width() const { return w_; }
  int height() const { return h_; }
  std::uint8_t at(int x, int y) const;
  void set(int x, int y, std::uint8_t c);  // clipped
  const std::vector<std::uint8_t>& pixels() const { return px_; }

  void fill(std::uint8_t c);
  void rect(int x, int y, int w, int h, std::uint8_t c);
  void frame(int x, int y, int w, int h, std::uint8_t c);  // 1-pixel border
  // Vertical blend from `top` to `bottom` over the rectangle, dithered between the two
  // palette indices with a 4x4 ordered pattern.
  void ditherV(int x, int y, int w, int h, std::uint8_t top, std::uint8_t bottom);
  // A vertical gradient across a list of palette indices (dark to light or any order),
  // each band dithered into the next.
  void gradientV(int x, int y, int w, int h, const std::vector<std::uint8_t>& stops);
  void line(int x0, int y0, int x1, int y1, std::uint8_t c);
  void ellipse(double cx, double cy, double rx, double ry, std::uint8_t c);
  void ring(double cx, double cy, double rx, double ry, double thickness, std::uint8_t c);
  void polygon(const std::vector<Point>& pts, std::uint8_t c);  // filled, even-odd
  // Copies another canvas onto this one; its key pixels are skipped.
  void paste(const Canvas& src, int dx, int dy);
  // Every key pixel that touches (4-neighbourhood) a non-key pixel becomes c.
  void outline(std::uint8_t c);
  // Every pixel of colour `from` inside the rectangle becomes `to`.
  void recolor(int x, int y, int w, int h, std::uint8_t from, std::uint8_t to);

 private:
  int w_, h_;
  std::vector<std::uint8_t> px_;
};

// True on the cells of a 4x4 ordered-dither pattern where a level t (0..1) shows the second
// colour; used by every blend so the art shares one texture.
bool ditherOn(int x, int y, double t);

// Writes an uncompressed bottom-up 8-bit BMP with the full 256-entry palette.
void writeBmp(const std::string& path, const Canvas& canvas, const Palette& palette);
