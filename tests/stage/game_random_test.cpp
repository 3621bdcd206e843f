// The game's random sequence against the C library's own rand() on this machine.
#include "stage/game_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

TEST(GameRandom, MatchesTheLibraryRandOverMillionsOfValues) {
  // This process never seeds the library, so rand() runs from seed 1 like the game's sequence.
  constexpr int kValues = 5'000'000;
  for (int i = 0; i < kValues; ++i) {
    const int expected = std::rand();
    ASSERT_EQ(gameRand(), expected) << "value " << i;
  }
  EXPECT_EQ(gameRandDrawn, static_cast<std::uint32_t>(kValues));
}

namespace {

// The library's sequence from seed 1, `skip` values on.
std::vector<int> libraryValues(std::uint64_t skip, int count) {
  std::srand(1);
  for (std::uint64_t i = 0; i < skip; ++i) std::rand();
  std::vector<int> values(static_cast<std::size_t>(count));
  for (int& v : values) v = std::rand();
  return values;
}

std::vector<int> gameValues(int count) {
  std::vector<int> values(static_cast<std::size_t>(count));
  for (int& v : values) v = gameRand();
  return values;
}

}  // namespace

TEST(GameRandom, SetPositionContinuesAsIfThatManyHadBeenDrawn) {
  // Around the table's length (31) and the values thrown away at seeding (310), and further on.
  for (std::uint64_t position : {0u, 1u, 2u, 30u, 31u, 32u, 309u, 310u, 311u, 1000u, 123457u}) {
    gameRand();  // wherever the sequence stood before does not matter
    setGameRandPosition(position);
    EXPECT_EQ(gameRandDrawn, position);
    EXPECT_EQ(gameValues(70), libraryValues(position, 70)) << "position " << position;
    EXPECT_EQ(gameRandDrawn, position + 70);
  }
}

TEST(GameRandom, FarPositionsAgreeWithEachOther) {
  // Far beyond what stepping could check: a position and one a little later see the same values,
  // and every bit of the position counts (the sequence's period is far longer than 2^32).
  for (std::uint64_t far :
       {std::uint64_t{1} << 40, (std::uint64_t{1} << 32) + 5, ~std::uint64_t{0} - 200}) {
    setGameRandPosition(far);
    const std::vector<int> run = gameValues(100);
    setGameRandPosition(far + 37);
    EXPECT_EQ(gameValues(63), std::vector<int>(run.begin() + 37, run.end())) << far;
    EXPECT_EQ(gameRandDrawn, far + 100);
    setGameRandPosition(far & 0xFFFFFFFFu);
    EXPECT_NE(gameValues(100), run) << far << " is not " << (far & 0xFFFFFFFFu);
  }
}
