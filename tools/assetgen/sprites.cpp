// The character sheet's sprites (symbols, time marker, character) and the small pictures.
#include <cmath>
#include <string>

#include "art.h"
#include "font.h"

std::uint32_t Noise::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

void shadeMask(Canvas& canvas, const Canvas& mask, int dx, int dy, Hue hue, int lo, int hi,
               Point light, double reach) {
  for (int y = 0; y < mask.height(); ++y) {
    for (int x = 0; x < mask.width(); ++x) {
      if (mask.at(x, y) == kKey) continue;
      const bool rim = mask.at(x - 1, y) == kKey || mask.at(x + 1, y) == kKey ||
                       mask.at(x, y - 1) == kKey || mask.at(x, y + 1) == kKey;
      if (rim) {
        canvas.set(dx + x, dy + y, ramp(hue, lo - 1));
        continue;
      }
      const double d = std::hypot(x + 0.5 - light.x, y + 0.5 - light.y);
      double t = 1.0 - d / reach;
      t = t < 0 ? 0 : (t > 1 ? 1 : t);
      const double level = lo + t * (hi - lo);
      const int base = static_cast<int>(std::floor(level));
      const int shade = ditherOn(dx + x, dy + y, level - base) ? base + 1 : base;
      canvas.set(dx + x, dy + y, ramp(hue, shade));
    }
  }
}

namespace {

constexpr std::uint8_t kInk = kBlack;

// Each symbol: its colour, its button letter and its shape, drawn into a mask.
struct SymbolLook {
  Hue hue;
  const char* letter;
  int letterY;
};
constexpr SymbolLook kSymbols[3] = {
    {Hue::Red, "B", 17},    // a round orb
    {Hue::Green, "Y", 26},  // a triangle, its letter low where the shape is wide
    {Hue::Sky, "X", 17},    // a diamond
};

Canvas symbolMask(int symbol) {
  Canvas m(kCell, kCell);
  switch (symbol) {
    case 0:
      m.ellipse(32, 32, 27, 27, 1);
      break;
    case 1:
      m.polygon({{32, 2}, {62, 58}, {2, 58}}, 1);
      break;
    default:
      m.polygon({{32, 1}, {63, 32}, {32, 63}, {1, 32}}, 1);
      break;
  }
  return m;
}

}  // namespace

Canvas symbolCell(int symbol) {
  const SymbolLook& look = kSymbols[symbol];
  Canvas cell(kCell, kCell);
  Canvas mask = symbolMask(symbol);
  // Shrunk by one so the outline pass below stays inside the 64x64 cell.
  Canvas inner(kCell, kCell);
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kCell; ++x) {
      const bool in = mask.at(x, y) != kKey && mask.at(x - 1, y) != kKey &&
                      mask.at(x + 1, y) != kKey && mask.at(x, y - 1) != kKey &&
                      mask.at(x, y + 1) != kKey;
      if (in) inner.set(x, y, 1);
    }
  }
  shadeMask(cell, inner, 0, 0, look.hue, 4, 11, {20, 16}, 44);
  // A glossy highlight on the lit side.
  Canvas gloss(kCell, kCell);
  gloss.ellipse(symbol == 1 ? 26 : 22, symbol == 1 ? 30 : 19, 6, 4, 1);
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kCell; ++x) {
      if (gloss.at(x, y) != kKey && inner.at(x, y) != kKey) cell.set(x, y, ramp(look.hue, 13));
    }
  }
  cell.outline(kInk);
  // The button that answers this symbol, large enough to read on the flying sprites too.
  drawTextCentred(cell, 31, look.letterY, look.letter,
                  {.color = grey(15),
                   .shadow = ramp(look.hue, 1),
                   .outline = ramp(look.hue, 1),
                   .scale = 4,
                   .bold = true});
  return cell;
}

Canvas timeMarker() {
  Canvas m(kMarker, kMarker);
  Canvas disc(kMarker, kMarker);
  disc.ellipse(16, 16, 14, 14, 1);
  shadeMask(m, disc, 0, 0, Hue::Gold, 5, 12, {10, 9}, 24);
  m.ellipse(16, 16, 10, 10, ramp(Hue::Skin, 12));
  m.ring(16, 16, 10, 10, 1, ramp(Hue::Brown, 4));
  for (int h = 0; h < 12; ++h) {
    const double a = h * 3.14159265358979 / 6;
    m.set(static_cast<int>(std::lround(15.5 + 8 * std::sin(a))),
          static_cast<int>(std::lround(15.5 - 8 * std::cos(a))), ramp(Hue::Brown, 3));
  }
  m.line(16, 16, 16, 9, kInk);   // minute hand
  m.line(16, 16, 20, 18, kInk);  // hour hand
  m.set(16, 16, ramp(Hue::Red, 7));
  m.rect(14, 0, 5, 3, ramp(Hue::Gold, 8));  // the winding crown
  m.outline(kInk);
  return m;
}

