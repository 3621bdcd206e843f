// Integer trigonometry: 16.16 sine and cosine of whole degrees, and 16-bit headings.
#pragma once

#include <cstdint>

constexpr int kSineEntries = 1024;    // one quarter of a 4096-step turn
constexpr int kArctanEntries = 1025;  // tangents 0/1024 ... 1024/1024

extern const std::uint16_t SineTable[kSineEntries];
extern const std::int16_t ArctanTable[kArctanEntries];

std::int32_t sinDeg(int deg);
std::int32_t cosDeg(int deg);
std::int32_t sinAngle16(std::uint32_t a);
std::int32_t cosAngle16(std::uint32_t a);
std::int32_t arctanRatio(std::int32_t x, std::int32_t y);
std::int16_t headingOf(std::int32_t x, std::int32_t y);
std::int16_t screenHeading(std::int32_t x, std::int32_t y);
