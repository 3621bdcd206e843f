// Sine, cosine and headings from the two constant tables, in integers only.
#include "fixmath/trig.h"

namespace {

const int32_t kOne = 65536;

// Nearest of the 4096 steps of a turn; angles from 65528 up round over to step 0.
uint32_t stepOf(uint32_t a) {
  return (((a & 0xFFFFu) + 8u) >> 4) & 4095u;
}

// Degrees scale to 65535 per turn, not 65536: 90 degrees lands on 16383, which the rounding
// of stepOf carries to the exact quarter.
uint32_t degreesToAngle16(int deg) {
  return static_cast<uint32_t>(deg) * 65535u / 360u;
}

// Index of the tangent small/large in the table. Callers pass multiples of 256; other values
// could push the index past the table's end (or divide by zero), so it is clamped.
int arctanIndex(int64_t small, int64_t large) {
  const int64_t unit = large / 256;
  if (unit == 0) return 1024;
  const int64_t i = (4 * small) / unit;
  return static_cast<int>(i > 1024 ? 1024 : i);
}

}  // namespace

int32_t sinAngle16(uint32_t a) {
  const uint32_t i = stepOf(a);
  switch (i / 1024) {
    case 0:
      return SineTable[i];
    case 1: {
      const uint32_t j = 2048 - i;
      return j == 1024 ? kOne : SineTable[j];
    }
    case 2:
      return -SineTable[i - 2048];
    default: {
      const uint32_t j = 4096 - i;
      return j == 1024 ? -kOne : -SineTable[j];
    }
  }
}

int32_t cosAngle16(uint32_t a) {
  const uint32_t i = stepOf(a);
  switch (i / 1024) {
    case 0:
      return i == 0 ? kOne : SineTable[1024 - i];
    case 1:
      return -SineTable[i - 1024];
    case 2: {
      const uint32_t j = 3072 - i;
      return j == 1024 ? -kOne : -SineTable[j];
    }
    default:
      return SineTable[i - 3072];
  }
}

int32_t sinDeg(int deg) {
  if (deg >= 0 && deg <= 179) return sinAngle16(degreesToAngle16(deg));
  if (deg >= 180 && deg <= 359) return -sinAngle16(degreesToAngle16(deg - 180));
  return 0;
}

int32_t cosDeg(int deg) {
  if (deg >= 0 && deg <= 179) return cosAngle16(degreesToAngle16(deg));
  if (deg >= 180 && deg <= 359) return -cosAngle16(degreesToAngle16(deg - 180));
  return 0;
}

int32_t arctanRatio(int32_t x, int32_t y) {
  if (x >= -255 && x <= 255) return 0;
  if (y == 0) return 16384;
  const int64_t ax = x < 0 ? -static_cast<int64_t>(x) : x;
  const int64_t ay = y < 0 ? -static_cast<int64_t>(y) : y;
  if (ax <= ay) return ArctanTable[arctanIndex(ax, ay)];
  return 16384 - ArctanTable[arctanIndex(ay, ax)];
}

int16_t headingOf(int32_t x, int32_t y) {
  const int32_t r = arctanRatio(x, y);
  int32_t h;
  if (x >= 0) {
    h = y < 0 ? r : 32768 - r;
  } else {
    h = y < 0 ? -r : r - 32768;
  }
  return static_cast<int16_t>(h);
}

int16_t screenHeading(int32_t x, int32_t y) {
  return headingOf(static_cast<int32_t>(static_cast<uint32_t>(x) << 8),
                   static_cast<int32_t>(static_cast<uint32_t>(-y) << 8));
}
