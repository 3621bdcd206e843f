// The game's one random sequence: the same numbers as glibc's rand() from its unseeded start,
// reproduced here so every build, on any C library, deals the same symbols.
#pragma once

#include <stdint.h>

// The next number of the sequence, 0 ... 2^31 - 1.
int gameRand();

// How many numbers have been drawn since the program started.
extern uint64_t gameRandDrawn;

// Puts the sequence where it stands after `drawn` numbers from the program's start, as if they
// had been drawn (a replay starts its stage from there). Any count costs the same few steps.
void setGameRandPosition(uint64_t drawn);
