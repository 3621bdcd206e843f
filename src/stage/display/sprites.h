// The two sprite pools of the stage: thrown symbols and the shaking decorations.
#pragma once

#include <cstdint>

constexpr int kFlyingSymbols = 80;
constexpr int kDecorations = 40;

struct FlyingSymbol {
  std::int32_t vx;
  std::int32_t vy;
  std::int32_t inUse;
  std::int32_t x;
  std::int32_t y;
  std::int32_t age;
  std::int32_t frame;
};

struct Decoration {
  std::int32_t inUse;
  std::int32_t x;
  std::int32_t y;
  std::int32_t shakeTimer;
  std::int32_t frame;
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
