// Integer trigonometry: 16.16 sine and cosine of whole degrees, and 16-bit headings.
#pragma once

#include <stdint.h>

const int kSineEntries = 1024;    // one quarter of a 4096-step turn
const int kArctanEntries = 1025;  // tangents 0/1024 ... 1024/1024

extern const uint16_t SineTable[kSineEntries];
extern const int16_t ArctanTable[kArctanEntries];

int32_t sinDeg(int deg);
int32_t cosDeg(int deg);
int32_t sinAngle16(uint32_t a);
int32_t cosAngle16(uint32_t a);
int32_t arctanRatio(int32_t x, int32_t y);
int16_t headingOf(int32_t x, int32_t y);
int16_t screenHeading(int32_t x, int32_t y);
