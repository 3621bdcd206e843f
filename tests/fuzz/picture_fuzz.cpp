// Fuzzes the picture loader: any bytes as a BMP file are loaded keyed and unkeyed, and the
// result (or the empty slot) is drawn whole, in parts across the screen's edges, as digits and
// as the screen's palette.
#include "fuzz_support.h"
#include "shell/video.h"

namespace {

constexpr int kKeyedSlot = 2;
constexpr int kPlainSlot = 3;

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
