// Glyph tables as text: '#' is ink, '.' is paper. The small font is proportional: a glyph is
// as wide as its rows, and one blank column separates glyphs. '>' and '<' are drawn as arrows.
#include "font.h"

#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// Each glyph: a line holding the character alone ("space" for ' '), then seven rows of equal
// width.
constexpr const char* kSmallFont = R"(
A
.###.
#...#
#...#
#####
#...#
#...#
#...#
B
####.
#...#
#...#
####.
#...#
#...#
####.
C
.###.
#...#
#....
#....
#....
#...#
.###.
D
####.
#...#
#...#
#...#
#...#
#...#
####.
E
#####
#....
#....
####.
#....
#....
#####
F
#####
#....
#....
####.
#....
#....
#....
G
.###.
#...#
#....
#.###
#...#
#...#
.####
H
#...#
#...#
#...#
#####
#...#
#...#
#...#
I
###
.#.
.#.
.#.
.#.
.#.
###
J
..###
...#.
...#.
...#.
#..#.
#..#.
.##..
K
#...#
#..#.
#.#..
##...
#.#..
#..#.
#...#
L
#....
#....
#....
#....
#....
#....
#####
M
#...#
##.##
#.#.#
#.#.#
#...#
#...#
#...#
N
#...#
##..#
#.#.#
#..##
#...#
#...#
#...#
O
.###.
#...#
#...#
#...#
#...#
#...#
.###.
P
####.
#...#
#...#
####.
#....
#....
#....
Q
.###.
#...#
#...#
#...#
#.#.#
#..#.
.##.#
R
####.
#...#
#...#
####.
#.#..
#..#.
#...#
S
.####
#....
#....
.###.
....#
....#
####.
T
#####
..#..
..#..
..#..
..#..
..#..
..#..
U
#...#
#...#
#...#
#...#
#...#
#...#
.###.
V
#...#
#...#
#...#
#...#
#...#
.#.#.
..#..
W
#...#
#...#
#...#
#.#.#
#.#.#
##.##
#...#
X
#...#
#...#
.#.#.
..#..
.#.#.
#...#
#...#
Y
#...#
#...#
.#.#.
..#..
..#..
..#..
..#..
Z
#####
....#
...#.
..#..
.#...
#....
#####
0
.###.
#...#
#..##
#.#.#
##..#
#...#
.###.
1
.#.
##.
.#.
.#.
.#.
.#.
###
2
.###.
#...#
....#
...#.
..#..
.#...
#####
3
####.
....#
....#
.###.
....#
....#
####.
4
...#.
..##.
.#.#.
#..#.
#####
...#.
...#.
5
#####
#....
####.
....#
....#
#...#
.###.
6
..##.
.#...
#....
####.
#...#
#...#
.###.
7
#####
....#
...#.
..#..
.#...
.#...
.#...
8
.###.
#...#
#...#
.###.
#...#
#...#
.###.
9
.###.
#...#
#...#
.####
....#
...#.
.##..
space
...
...
...
...
...
...
...
.
.
.
.
.
.
.
#
,
..
..
..
..
..
.#
#.
:
.
.
#
.
.
#
.
!
#
#
#
#
#
.
#
?
.###.
#...#
....#
...#.
..#..
.....
..#..
-
....
....
....
####
....
....
....
+
.....
.....
..#..
..#..
#####
..#..
..#..
/
....#
...#.
...#.
..#..
.#...
.#...
#....
'
#
#
.
.
.
.
.
(
.#
#.
#.
#.
#.
#.
.#
)
#.
.#
.#
.#
.#
.#
#.
>
...#...
...##..
#######
#######
...##..
...#...
.......
<
...#...
..##...
#######
#######
..##...
...#...
.......
*
.....
#.#.#
.###.
#####
.###.
#.#.#
.....
)";

// Bold digits for the score sheet: 6 wide, 7 tall.
constexpr const char* kDigits[10][kDigitH] = {
    {".####.", "##..##", "##.###", "######", "###.##", "##..##", ".####."},
    {"..##..", ".###..", "..##..", "..##..", "..##..", "..##..", ".####."},
    {".####.", "##..##", "....##", "..###.", ".##...", "##....", "######"},
    {"#####.", "....##", "....##", ".####.", "....##", "....##", "#####."},
    {"...##.", "..###.", ".####.", "##.##.", "######", "...##.", "...##."},
    {"######", "##....", "#####.", "....##", "....##", "##..##", ".####."},
    {".####.", "##....", "#####.", "##..##", "##..##", "##..##", ".####."},
    {"######", "....##", "...##.", "..##..", ".##...", ".##...", ".##..."},
    {".####.", "##..##", "##..##", ".####.", "##..##", "##..##", ".####."},
    {".####.", "##..##", "##..##", ".#####", "....##", "...##.", ".###.."},
};

