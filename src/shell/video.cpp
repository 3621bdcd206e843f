// Surface slots and the drawing operations, each a thin layer over one SDL call.
#include "shell/video.h"

#include <stdint.h>

#include "shell/platform.h"

SDL_Surface* SurfaceTable[kSurfaceSlots];
SDL_Surface* drawTarget = NULL;

namespace {

bool validSlot(int slot) {
  return slot >= 0 && slot < kSurfaceSlots;
}

// A BMP whose header lies (absurd sizes or depth) can come back from SDL as a surface that
// cannot be drawn safely; such a picture counts as missing.
bool surfaceIsSound(const SDL_Surface* s) {
  if (s->w <= 0 || s->h <= 0 || s->w > 8192 || s->h > 8192 || s->pixels == NULL) return false;
  const SDL_PixelFormat* f = s->format;
  if (f == NULL) return false;
  const int bpp = f->BitsPerPixel;
  if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (f->BytesPerPixel * 8 != bpp) return false;
  if (s->pitch < s->w * f->BytesPerPixel) return false;
  if (bpp == 8 && (f->palette == NULL || f->palette->ncolors <= 0)) return false;
  return true;
}

// SDL 1.2 encodes a keyed picture's runs at its first blit to a destination (and again if it is
// blitted elsewhere), which would make the frame that first draws it several times as long as
// any other: on the handheld the first game and result frames took most of a frame's budget.
// One pixel drawn to the screen now does it while the scene loads, where a long frame does no
// harm. Pictures are loaded only as a scene starts and every frame clears the screen before it
// draws, so the pixel is never shown.
void primeRuns(SDL_Surface* picture) {
  SDL_Rect src = {0, 0, 1, 1};
  SDL_Rect dst = {0, 0, 1, 1};
  SDL_BlitSurface(picture, &src, drawTarget, &dst);
}

}  // namespace

int loadImage(const char* path, int slot, int keyed) {
  if (!validSlot(slot)) return -1;
  freeSlot(slot);
  SDL_Surface* s = SDL_LoadBMP_RW(SDL_RWFromFile(dataPath(path), "rb"), 1);
  if (s == NULL) return -1;
  if (!surfaceIsSound(s)) {
    SDL_FreeSurface(s);
    return -1;
  }
  SurfaceTable[slot] = s;
  if (!keyed) return 0;
  if (platform.keyPicture != NULL) {
    platform.keyPicture(s, path);
    return 0;
  }
  const SDL_Palette* pal = s->format->palette;
  if (s->format->BitsPerPixel <= 8 && pal != NULL && drawTarget != NULL) {
    const SDL_Color& c = pal->colors[0];
    const Uint32 key = SDL_MapRGBA(drawTarget->format, c.r, c.g, c.b, 0);
    // Run-length keys: the same pixels, at about a third of the handheld's per-frame blit cost.
    SDL_SetColorKey(s, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
    primeRuns(s);
  }
  return 0;
}

void freeSlot(int slot) {
  if (!validSlot(slot) || SurfaceTable[slot] == NULL) return;
  SDL_FreeSurface(SurfaceTable[slot]);
  SurfaceTable[slot] = NULL;
}

void freeAllSlots() {
  for (int s = 0; s < kSurfaceSlots; ++s) freeSlot(s);
}

void blitPart(int slot, int dx, int dy, int sx, int sy, int w, int h) {
  if (!validSlot(slot) || SurfaceTable[slot] == NULL || drawTarget == NULL) return;
  SDL_Rect src = {static_cast<Sint16>(sx), static_cast<Sint16>(sy), static_cast<Uint16>(w),
                  static_cast<Uint16>(h)};
  SDL_Rect dst = {static_cast<Sint16>(dx), static_cast<Sint16>(dy), static_cast<Uint16>(w),
                  static_cast<Uint16>(h)};
  SDL_BlitSurface(SurfaceTable[slot], &src, drawTarget, &dst);
}

void blitWhole(int slot, int dx, int dy) {
  if (!validSlot(slot) || SurfaceTable[slot] == NULL || drawTarget == NULL) return;
  SDL_Rect dst = {static_cast<Sint16>(dx), static_cast<Sint16>(dy), 0, 0};
  SDL_BlitSurface(SurfaceTable[slot], NULL, drawTarget, &dst);
}

void clearScreen() {
  if (drawTarget == NULL) return;
  SDL_Rect all = {0, 0, kScreenWidth, kScreenHeight};
  SDL_FillRect(drawTarget, &all, SDL_MapRGBA(drawTarget->format, 0, 0, 0, 255));
}

void setScreenPalette(int slot) {
  if (!validSlot(slot) || SurfaceTable[slot] == NULL || drawTarget == NULL) return;
  const SDL_Surface* s = SurfaceTable[slot];
  const SDL_Palette* pal = s->format->palette;
  if (s->format->BitsPerPixel > 8 || pal == NULL) return;
  // A picture with a short palette gives only the colours it has.
  const int count = pal->ncolors < 256 ? pal->ncolors : 256;
  SDL_SetPalette(drawTarget, SDL_LOGPAL | SDL_PHYSPAL, pal->colors, 0, count);
}

void drawNumber(int value, int digits, int x, int y, int slot, int sx, int sy, int w, int h) {
  if (digits < 1) return;
  // Unsigned so that the magnitude of INT_MIN stays defined.
  const uint64_t n = value < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(value))
                               : static_cast<uint64_t>(value);
  for (int j = 0; j < digits; ++j) {
    const int power = digits - 1 - j;
    uint64_t divisor = 1;
    for (int p = 0; p < power && divisor <= n; ++p) divisor *= 10;
    // Digits above the number's own are zeros; only the lowest ones fit in the row, which is
    // what taking the first digit drawn modulo 10 amounts to.
    const uint64_t d = divisor > n && power > 0 ? 0 : (n / divisor) % 10;
    blitPart(slot, x + j * w, y, sx + static_cast<int>(d) * w, sy, w, h);
  }
}

void drawNumberShifted(int value, int digits, int x, int y, int slot, int sx, int sy, int w,
                       int h) {
  if (digits < 1) return;
  drawNumber(value, digits, x + (digits - 2) * w, y, slot, sx, sy, w, h);
}

void presentScreen() {
  if (drawTarget != NULL) SDL_Flip(drawTarget);
  if (platform.framePresented != NULL) platform.framePresented();
}
