// The game's one 256-colour palette: a key colour, true black, a grey ramp and hue ramps.
#pragma once

#include <array>
#include <cstdint>

struct Rgb {
  std::uint8_t r, g, b;
};

using Palette = std::array<Rgb, 256>;

// Index 0 is the transparent key of every keyed picture; index 1 is the only pure black,
// the colour the game clears the screen with.
constexpr std::uint8_t kKey = 0;
constexpr std::uint8_t kBlack = 1;

// Hues of the colour ramps; each ramp runs from near black (shade 0) through the pure hue
// (about shade 8) to near white (shade kShades - 1).
enum class Hue : int {
  Red,
  Orange,
  Gold,
  Lime,
  Green,
  Teal,
  Cyan,
  Sky,
  Blue,
  Indigo,
  Violet,
  Plum,
  Rose,
  Brown,
  Skin,
};
constexpr int kHues = 15;
constexpr int kShades = 15;
constexpr int kGreys = 16;

constexpr int kNights = 13;

// Grey ramp: level 0 is the darkest grey above black, level 15 is white.
std::uint8_t grey(int level);
// A shade of a hue ramp, clamped to the ramp.
std::uint8_t ramp(Hue hue, int shade);

// Night ramp for backgrounds: level 0 is a deep navy, level kNights - 1 a pale slate blue.
std::uint8_t night(int level);

const Palette& gamePalette();