using Glyph = std::vector<std::string>;

// The table is parsed from kSmallFont on the first call and then shared, so a malformed font shows
// up as an exception when text is first measured or drawn.
const std::map<char, Glyph>& glyphs() {
  static const std::map<char, Glyph> table = [] {
    std::map<char, Glyph> t;
    std::istringstream in(kSmallFont);
    std::string line;
    std::getline(in, line);  // the raw string opens with a newline
    while (std::getline(in, line)) {
      // A glyph is named by its character; the space, which a text file cannot show, by word.
      if (line.size() != 1 && line != "space") {
        // A surplus row in a glyph wider than one column ends up here, because it is read as the
        // next glyph's name.
        throw std::runtime_error("font: glyph name line '" + line + "'");
      }
      const char name = line == "space" ? ' ' : line[0];
      Glyph g;
      // Rows are taken by count, not by looking for the next name, since a row of a one-column
      // glyph such as '!' is itself a single character.
      for (int r = 0; r < kFontHeight; ++r) {
        std::string row;
        if (!std::getline(in, row)) throw std::runtime_error("font: glyph cut short");
        // The first row sets the width for the rest. textWidth and drawText measure a glyph by its
        // first row alone, so they depend on this check. It also catches a missing row when the
        // next glyph's name is read in its place and differs in width.
        if (!g.empty() && row.size() != g[0].size()) {
          throw std::runtime_error(std::string("font: ragged glyph ") + name);
        }
        g.push_back(row);
      }
      t[name] = g;
    }
    return t;
  }();
  return table;
}

// Letters exist in upper case only, so lower-case text throws. The returned reference stays valid
// because the table does not change once built.
const Glyph& glyphOf(char c) {
  const auto it = glyphs().find(c);
  if (it == glyphs().end()) throw std::runtime_error(std::string("font: no glyph for '") + c + "'");
  return it->second;
}

}  // namespace

// Adds one blank column after each glyph and takes the last one off again. "HI" is 5 + 1 + 3 = 9
// columns, or 18 pixels at scale 2. The extra pixels of bold, outline and shadow are not counted.
int textWidth(const std::string& text, int scale) {
  int w = 0;
  for (char c : text) w += static_cast<int>(glyphOf(c)[0].size()) + 1;
  return (text.empty() ? 0 : w - 1) * scale;
}

// Draws the whole text in up to three passes, outline, shadow and then ink, so that the outline of
// one glyph cannot cover the ink of its neighbour. A colour of kKey switches its pass off.
void drawText(Canvas& canvas, int x, int y, const std::string& text, const TextStyle& style) {
  const int s = style.scale;
  // Bold blocks overlap the next font pixel by one, while the spacing still follows s, so bold
  // text advances like plain text.
  const int ink = style.bold ? s + 1 : s;  // the block each font pixel is drawn as
  // Walks the text and calls plot for each inked font pixel with its top left corner on the canvas
  // and its glyph row.
  auto each = [&](auto plot) {
    int pen = x;
    for (char c : text) {
      const Glyph& g = glyphOf(c);
      for (int r = 0; r < kFontHeight; ++r) {
        for (int col = 0; col < static_cast<int>(g[r].size()); ++col) {
          if (g[r][col] == '#') plot(pen + col * s, y + r * s, r);
        }
      }
      // This advance must match the one in textWidth, or centred text drifts off centre.
      pen += (static_cast<int>(g[0].size()) + 1) * s;
    }
  };
  if (style.outline != kKey) {
    each(
        [&](int px, int py, int) { canvas.rect(px - 1, py - 1, ink + 2, ink + 2, style.outline); });
  }
  if (style.shadow != kKey) {
    each([&](int px, int py, int) {
      // The shadow falls half a font pixel down and right, but at least one: scale 1 moves it by
      // 1, scale 4 by 2.
      canvas.rect(px + std::max(1, s / 2), py + std::max(1, s / 2), ink, ink, style.shadow);
    });
  }
  each([&](int px, int py, int row) {
    // Of the seven rows, 0 to 3 take the main colour and 4 to 6 the lower one, as 3 * 2 is still
    // below 7.
    const bool lower = style.lowerColor != kKey && row * 2 >= kFontHeight;
    canvas.rect(px, py, ink, ink, lower ? style.lowerColor : style.color);
  });
}

void drawTextCentred(Canvas& canvas, int cx, int y, const std::string& text,
                     const TextStyle& style) {
  // A text 9 pixels wide centred on 160 starts at 156 and ends at 164.
  drawText(canvas, cx - textWidth(text, style.scale) / 2, y, text, style);
}

// The indices are used as given: digit must be 0 to 9, x 0 to 5 and y 0 to 6.
bool digitPixel(int digit, int x, int y) {
  return kDigits[digit][y][x] == '#';
}
