// Every picture of the game, each drawn from code onto a canvas.
#pragma once

#include <cstdint>

#include "canvas.h"

// Deterministic pseudo-random numbers (xorshift32) for stars, sparkles and texture, so every
// run draws the same pictures.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
  std::uint32_t next();
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  double unit() { return (next() >> 8) / 16777216.0; }  // [0, 1)

 private:
  std::uint32_t state_;
};

// Fills the pixels of `mask` (non-key) on `canvas` with a hue lit from `light`: shades run from
// `lo` far from the light to `hi` next to it over `reach` pixels, dithered, with a rim of the
// darkest shade along the mask's edge.
void shadeMask(Canvas& canvas, const Canvas& mask, int dx, int dy, Hue hue, int lo, int hi,
               Point light, double reach);

// Sprites of the character sheet.
constexpr int kCell = 64;
constexpr int kMarker = 32;
constexpr int kCharacterW = 128;
constexpr int kCharacterH = 192;
Canvas symbolCell(int symbol);  // 0 answered by B, 1 by Y, 2 by X
Canvas timeMarker();
Canvas character();
Canvas characterSheet();

// Small pieces.
Canvas cursorBar();
Canvas digitSheet();
Canvas paletteSwatch();

// Full-screen pictures.
Canvas logoScreen();
Canvas titleScreen();
Canvas stageSelectScreen();
Canvas frameOverlay();
Canvas resultScreen();

// Where the title's bar is drawn for each choice, and the digit row of the result screen;
// the pictures place their labels by these.
constexpr int kTitleBarX[3] = {66, 145, 224};
constexpr int kTitleBarY = 188;
constexpr int kTitleBarW = 32;
constexpr int kScoreX = 190;
constexpr int kScoreY = 70;
constexpr int kScoreDigits = 8;
constexpr int kGlyphW = 10;
constexpr int kGlyphH = 8;
// The time marker's track in the frame picture: its left edge runs from kTrackFrom to kTrackTo.
constexpr int kTrackFrom = 16;
constexpr int kTrackTo = 272;
constexpr int kTrackY = 208;
// Where the called card comes to rest after sliding in.
constexpr int kCardX = 100;
constexpr int kCardY = 50;
