// Fuzzes the picture loader: any bytes as a BMP file are loaded keyed and unkeyed, and the
// result (or the empty slot) is drawn whole, in parts across the screen's edges, as digits and
// as the screen's palette. A picture whose header claims more colours than its depth allows
// must never load: older SDL copies that many into a palette of 2^depth, whatever this SDL does.
#include <cstdlib>

#include "fuzz_support.h"
#include "shell/video.h"

namespace {

constexpr int kKeyedSlot = 2;
constexpr int kPlainSlot = 3;

std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool claimsTooManyColours(const std::uint8_t* data, std::size_t size) {
  if (size < 50 || data[0] != 'B' || data[1] != 'M' || le32(data + 14) < 40) return false;
  const unsigned depth = data[28] | data[29] << 8;
  return depth <= 8 && le32(data + 46) > (1u << depth);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchGameDir();
  openFuzzScreen();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  writeWholeFile("case.bmp", data, size);
  loadImage("case.bmp", kKeyedSlot, 1);
  loadImage("case.bmp", kPlainSlot, 0);
  if (SurfaceTable[kPlainSlot] != nullptr && claimsTooManyColours(data, size)) std::abort();
  clearScreen();
  blitWhole(kPlainSlot, 0, 0);
  blitWhole(kKeyedSlot, -5, 230);
  blitPart(kKeyedSlot, 310, -4, 1, 2, 40, 30);
  blitPart(kPlainSlot, -160, -120, 0, 0, 640, 480);
  drawNumber(1234567, 7, 10, 10, kKeyedSlot, 0, 0, 10, 8);
  setScreenPalette(kPlainSlot);
  freeSlot(kKeyedSlot);
  freeSlot(kPlainSlot);
  return 0;
}
