// The game's own bitmap fonts, drawn from glyphs written as text.
#pragma once

#include <string>

#include "canvas.h"

struct TextStyle {
  std::uint8_t color;
  std::uint8_t shadow = kKey;      // drawn one pixel right and down when not kKey
  std::uint8_t outline = kKey;     // drawn around every glyph pixel when not kKey
  int scale = 1;                   // each font pixel becomes scale x scale
  std::uint8_t lowerColor = kKey;  // when set, the lower half of each glyph takes this colour
  bool bold = false;               // scaled glyphs get one extra pixel of stroke right and down
};

// Width in pixels of a line of text in the small font (before outline and shadow).
int textWidth(const std::string& text, int scale = 1);
// Height of the small font's glyphs in font pixels.
constexpr int kFontHeight = 7;

// Draws text with its top-left at (x, y). Unknown characters stop the generator: every
// string in the art must be writable in the font.
void drawText(Canvas& canvas, int x, int y, const std::string& text, const TextStyle& style);
// Centres the text horizontally on cx.
void drawTextCentred(Canvas& canvas, int cx, int y, const std::string& text,
                     const TextStyle& style);

// The score digits: 10 glyphs, each 6x7 font pixels, for the 10x8 digit sheet.
bool digitPixel(int digit, int x, int y);
constexpr int kDigitW = 6;
constexpr int kDigitH = 7;
