// The full-screen pictures: logo, title, stage select, the game's frame and the result.
#include <cmath>
#include <string>
#include <tuple>

#include "art.h"
#include "font.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 240;

// A night sky: a dithered gradient from deep navy, with stars of a few sizes.
void nightSky(Canvas& c, int height, std::uint32_t seed) {
  c.gradientV(0, 0, kW, height, {night(0), night(1), night(2), night(3), ramp(Hue::Indigo, 3)});
  Noise n(seed);
  for (int i = 0; i < 110; ++i) {
    const int x = n.below(kW), y = n.below(height * 3 / 4);
    const int kind = n.below(10);
    if (kind < 6) {
      c.set(x, y, grey(6 + n.below(6)));
    } else if (kind < 9) {
      c.set(x, y, grey(14));
      c.set(x + 1, y, grey(8));
    } else {
      // A twinkle: a small cross.
      c.set(x, y, grey(15));
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        c.set(x + dx, y + dy, ramp(Hue::Sky, 10));
      }
    }
  }
}

// Rolling hills across the bottom, in layers that darken towards the front.
void hills(Canvas& c, int baseY, std::uint8_t back, std::uint8_t front) {
  for (int x = 0; x < kW; ++x) {
    const int top1 =
        baseY + static_cast<int>(8 * std::sin(x * 0.021) + 5 * std::sin(x * 0.057 + 1));
    const int top2 =
        baseY + 14 + static_cast<int>(6 * std::sin(x * 0.03 + 2) + 3 * std::sin(x * 0.11));
    for (int y = top1; y < kH; ++y) c.set(x, y, back);
    for (int y = top2; y < kH; ++y) c.set(x, y, front);
  }
}

// A dark panel whose edge is dithered into what lies behind it.
void panel(Canvas& c, int x, int y, int w, int h, std::uint8_t fill, std::uint8_t edge) {
  c.rect(x, y, w, h, fill);
  c.frame(x, y, w, h, edge);
  c.set(x, y, c.at(x - 1, y));
  c.set(x + w - 1, y, c.at(x + w, y));
  c.set(x, y + h - 1, c.at(x - 1, y + h - 1));
  c.set(x + w - 1, y + h - 1, c.at(x + w, y + h - 1));
}

// The big name, gold on a dark outline with a deep shadow.
void logotype(Canvas& c, int cy, int scale) {
  drawTextCentred(c, kW / 2, cy, "VELMORINE",
                  {.color = ramp(Hue::Gold, 12),
                   .shadow = ramp(Hue::Indigo, 1),
                   .outline = kBlack,
                   .scale = scale,
                   .lowerColor = ramp(Hue::Orange, 8),
                   .bold = true});
}

const TextStyle kBright{.color = grey(15), .shadow = kBlack};
const TextStyle kSoft{.color = ramp(Hue::Sky, 11), .shadow = kBlack};
const TextStyle kDim{.color = grey(9), .shadow = kBlack};
const TextStyle kGoldText{.color = ramp(Hue::Gold, 11), .shadow = kBlack};

// A button name shown as a small round key cap, so the letters read as buttons.
void keyCap(Canvas& c, int cx, int cy, const std::string& letter, Hue hue) {
  c.ellipse(cx, cy, 6, 6, kBlack);
  c.ellipse(cx, cy, 5, 5, ramp(hue, 7));
  c.ellipse(cx - 1, cy - 1, 3, 3, ramp(hue, 9));
  drawTextCentred(c, cx + 1, cy - 3, letter, {.color = grey(15)});
}

// A stick pushed to the right: the call button.
void stickRight(Canvas& c, int cx, int cy) {
  c.ellipse(cx, cy, 6, 6, kBlack);
  c.ellipse(cx, cy, 5, 5, grey(6));
  drawText(c, cx - 3, cy - 3, ">", {.color = grey(15)});
}

