// Builds the palette: ramps are mixed from a base colour towards black and white, so every hue
// has dark outlines, a pure middle and highlights.
#include "palette.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGreyBase = 2;
constexpr int kRampBase = kGreyBase + kGreys;
constexpr int kNightBase = kRampBase + kHues * kShades;
static_assert(kNightBase + kNights == 256, "the palette has exactly 256 entries");

// Base colours, chosen for saturated but not garish art on a small LCD.
constexpr Rgb kBase[kHues] = {
    {220, 40, 52},    // Red
    {240, 128, 32},   // Orange
    {248, 200, 48},   // Gold
    {150, 220, 48},   // Lime
    {48, 176, 80},    // Green
    {32, 160, 150},   // Teal
    {48, 200, 232},   // Cyan
    {72, 140, 240},   // Sky
    {48, 72, 210},    // Blue
    {80, 48, 168},    // Indigo
    {150, 64, 200},   // Violet
    {200, 60, 150},   // Plum
    {240, 120, 150},  // Rose
    {150, 96, 56},    // Brown
    {248, 196, 160},  // Skin
};

std::uint8_t mix(int from, int to, double t) {
  return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
}

Palette build() {
  Palette p{};
  p[kKey] = {255, 0, 255};
  p[kBlack] = {0, 0, 0};
  for (int i = 0; i < kGreys; ++i) {
    const auto v = static_cast<std::uint8_t>(std::lround(16 + (255.0 - 16) * i / (kGreys - 1)));
    // A faint blue cast keeps the greys from looking muddy beside the hues.
    p[kGreyBase + i] = {v, v, static_cast<std::uint8_t>(std::min(255, v + 8))};
  }
  constexpr int kMid = 8;
  for (int h = 0; h < kHues; ++h) {
    const Rgb b = kBase[h];
    for (int s = 0; s < kShades; ++s) {
      Rgb c;
      if (s <= kMid) {
        // Shadows lean towards indigo rather than grey, as pixel artists like them.
        const double t = (s + 1.0) / (kMid + 1.0);
        c = {mix(12, b.r, t), mix(8, b.g, t), mix(28, b.b, t)};
      } else {
        const double t = static_cast<double>(s - kMid) / (kShades - kMid) * 0.85;
        c = {mix(b.r, 255, t), mix(b.g, 250, t), mix(b.b, 240, t)};
      }
      p[kRampBase + h * kShades + s] = c;
    }
  }
  for (int i = 0; i < kNights; ++i) {
    const double t = static_cast<double>(i) / (kNights - 1);
    p[kNightBase + i] = {mix(6, 120, t * t), mix(8, 136, t * t), mix(24, 190, t)};
  }
  return p;
}

}  // namespace

std::uint8_t grey(int level) {
  return static_cast<std::uint8_t>(kGreyBase + std::clamp(level, 0, kGreys - 1));
}

std::uint8_t ramp(Hue hue, int shade) {
  return static_cast<std::uint8_t>(kRampBase + static_cast<int>(hue) * kShades +
                                   std::clamp(shade, 0, kShades - 1));
}

std::uint8_t night(int level) {
  return static_cast<std::uint8_t>(kNightBase + std::clamp(level, 0, kNights - 1));
}

const Palette& gamePalette() {
  static const Palette palette = build();
  return palette;
}
