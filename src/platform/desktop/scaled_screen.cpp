// The window of a classic SDL 1.2, which shows a screen only at its own size: the game draws on
// a 320x240 8-bit surface of its own, and each frame is copied to the window at a whole factor,
// pixel by pixel (crisp, no smoothing), centred between black borders. Full screen is a
// borderless window over the whole desktop with the largest whole factor that fits.
#include <string.h>

#include "platform/desktop/desktop.h"

namespace {

SDL_Surface* window = NULL;
SDL_Surface* gameScreen = NULL;
int desktopWidth = 0;
int desktopHeight = 0;
int windowScale = 1;
bool fillsDesktop = false;

// The window's pixel value of each palette entry, made again whenever the palette changes.
Uint32 pixelOf[256];
SDL_Color paletteSeen[256];
int paletteSeenCount = -1;

void rememberDesktop() {
  if (desktopWidth > 0) return;
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  if (info != NULL && info->current_w > 0 && info->current_h > 0) {
    desktopWidth = info->current_w;
    desktopHeight = info->current_h;
  } else {
    desktopWidth = 320 * 3;
    desktopHeight = 240 * 3;
  }
}

// The largest whole factor whose picture fits w x h, at least 1.
int wholeFactor(int w, int h) {
  const int across = w / kScreenWidthPixels;
  const int down = h / kScreenHeightPixels;
  const int factor = across < down ? across : down;
  return factor > 1 ? factor : 1;
}

SDL_Surface* openWindow(bool full) {
  if (full) {
    // Borderless at the desktop's top left corner; classic SDL reads these at each new size.
    SDL_putenv(const_cast<char*>("SDL_VIDEO_CENTERED="));
    SDL_putenv(const_cast<char*>("SDL_VIDEO_WINDOW_POS=0,0"));
    return SDL_SetVideoMode(desktopWidth, desktopHeight, 0, SDL_SWSURFACE | SDL_NOFRAME);
  }
  SDL_putenv(const_cast<char*>("SDL_VIDEO_WINDOW_POS="));
  SDL_putenv(const_cast<char*>("SDL_VIDEO_CENTERED=1"));
  return SDL_SetVideoMode(kScreenWidthPixels * windowScale, kScreenHeightPixels * windowScale, 0,
                          SDL_SWSURFACE);
}

void blackenWindow() {
  SDL_FillRect(window, NULL, SDL_MapRGB(window->format, 0, 0, 0));
  paletteSeenCount = -1;  // the window's format may be new too
}

void refreshPixelValues(const SDL_Palette* palette) {
  const int count = palette->ncolors < 256 ? palette->ncolors : 256;
  if (count == paletteSeenCount &&
      memcmp(paletteSeen, palette->colors, sizeof(SDL_Color) * count) == 0) {
    return;
  }
  memset(pixelOf, 0, sizeof pixelOf);
  for (int i = 0; i < count; ++i) {
    const SDL_Color& c = palette->colors[i];
    pixelOf[i] = SDL_MapRGB(window->format, c.r, c.g, c.b);
  }
  memcpy(paletteSeen, palette->colors, sizeof(SDL_Color) * count);
  paletteSeenCount = count;
}

void putPixel(Uint8* at, int bytes, Uint32 value) {
  switch (bytes) {
    case 1:
      *at = static_cast<Uint8>(value);
      break;
    case 2:
      *reinterpret_cast<Uint16*>(at) = static_cast<Uint16>(value);
      break;
    case 4:
      *reinterpret_cast<Uint32*>(at) = value;
      break;
    default: {  // three bytes, in the machine's byte order as SDL maps them
      const Uint8* v = reinterpret_cast<const Uint8*>(&value);
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
      at[0] = v[1];
      at[1] = v[2];
      at[2] = v[3];
#else
      at[0] = v[0];
      at[1] = v[1];
      at[2] = v[2];
#endif
      break;
    }
  }
}

// Each game row becomes `factor` window rows: the first is drawn pixel by pixel, the others are
// copies of it.
void copyScaled(const SDL_Surface* from, int factor, int left, int top) {
  const int bytes = window->format->BytesPerPixel;
  const int rowBytes = from->w * factor * bytes;
  for (int y = 0; y < from->h; ++y) {
    const Uint8* in = static_cast<const Uint8*>(from->pixels) + y * from->pitch;
    Uint8* first =
        static_cast<Uint8*>(window->pixels) + (top + y * factor) * window->pitch + left * bytes;
    Uint8* out = first;
    for (int x = 0; x < from->w; ++x) {
      const Uint32 value = pixelOf[in[x]];
      for (int k = 0; k < factor; ++k, out += bytes) putPixel(out, bytes, value);
    }
    for (int k = 1; k < factor; ++k) memcpy(first + k * window->pitch, first, rowBytes);
  }
}

}  // namespace

SDL_Surface* openScaledScreen(int scale, int fullScreen) {
  rememberDesktop();
  windowScale = scale > 0 ? scale : fittingWindowScale(desktopWidth, desktopHeight);
  fillsDesktop = fullScreen != 0;
  window = openWindow(fillsDesktop);
  if (window == NULL) return NULL;
  blackenWindow();
  if (gameScreen == NULL) {
    gameScreen =
        SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenWidthPixels, kScreenHeightPixels, 8, 0, 0, 0, 0);
  }
  return gameScreen;
}

void showScaledScreen(SDL_Surface* screen) {
  if (window == NULL || screen == NULL || screen->format->palette == NULL) return;
  refreshPixelValues(screen->format->palette);
  const int factor = fillsDesktop ? wholeFactor(window->w, window->h) : windowScale;
  const int left = (window->w - screen->w * factor) / 2;
  const int top = (window->h - screen->h * factor) / 2;
  if (left < 0 || top < 0) return;
  if (SDL_MUSTLOCK(window) && SDL_LockSurface(window) != 0) return;
  if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
  copyScaled(screen, factor, left, top);
  if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
  SDL_Flip(window);
}

void toggleScaledFullScreen() {
  if (window == NULL) return;
  SDL_Surface* reopened = openWindow(!fillsDesktop);
  if (reopened == NULL) {
    // The other mode failed: back to the one that worked.
    reopened = openWindow(fillsDesktop);
    if (reopened == NULL) return;
  } else {
    fillsDesktop = !fillsDesktop;
  }
  window = reopened;
  blackenWindow();
}