// "> CALL   B Y X ANSWER" with key caps: the one line that explains the game.
void controlsLine(Canvas& c, int cx, int cy) {
  const int width = 14 + textWidth("CALL") + 16 + 3 * 14 + textWidth("ANSWER");
  int x = cx - width / 2;
  stickRight(c, x + 6, cy);
  x += 14;
  drawText(c, x, cy - 3, "CALL", kBright);
  x += textWidth("CALL") + 16;
  keyCap(c, x + 6, cy, "B", Hue::Red);
  keyCap(c, x + 20, cy, "Y", Hue::Green);
  keyCap(c, x + 34, cy, "X", Hue::Sky);
  x += 3 * 14 + 2;
  drawText(c, x, cy - 3, "ANSWER", kBright);
}

// Pastes a 64x64 cell scaled down by half (every other pixel), for small symbol icons.
void pasteHalf(Canvas& c, const Canvas& cell, int dx, int dy) {
  for (int y = 0; y < cell.height() / 2; ++y) {
    for (int x = 0; x < cell.width() / 2; ++x) {
      const std::uint8_t p = cell.at(x * 2, y * 2);
      if (p != kKey) c.set(dx + x, dy + y, p);
    }
  }
}

}  // namespace

Canvas logoScreen() {
  Canvas c(kW, kH, kBlack);
  c.gradientV(0, 0, kW, kH, {night(0), night(1), night(0)});
  // Three cards fanned out behind the name.
  const int centres[3] = {104, 160, 216};
  for (int s = 0; s < 3; ++s) {
    const int cx = centres[s], cy = 78 - (s == 1 ? 8 : 0);
    panel(c, cx - 28, cy - 36, 56, 72, grey(14), grey(10));
    c.frame(cx - 25, cy - 33, 50, 66, ramp(Hue::Gold, 8));
    pasteHalf(c, symbolCell(s), cx - 16, cy - 16);
  }
  logotype(c, 134, 3);
  c.rect(96, 162, 128, 1, ramp(Hue::Gold, 6));
  drawTextCentred(c, kW / 2, 170, "A LITTLE REACTION GAME", kSoft);
  drawTextCentred(c, kW / 2, 222, "X OR B: SKIP", kDim);
  return c;
}

Canvas titleScreen() {
  Canvas c(kW, kH, kBlack);
  nightSky(c, kH, 0x7e1a11u);
  // A thin crescent moon in the corner, well apart from the round symbols.
  Canvas moon(kW, kH);
  moon.ellipse(26, 24, 13, 13, 1);
  moon.ellipse(32, 19, 12, 12, kKey);
  shadeMask(c, moon, 0, 0, Hue::Gold, 8, 13, {16, 30}, 20);
  hills(c, 150, night(2), night(1));
  logotype(c, 22, 4);
  drawTextCentred(c, kW / 2, 60, "CALL A CARD - THROW ITS MATCH", kSoft);
  // The three symbols with the buttons that answer them.
  const int xs[3] = {64, 128, 192};
  for (int s = 0; s < 3; ++s) c.paste(symbolCell(s), xs[s], 78);
  // The menu: each choice centred over the place where the bar is drawn beneath it.
  panel(c, 8, 166, kW - 16, 32, night(0), ramp(Hue::Gold, 5));
  const char* choices[3] = {"NEW GAME", "STAGE SELECT", "QUIT"};
  for (int i = 0; i < 3; ++i) {
    drawTextCentred(c, kTitleBarX[i] + kTitleBarW / 2, 176, choices[i], kGoldText);
    // A faint groove where the bar can stand.
    c.rect(kTitleBarX[i], kTitleBarY, kTitleBarW, 4, night(2));
  }
  drawTextCentred(c, kW / 2, 206, "< > CHOOSE      B: DECIDE", kDim);
  controlsLine(c, kW / 2, 226);
  return c;
}

