// The game's one random sequence: the same numbers as glibc's rand() from its unseeded start,
// reproduced here so every build, on any C library, deals the same symbols.
#pragma once

#include <stdint.h>

// The next number of the sequence, 0 ... 2^31 - 1.
int gameRand();

// How many numbers have been drawn since the program started.
extern uint32_t gameRandDrawn;
