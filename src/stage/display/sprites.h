// The two sprite pools of the stage: thrown symbols and the shaking decorations.
#pragma once

#include <stdint.h>

const int kFlyingSymbols = 80;
const int kDecorations = 40;

struct FlyingSymbol {
  int32_t vx;
  int32_t vy;
  int32_t inUse;
  int32_t x;
  int32_t y;
  int32_t age;
  int32_t frame;
};

struct Decoration {
  int32_t inUse;
  int32_t x;
  int32_t y;
  int32_t shakeTimer;
  int32_t frame;
};

extern FlyingSymbol FlyingSymbols[kFlyingSymbols];
extern Decoration Decorations[kDecorations];

void clearSpritePools();
void spawnFlyingSymbol(int x, int y, int kind);
void updateFlyingSymbols();
void addDecoration(int x, int y, int frame);
void placeDecorations();
void updateDecorations();
// Flying symbols in use (for the runner's trace).
int flyingSymbolsInUse();
