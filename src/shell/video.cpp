// Surface slots and the drawing operations, each a thin layer over one SDL call.
#include "shell/video.h"

#include <stdint.h>

#include "platform/files/files.h"
#include "platform/platform.h"

SDL_Surface* SurfaceTable[kSurfaceSlots];
SDL_Surface* drawTarget = NULL;

namespace {

bool validSlot(int slot) {
  return slot >= 0 && slot < kSurfaceSlots;
}

const int kMaxPictureSide = 8192;
const int kBmpFileHeaderBytes = 14;
const int kBmpCoreHeaderBytes = 12;  // the oldest form: 16-bit sizes, no compression
const int kBmpInfoHeaderBytes = 40;
const int kBmpLargestHeaderBytes = 124;
const uint32_t kBmpUncompressed = 0;
const uint32_t kBmpBitFields = 3;

uint32_t le16(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t le32(const unsigned char* p) {
  return le16(p) | le16(p + 2) << 16;
}

// Whatever SDL made of a file, a surface that cannot be drawn safely counts as missing.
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

// SDL allocates (and clears) the whole surface that a BMP header announces before it reads a
// single pixel, so a 59-byte file can claim gigabytes; and older SDL copies as many palette
// entries as the header counts. The header is checked here, against the file's real size and
// sane limits, before SDL sees the file.
bool bmpHeaderIsSound(const char* path) {
  long fileSize = 0;
  const int file = openFileToRead(path, &fileSize);
  if (file < 0) return false;
  unsigned char h[kBmpFileHeaderBytes + kBmpInfoHeaderBytes];
  const long got = readFromFile(file, h, sizeof h);
  closeFile(file);
  if (got < kBmpFileHeaderBytes + kBmpCoreHeaderBytes || h[0] != 'B' || h[1] != 'M') return false;

  const int64_t dataOffset = le32(h + 10);
  const int64_t headerBytes = le32(h + 14);
  int64_t width = 0;
  int64_t height = 0;
  uint32_t depth = 0;
  uint32_t compression = kBmpUncompressed;
  int64_t coloursUsed = 0;  // 0: as many as the depth allows
  int64_t paletteEntryBytes = 4;
  if (headerBytes == kBmpCoreHeaderBytes) {
    width = le16(h + 18);
    height = le16(h + 20);
    depth = le16(h + 24);
    paletteEntryBytes = 3;
  } else if (headerBytes >= kBmpInfoHeaderBytes && headerBytes <= kBmpLargestHeaderBytes &&
             got >= kBmpFileHeaderBytes + kBmpInfoHeaderBytes) {
    width = static_cast<int32_t>(le32(h + 18));
    height = static_cast<int32_t>(le32(h + 22));  // negative: rows stored top down
    depth = le16(h + 28);
    compression = le32(h + 30);
    coloursUsed = le32(h + 46);
  } else {
    return false;
  }
  if (height < 0) height = -height;
  if (width < 1 || width > kMaxPictureSide || height < 1 || height > kMaxPictureSide) return false;
  // Run-length and embedded formats are refused: their pixel data says nothing about the
  // surface they would fill.
  const bool plain = compression == kBmpUncompressed && (depth == 1 || depth == 4 || depth == 8 ||
                                                         depth == 16 || depth == 24 || depth == 32);
  const bool masked = compression == kBmpBitFields && (depth == 16 || depth == 32);
  if (!plain && !masked) return false;
  // A palette picture's colour count is copied into a palette of 2^depth entries: older SDL
  // trusts the count, so a larger one would write past that palette. The palette itself lies
  // between the header and the pixels.
  int64_t paletteBytes = 0;
  if (depth <= 8) {
    const int64_t most = static_cast<int64_t>(1) << depth;
    if (coloursUsed > most) return false;
    paletteBytes = (coloursUsed != 0 ? coloursUsed : most) * paletteEntryBytes;
  }
  // Every row, padded to 4 bytes, must be in the file.
  const int64_t rowBytes = (width * depth + 31) / 32 * 4;
  return dataOffset >= kBmpFileHeaderBytes + headerBytes + paletteBytes &&
         dataOffset + rowBytes * height <= fileSize;
}

SDL_Surface* loadPicture(const char* path) {
  const char* file = dataPath(path);
  if (!bmpHeaderIsSound(file)) return NULL;
  SDL_Surface* s = SDL_LoadBMP_RW(SDL_RWFromFile(file, "rb"), 1);
  if (s == NULL) return NULL;
  if (!surfaceIsSound(s)) {
    SDL_FreeSurface(s);
    return NULL;
  }
  return s;
}

int loadImage(const char* path, int slot, int keyed) {
  if (!validSlot(slot)) return -1;
  freeSlot(slot);
  SDL_Surface* s = loadPicture(path);
  if (s == NULL) return -1;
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

void showScreen() {
  if (drawTarget == NULL) return;
  if (platform.showScreen != NULL) {
    platform.showScreen(drawTarget);
  } else {
    SDL_Flip(drawTarget);
  }
}

void presentScreen() {
  showScreen();
  if (platform.framePresented != NULL) platform.framePresented();
}
