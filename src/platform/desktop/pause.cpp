// The pause as a player sees it: the frozen frame dimmed, and a panel over it saying how to go
// on and how to quit. The frame underneath is kept and put back as it was.
#include <SDL.h>
#include <string.h>

#include "platform/desktop/desktop.h"

namespace {

const int kMaxPixels = 320 * 240;
const int kPanelW = 200;
const int kPanelH = 70;
const int kGlyphW = 5;
const int kGlyphH = 7;
// How much light of the frame is left under the panel, in 256ths.
const int kDimLight = 96;

Uint8 frozenFrame[kMaxPixels];
bool frameKept = false;

struct Glyph {
  char c;
  Uint8 rows[kGlyphH];  // five bits a row, the leftmost pixel in bit 4
};

// Only the letters the panel says.
const Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'C', {0x0F, 0x10, 0x10, 0x10, 0x10, 0x10, 0x0F}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {':', {0x00, 0x04, 0x04, 0x00, 0x04, 0x04, 0x00}},
};
const int kGlyphCount = sizeof kGlyphs / sizeof kGlyphs[0];

int lightOf(const SDL_Color& c) {
  return 2 * c.r + 5 * c.g + c.b;
}

// The palette entry nearest to a colour.
Uint8 nearest(const SDL_Palette* palette, int r, int g, int b) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < palette->ncolors; ++i) {
    const SDL_Color& c = palette->colors[i];
    const long dr = c.r - r, dg = c.g - g, db = c.b - b;
    const long d = 2 * dr * dr + 4 * dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<Uint8>(best);
}

Uint8* pixelRow(SDL_Surface* screen, int y) {
  return static_cast<Uint8*>(screen->pixels) + y * screen->pitch;
}

void fill(SDL_Surface* screen, int x, int y, int w, int h, Uint8 colour) {
  for (int row = y; row < y + h && row < screen->h; ++row) {
    if (row < 0) continue;
    Uint8* p = pixelRow(screen, row);
    for (int col = x; col < x + w && col < screen->w; ++col) {
      if (col >= 0) p[col] = colour;
    }
  }
}

int textWidth(const char* text, int scale) {
  return static_cast<int>(strlen(text)) * (kGlyphW + 1) * scale - scale;
}

void drawText(SDL_Surface* screen, int centreX, int y, const char* text, int scale, Uint8 ink) {
  int x = centreX - textWidth(text, scale) / 2;
  for (const char* c = text; *c != '\0'; ++c, x += (kGlyphW + 1) * scale) {
    for (int g = 0; g < kGlyphCount; ++g) {
      if (kGlyphs[g].c != *c) continue;
      for (int row = 0; row < kGlyphH; ++row) {
        for (int col = 0; col < kGlyphW; ++col) {
          if ((kGlyphs[g].rows[row] >> (kGlyphW - 1 - col)) & 1) {
            fill(screen, x + col * scale, y + row * scale, scale, scale, ink);
          }
        }
      }
    }
  }
}

bool drawable(SDL_Surface* screen) {
  return screen != NULL && screen->format->BitsPerPixel == 8 && screen->format->palette != NULL &&
         screen->w * screen->h <= kMaxPixels;
}

}  // namespace

void showPausePanel(SDL_Surface* screen) {
  if (!drawable(screen) || SDL_LockSurface(screen) != 0) return;
  const SDL_Palette* palette = screen->format->palette;
  if (!frameKept) {
    for (int y = 0; y < screen->h; ++y) {
      memcpy(frozenFrame + y * screen->w, pixelRow(screen, y), static_cast<size_t>(screen->w));
    }
    frameKept = true;
  }
  // Every colour of the frame as the nearest entry to its dimmed self.
  Uint8 dimmed[256];
  int darkest = 0, brightest = 0;
  for (int i = 0; i < palette->ncolors && i < 256; ++i) {
    const SDL_Color& c = palette->colors[i];
    dimmed[i] =
        nearest(palette, c.r * kDimLight / 256, c.g * kDimLight / 256, c.b * kDimLight / 256);
    if (lightOf(c) < lightOf(palette->colors[darkest])) darkest = i;
    if (lightOf(c) > lightOf(palette->colors[brightest])) brightest = i;
  }
  for (int y = 0; y < screen->h; ++y) {
    const Uint8* from = frozenFrame + y * screen->w;
    Uint8* to = pixelRow(screen, y);
    for (int x = 0; x < screen->w; ++x) to[x] = dimmed[from[x]];
  }
  const Uint8 ink = static_cast<Uint8>(brightest), paper = static_cast<Uint8>(darkest);
  const int x = (screen->w - kPanelW) / 2, y = (screen->h - kPanelH) / 2;
  fill(screen, x, y, kPanelW, kPanelH, ink);
  fill(screen, x + 2, y + 2, kPanelW - 4, kPanelH - 4, paper);
  drawText(screen, screen->w / 2, y + 9, "PAUSED", 2, ink);
  drawText(screen, screen->w / 2, y + 32, "ANY OTHER KEY: PLAY ON", 1, ink);
  drawText(screen, screen->w / 2, y + 44, "ESC OR Q: QUIT", 1, ink);
  drawText(screen, screen->w / 2, y + 56, "M: SOUND ON OR OFF", 1, ink);
  SDL_UnlockSurface(screen);
  showDesktopScreen(screen);
}

void hidePausePanel(SDL_Surface* screen) {
  if (!frameKept) return;
  frameKept = false;
  if (!drawable(screen) || SDL_LockSurface(screen) != 0) return;
  for (int y = 0; y < screen->h; ++y) {
    memcpy(pixelRow(screen, y), frozenFrame + y * screen->w, static_cast<size_t>(screen->w));
  }
  SDL_UnlockSurface(screen);
}
