// Placeholder until the stage lands.
#include "stage/display/sprites.h"

FlyingSymbol FlyingSymbols[kFlyingSymbols];
Decoration Decorations[kDecorations];

void clearSpritePools() {}
void spawnFlyingSymbol(int, int, int) {}
void updateFlyingSymbols() {}
void addDecoration(int, int, int) {}
void placeDecorations() {}
void updateDecorations() {}
int flyingSymbolsInUse() { return 0; }