Canvas stageSelectScreen() {
  Canvas c(kW, kH, kBlack);
  nightSky(c, kH, 0x5e1ec7u);
  hills(c, 196, night(2), night(1));
  drawTextCentred(c, kW / 2, 14, "STAGE SELECT",
                  {.color = ramp(Hue::Gold, 12),
                   .shadow = ramp(Hue::Indigo, 1),
                   .outline = kBlack,
                   .scale = 2,
                   .lowerColor = ramp(Hue::Orange, 8)});
  // Ten stage tiles: the first is open, the others wait behind locks.
  for (int i = 0; i < 10; ++i) {
    const int x = 28 + (i % 5) * 54, y = 42 + (i / 5) * 62;
    if (i == 0) {
      panel(c, x, y, 48, 56, ramp(Hue::Indigo, 6), ramp(Hue::Gold, 11));
      drawTextCentred(c, x + 24, y + 5, "1", {.color = grey(15), .shadow = kBlack, .scale = 2});
      pasteHalf(c, symbolCell(0), x + 8, y + 21);
    } else {
      panel(c, x, y, 48, 56, night(1), night(4));
      drawTextCentred(c, x + 25, y + 6, std::to_string(i + 1), kDim);
      // A padlock.
      c.ring(x + 24, y + 30, 5, 5, 2, grey(7));
      c.rect(x + 17, y + 30, 15, 11, grey(8));
      c.rect(x + 17, y + 30, 15, 1, grey(11));
      c.rect(x + 23, y + 34, 3, 4, night(0));
    }
  }
  drawTextCentred(c, kW / 2, 174, "STAGE 1 IS OPEN. MORE TO COME!", kSoft);
  panel(c, 60, 204, 200, 22, night(0), ramp(Hue::Gold, 6));
  drawTextCentred(c, kW / 2, 212, "B OR Y: BACK TO THE TITLE", kBright);
  return c;
}

Canvas frameOverlay() {
  // Transparent over the play field; a border around it and a bottom panel holding the
  // controls line and the time track.
  Canvas c(kW, kH);
  // The panel comes up to the character's feet (drawn from row 0, kCharacterH rows tall): the
  // room it gains lets the controls line sit wholly above the marker's track, so the marker
  // never runs over the answer buttons' key caps.
  const int panelY = kCharacterH;
  const std::uint8_t edge = ramp(Hue::Gold, 7);
  c.rect(0, 0, kW, 3, night(1));
  c.rect(0, 0, 3, kH, night(1));
  c.rect(kW - 3, 0, 3, kH, night(1));
  c.rect(3, 3, kW - 6, 1, edge);
  c.rect(3, 3, 1, panelY - 3, edge);
  c.rect(kW - 4, 3, 1, panelY - 3, edge);
  // Corner studs.
  for (const auto& [x, y] : {std::pair{3, 3}, {kW - 4, 3}}) {
    c.ellipse(x + 0.5, y + 0.5, 3, 3, ramp(Hue::Gold, 10));
  }
  // Corner brackets around the spot where the called card comes to rest.
  const std::uint8_t bracket = ramp(Hue::Gold, 10);
  const int l = kCardX - 4, t = kCardY - 4, r = kCardX + kCell + 3, b = kCardY + kCell + 3;
  for (const auto& [cx, cy, sx, sy] :
       {std::tuple{l, t, 1, 1}, {r, t, -1, 1}, {l, b, 1, -1}, {r, b, -1, -1}}) {
    c.rect(sx > 0 ? cx : cx - 7, cy, 8, 1, bracket);
    c.rect(cx, sy > 0 ? cy : cy - 7, 1, 8, bracket);
  }
  // The bottom panel.
  c.gradientV(0, panelY, kW, kH - panelY, {night(3), night(1), night(0)});
  c.rect(0, panelY, kW, 1, edge);
  c.rect(0, panelY + 1, kW, 1, ramp(Hue::Gold, 11));
  // A key cap reaches 6 rows above its centre and 5 below: two rows clear of the track.
  const int controlsY = kTrackY - 8;
  controlsLine(c, 106, controlsY);
  drawText(c, 232, controlsY - 3, "TIME", kDim);
  drawText(c, 258, controlsY - 3, ">", {.color = grey(9)});
  // The marker runs with its left edge from kTrackFrom to kTrackTo: a groove under it.
  const int grooveL = kTrackFrom + 4, grooveR = kTrackTo + kMarker - 4, grooveY = kTrackY + 12;
  c.rect(grooveL, grooveY, grooveR - grooveL, 8, kBlack);
  c.rect(grooveL + 1, grooveY + 1, grooveR - grooveL - 2, 6, night(2));
  c.rect(grooveL + 1, grooveY + 6, grooveR - grooveL - 2, 1, night(4));
  // Ticks every 32 pixels of travel; the last stretch glows red as time runs out.
  for (int x = kTrackFrom + kMarker / 2; x <= kTrackTo + kMarker / 2; x += 32) {
    const bool late = x >= kTrackTo + kMarker / 2 - 64;
    c.rect(x, grooveY + 2, 1, 4, late ? ramp(Hue::Red, 9) : ramp(Hue::Gold, 9));
  }
  for (int x = kTrackTo - 48; x < grooveR - 1; ++x) {
    if (ditherOn(x, 0, static_cast<double>(x - (kTrackTo - 48)) / 80)) {
      c.set(x, grooveY + 3, ramp(Hue::Red, 6));
      c.set(x, grooveY + 4, ramp(Hue::Red, 6));
    }
  }
  // A finishing flag at the end of the track.
  c.rect(kTrackTo + kMarker - 1, kTrackY + 4, 1, 24, grey(12));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      c.set(kTrackTo + kMarker + x, kTrackY + 4 + y, ((x / 2 + y / 2) & 1) ? grey(15) : kBlack);
    }
  }
  return c;
}

