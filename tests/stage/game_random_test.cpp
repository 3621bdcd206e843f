// The game's random sequence against the C library's own rand() on this machine.
#include "stage/game_random.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(GameRandom, MatchesTheLibraryRandOverMillionsOfValues) {
  // This process never seeds the library, so rand() runs from seed 1 like the game's sequence.
  constexpr int kValues = 5'000'000;
  for (int i = 0; i < kValues; ++i) {
    const int expected = std::rand();
    ASSERT_EQ(gameRand(), expected) << "value " << i;
  }
  EXPECT_EQ(gameRandDrawn, static_cast<std::uint32_t>(kValues));
}
