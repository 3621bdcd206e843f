// The two sprite pools of the stage: symbols thrown by the answers and the decorations that
// stand at the left edge and shake now and then.
#include "stage/display/sprites.h"

#include <cstring>

#include "fixmath/trig.h"
#include "shell/sound.h"
#include "shell/video.h"
#include "stage/game_random.h"
#include "stage/stage_record.h"

FlyingSymbol FlyingSymbols[kFlyingSymbols];
Decoration Decorations[kDecorations];

namespace {

const int kSheetSlot = 1;
const int kCellSize = 64;
const int kFlightSpeed = 12;   // pixels per frame, times a 16.16 sine or cosine
const int kFlightFrames = 10;  // a thrown symbol is drawn on this many frames
const int kShakeFrames = 4;    // a decoration shakes while its timer is this or less

int flightAngle(int kind) {
  if (kind == 1) return 90;   // straight to the right
  if (kind == 2) return 120;  // right and up
  return 60;                  // right and down, also for any unknown kind
}

void drawCell(int x, int y, int frame) {
  blitPart(kSheetSlot, x, y, frame * kCellSize, 0, kCellSize, kCellSize);
}

}  // namespace

void clearSpritePools() {
  std::memset(FlyingSymbols, 0, sizeof FlyingSymbols);
  std::memset(Decorations, 0, sizeof Decorations);
}

void spawnFlyingSymbol(int x, int y, int kind) {
  const int angle = flightAngle(kind);
  for (int i = 0; i < kFlyingSymbols; ++i) {
    FlyingSymbol& s = FlyingSymbols[i];
    if (s.inUse != 0) continue;
    s.vx = kFlightSpeed * sinDeg(angle);
    s.vy = kFlightSpeed * cosDeg(angle);
    s.inUse = 1;
    s.x = x * 65536;
    s.y = y * 65536;
    s.age = 0;
    // The picture is the symbol that was on the card, whatever button threw it.
    s.frame = symbol;
    return;
  }
  // A full pool drops the throw.
}

void updateFlyingSymbols() {
  for (int i = 0; i < kFlyingSymbols; ++i) {
    FlyingSymbol& s = FlyingSymbols[i];
    if (s.inUse != 1) continue;
    drawCell(s.x >> 16, s.y >> 16, s.frame);
    s.x += s.vx;
    s.y += s.vy;
    if (++s.age > kFlightFrames - 1) {
      s.inUse = 0;
      playSe(kSeLanding);
    }
  }
}

void addDecoration(int x, int y, int frame) {
  for (int i = 0; i < kDecorations; ++i) {
    Decoration& d = Decorations[i];
    if (d.inUse != 0) continue;
    d.inUse = 1;
    d.x = x;
    d.y = y;
    d.frame = frame;
    d.shakeTimer = gameRand() % 30 + 30;
    return;
  }
}

void placeDecorations() {
  for (int i = 0; i < kDecorations; ++i) {
    // Separate statements: the three numbers are drawn in this order, x first.
    const int x = gameRand() % 50 - 30;
    const int y = gameRand() % 220 - 60;
    const int frame = (gameRand() % 24) / 10;
    addDecoration(x, y, frame);
  }
}

void updateDecorations() {
  for (int i = 0; i < kDecorations; ++i) {
    Decoration& d = Decorations[i];
    if (d.inUse != 1) continue;
    if (d.shakeTimer > kShakeFrames) {
      drawCell(d.x, d.y, d.frame);
    } else {
      // The timer is never 0 here, so the modulus is never 0; the x offset is drawn first.
      const int dx = gameRand() % (2 * d.shakeTimer);
      const int dy = gameRand() % (2 * d.shakeTimer);
      drawCell(d.x + dx, d.y + dy, d.frame);
    }
    if (--d.shakeTimer == 0) d.shakeTimer = gameRand() % 120 + 60;
  }
}

int flyingSymbolsInUse() {
  int n = 0;
  for (int i = 0; i < kFlyingSymbols; ++i) n += FlyingSymbols[i].inUse != 0 ? 1 : 0;
  return n;
}
