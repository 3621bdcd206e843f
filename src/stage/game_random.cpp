// glibc's rand() from seed 1, written out: the additive feedback generator r[i] = r[i-3] + r[i-31]
// over a table seeded by a Lehmer generator, the first 310 outputs thrown away.
#include "stage/game_random.h"

uint32_t gameRandDrawn = 0;

namespace {

const int kDegree = 31;
const int kSeparation = 3;
const int kDiscarded = 310;

struct Generator {
  uint32_t state[kDegree];
  int front;  // the newer tap, r[i-3]
  int rear;   // the older tap, r[i-31]
  bool ready;
};

Generator generator;

uint32_t step() {
  uint32_t& slot = generator.state[generator.front];
  slot += generator.state[generator.rear];
  const uint32_t out = slot >> 1;
  generator.front = (generator.front + 1) % kDegree;
  generator.rear = (generator.rear + 1) % kDegree;
  return out;
}

void seed(uint32_t s) {
  int32_t word = static_cast<int32_t>(s == 0 ? 1 : s);
  generator.state[0] = static_cast<uint32_t>(word);
  for (int i = 1; i < kDegree; ++i) {
    // 16807 * word mod (2^31 - 1) without overflow (Schrage's method), as glibc does it.
    const int32_t hi = word / 127773;
    const int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    generator.state[i] = static_cast<uint32_t>(word);
  }
  generator.front = kSeparation;
  generator.rear = 0;
  for (int i = 0; i < kDiscarded; ++i) step();
  generator.ready = true;
}

}  // namespace

int gameRand() {
  if (!generator.ready) seed(1);
  ++gameRandDrawn;
  return static_cast<int>(step());
}