namespace {

// Fills a shape drawn by `draw` into a fresh mask with a lit hue.
template <typename Draw>
void part(Canvas& c, Hue hue, int lo, int hi, Point light, double reach, Draw draw) {
  Canvas mask(c.width(), c.height());
  draw(mask);
  shadeMask(c, mask, 0, 0, hue, lo, hi, light, reach);
}

}  // namespace

Canvas character() {
  Canvas c(kCharacterW, kCharacterH);
  const Point light{20, 20};
  // Hair behind the body, falling past the shoulders.
  part(c, Hue::Violet, 3, 8, light, 150, [](Canvas& m) {
    m.ellipse(64, 64, 34, 36, 1);
    m.polygon(
        {{30, 60}, {98, 60}, {108, 150}, {92, 140}, {84, 150}, {44, 150}, {36, 140}, {20, 150}}, 1);
  });
  // The robe: a wide bell from the shoulders down, lit from the left.
  part(c, Hue::Indigo, 3, 9, {30, 100}, 120, [](Canvas& m) {
    m.polygon({{50, 92}, {78, 92}, {96, 104}, {112, 191}, {16, 191}, {32, 104}}, 1);
  });
  // A cape's inner lining shows as a warm stripe down each side.
  part(c, Hue::Plum, 3, 7, {30, 120}, 120, [](Canvas& m) {
    m.polygon({{32, 110}, {38, 110}, {28, 191}, {16, 191}}, 1);
    m.polygon({{92, 110}, {97, 110}, {112, 191}, {100, 191}}, 1);
  });
  // Gold trim down the front and a belt.
  c.rect(62, 100, 4, 92, ramp(Hue::Gold, 8));
  c.rect(63, 100, 1, 92, ramp(Hue::Gold, 12));
  c.rect(40, 136, 50, 5, ramp(Hue::Gold, 7));
  c.rect(40, 136, 50, 1, ramp(Hue::Gold, 11));
  c.rect(59, 134, 10, 9, ramp(Hue::Gold, 9));
  c.ellipse(64, 138.5, 3, 3, ramp(Hue::Red, 9));
  // The three symbols embroidered on the hem.
  c.ellipse(40, 176, 5, 5, ramp(Hue::Red, 8));
  c.polygon({{64, 170}, {70, 181}, {58, 181}}, ramp(Hue::Green, 8));
  c.polygon({{88, 170}, {94, 176}, {88, 182}, {82, 176}}, ramp(Hue::Sky, 8));
  // Neck and collar.
  part(c, Hue::Skin, 5, 9, light, 60, [](Canvas& m) { m.rect(58, 80, 12, 16, 1); });
  part(c, Hue::Gold, 6, 11, light, 60, [](Canvas& m) {
    m.polygon({{46, 92}, {64, 104}, {82, 92}, {78, 98}, {64, 110}, {50, 98}}, 1);
  });
  c.ellipse(64, 103, 3.5, 3.5, ramp(Hue::Cyan, 9));
  // The raised arm: a wide sleeve reaching towards the card on the left.
  part(c, Hue::Indigo, 4, 10, {10, 90}, 60, [](Canvas& m) {
    m.polygon({{34, 100}, {46, 108}, {26, 122}, {4, 112}, {6, 98}, {20, 96}}, 1);
  });
  c.polygon({{4, 112}, {6, 98}, {10, 98}, {9, 113}}, ramp(Hue::Gold, 8));
  part(c, Hue::Skin, 6, 10, {0, 90}, 20, [](Canvas& m) { m.ellipse(5, 104, 5, 6, 1); });
  // The other arm rests at her side.
  part(c, Hue::Indigo, 3, 7, {80, 110}, 60, [](Canvas& m) {
    m.polygon({{86, 100}, {98, 108}, {110, 150}, {96, 156}, {88, 128}}, 1);
  });
  part(c, Hue::Skin, 5, 9, {100, 150}, 20, [](Canvas& m) { m.ellipse(104, 156, 6, 5, 1); });
  // Head.
  part(c, Hue::Skin, 6, 11, {52, 52}, 34, [](Canvas& m) {
    m.ellipse(64, 62, 21, 23, 1);
    m.ellipse(64, 76, 14, 10, 1);  // a softer chin
  });
  // Eyes: large and bright, looking left at the card.
  for (int side = 0; side < 2; ++side) {
    const int ex = side == 0 ? 54 : 74;
    c.ellipse(ex, 66, 5, 6, grey(15));
    c.ellipse(ex - 1.5, 66.5, 3.5, 5, ramp(Hue::Teal, 6));
    c.ellipse(ex - 1.5, 68, 3, 3, ramp(Hue::Teal, 9));
    c.rect(ex - 3, 65, 2, 3, kInk);
    c.set(ex - 1, 63, grey(15));
    c.set(ex, 64, grey(15));
    c.rect(ex - 5, 59, 10, 1, ramp(Hue::Violet, 2));  // upper lid
    c.rect(ex - 4, 58, 7, 1, ramp(Hue::Violet, 3));   // brow line
  }
  c.rect(49, 72, 4, 2, ramp(Hue::Rose, 9));  // blush
  c.rect(76, 72, 4, 2, ramp(Hue::Rose, 9));
  c.rect(61, 78, 6, 1, ramp(Hue::Red, 5));  // a small smile
  c.set(60, 77, ramp(Hue::Red, 5));
  c.set(67, 77, ramp(Hue::Red, 5));
  // Fringe over the forehead, cut in points.
  part(c, Hue::Violet, 4, 10, {40, 40}, 60, [](Canvas& m) {
    m.polygon({{40, 44},
               {88, 44},
               {88, 58},
               {82, 52},
               {77, 60},
               {70, 50},
               {64, 58},
               {58, 50},
               {50, 60},
               {46, 52},
               {40, 62}},
              1);
    m.polygon({{40, 44}, {46, 44}, {44, 88}, {38, 80}}, 1);  // locks framing the face
    m.polygon({{82, 44}, {88, 44}, {90, 80}, {84, 88}}, 1);
  });
  // The hat: a wide brim and a tall cone that bends back at its tip.
  part(c, Hue::Indigo, 2, 8, {30, 10}, 80, [](Canvas& m) {
    m.polygon({{42, 40}, {86, 40}, {80, 18}, {90, 8}, {110, 2}, {92, 0}, {72, 4}, {58, 14}}, 1);
  });
  c.polygon({{44, 34}, {85, 34}, {86, 40}, {42, 40}}, ramp(Hue::Gold, 8));
  c.rect(44, 34, 41, 1, ramp(Hue::Gold, 12));
  c.polygon({{64, 24},
             {66, 29},
             {71, 29},
             {67, 32},
             {69, 37},
             {64, 34},
             {59, 37},
             {61, 32},
             {57, 29},
             {62, 29}},
            ramp(Hue::Gold, 12));
  part(c, Hue::Indigo, 2, 7, {30, 38}, 80, [](Canvas& m) { m.ellipse(64, 43, 50, 7, 1); });
  c.outline(kInk);
  // Sparkles at the raised hand: she calls the cards up.
  for (const auto& [sx, sy] : {std::pair{10, 84}, {18, 80}}) {
    c.set(sx, sy, grey(15));
    c.set(sx - 1, sy, ramp(Hue::Gold, 11));
    c.set(sx + 1, sy, ramp(Hue::Gold, 11));
    c.set(sx, sy - 1, ramp(Hue::Gold, 11));
    c.set(sx, sy + 1, ramp(Hue::Gold, 11));
  }
  return c;
}