Canvas resultScreen() {
  Canvas c(kW, kH, kBlack);
  c.gradientV(0, 0, kW, kH, {night(0), ramp(Hue::Indigo, 2), ramp(Hue::Plum, 3), night(1)});
  Noise n(0x00c1ea5u);
  for (int i = 0; i < 60; ++i) {
    const int x = n.below(kW), y = n.below(kH);
    c.set(x, y, n.below(3) == 0 ? ramp(Hue::Gold, 11) : grey(8 + n.below(6)));
  }
  drawTextCentred(c, kW / 2, 16, "TIME UP!",
                  {.color = ramp(Hue::Gold, 12),
                   .shadow = ramp(Hue::Indigo, 1),
                   .outline = kBlack,
                   .scale = 4,
                   .lowerColor = ramp(Hue::Orange, 8)});
  // The score: a label and a sunken box for the eight digits drawn by the game.
  const int boxX = kScoreX - 6, boxY = kScoreY - 6;
  const int boxW = kScoreDigits * kGlyphW + 12, boxH = kGlyphH + 12;
  panel(c, 40, boxY - 6, kW - 80, boxH + 12, night(0), ramp(Hue::Gold, 7));
  drawText(c, 56, kScoreY - 4, "SCORE",
           {.color = grey(15), .shadow = kBlack, .scale = 2, .lowerColor = grey(11)});
  c.rect(boxX, boxY, boxW, boxH, kBlack);
  c.frame(boxX - 1, boxY - 1, boxW + 2, boxH + 2, night(4));
  drawTextCentred(c, kW / 2, 106, "ONE POINT FOR EVERY MATCH", kSoft);
  // The three symbols and their buttons, as a reminder for the next game.
  const int xs[3] = {64, 128, 192};
  for (int s = 0; s < 3; ++s) c.paste(symbolCell(s), xs[s], 124);
  panel(c, 70, 204, 180, 22, night(0), ramp(Hue::Gold, 6));
  drawTextCentred(c, kW / 2, 212, "B: BACK TO THE TITLE", kBright);
  return c;
}
