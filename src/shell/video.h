// Surface slots, the screen and the drawing operations every scene uses.
#pragma once

#include <SDL.h>

const int kSurfaceSlots = 128;
const int kScreenWidth = 320;
const int kScreenHeight = 240;

extern SDL_Surface* SurfaceTable[kSurfaceSlots];
extern SDL_Surface* drawTarget;

// Whether the BMP file at `file` (a path as it stands, not a name for dataPath) has a header that
// SDL can be given: a known form and depth, sane sides, a palette that fits its depth and lies
// before the pixels, and every pixel row inside the file. loadImage counts any other as missing.
bool bmpHeaderIsSound(const char* file);
// A picture the game names ("image/..."), read from where the platform keeps it, but only when
// it is a regular file whose BMP header is sound; NULL otherwise. The caller owns the surface.
SDL_Surface* loadPicture(const char* path);
int loadImage(const char* path, int slot, int keyed);
void freeSlot(int slot);
void freeAllSlots();
void blitPart(int slot, int dx, int dy, int sx, int sy, int w, int h);
void blitWhole(int slot, int dx, int dy);
void clearScreen();
void setScreenPalette(int slot);
void drawNumber(int value, int digits, int x, int y, int slot, int sx, int sy, int w, int h);
void drawNumberShifted(int value, int digits, int x, int y, int slot, int sx, int sy, int w, int h);

// SDL_Flip of the screen, or the platform's own way of showing it.
void showScreen();
// showScreen, then the platform's look at the finished frame (not a frame of the game's before
// the first scene).
void presentScreen();
