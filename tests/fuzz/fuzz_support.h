// What the fuzz targets share: a scratch game folder that holds the built game's pictures and
// sounds, SDL on its dummy drivers, and the game's screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Makes a fresh game folder (save/, replay/0/, and image/ and sound/ from the built game) and
// changes into it.
void enterScratchGameDir();

// SDL's video on the dummy driver and the game's screen with its palette.
void openFuzzScreen();

// Replaces `path` with exactly these bytes.
void writeWholeFile(const char* path, const std::uint8_t* data, std::size_t size);