Canvas characterSheet() {
  // Top row: the three symbols and the time marker; the character below, from y 96.
  Canvas sheet(256, 96 + kCharacterH);
  for (int s = 0; s < 3; ++s) sheet.paste(symbolCell(s), s * kCell, 0);
  sheet.paste(timeMarker(), 3 * kCell, 0);
  sheet.paste(character(), 0, 96);
  return sheet;
}

Canvas cursorBar() {
  Canvas bar(kTitleBarW, 4);
  bar.rect(0, 0, kTitleBarW, 1, ramp(Hue::Gold, 13));
  bar.rect(0, 1, kTitleBarW, 2, ramp(Hue::Gold, 9));
  bar.rect(0, 3, kTitleBarW, 1, ramp(Hue::Orange, 6));
  return bar;
}

Canvas digitSheet() {
  // Digit d at (10 d, 0): a bold 6x7 glyph, lighter on top, with a one-pixel shadow.
  Canvas sheet(10 * kGlyphW, kGlyphH);
  for (int d = 0; d < 10; ++d) {
    const int x0 = d * kGlyphW + 2;
    for (int y = 0; y < kDigitH; ++y) {
      for (int x = 0; x < kDigitW; ++x) {
        if (digitPixel(d, x, y)) sheet.set(x0 + x + 1, y + 1, ramp(Hue::Indigo, 1));
      }
    }
    for (int y = 0; y < kDigitH; ++y) {
      for (int x = 0; x < kDigitW; ++x) {
        if (digitPixel(d, x, y))
          sheet.set(x0 + x, y, y < 3 ? ramp(Hue::Gold, 13) : ramp(Hue::Gold, 9));
      }
    }
  }
  return sheet;
}

Canvas paletteSwatch() {
  // The palette's source picture doubles as a chart of its 256 entries, 8x8 pixels each.
  Canvas chart(128, 128);
  for (int i = 0; i < 256; ++i) {
    chart.rect((i % 16) * 8, (i / 16) * 8, 8, 8, static_cast<std::uint8_t>(i));
  }
  return chart;
}
