// glibc's rand() from seed 1, written out: the additive feedback generator r[i] = r[i-3] + r[i-31]
// over a table seeded by a Lehmer generator, the first 310 outputs thrown away.
#include "stage/game_random.h"

uint64_t gameRandDrawn = 0;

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

// Jumping ahead: the sequence is linear, s[i] = s[i-3] + s[i-31] (mod 2^32), so
// s[m+n] = sum c[k] s[m+k] over k < 31, where sum c[k] x^k is x^n modulo x^31 - x^28 - 1.
// x^n comes from squaring, 64 rounds at most, instead of n steps.
typedef uint32_t Poly[kDegree];

void mulMod(const Poly a, const Poly b, Poly out) {
  uint32_t product[2 * kDegree - 1] = {0};
  for (int i = 0; i < kDegree; ++i) {
    if (a[i] == 0) continue;
    for (int j = 0; j < kDegree; ++j) product[i + j] += a[i] * b[j];
  }
  // x^m = x^(m-3) + x^(m-31), from the top down so each folded term is folded again if need be.
  for (int m = 2 * kDegree - 2; m >= kDegree; --m) {
    product[m - kSeparation] += product[m];
    product[m - kDegree] += product[m];
  }
  for (int k = 0; k < kDegree; ++k) out[k] = product[k];
}

void jump(uint64_t n) {
  Poly result = {1};
  Poly power = {0, 1};
  Poly scratch;
  for (; n != 0; n >>= 1) {
    if ((n & 1) != 0) {
      mulMod(result, power, scratch);
      for (int k = 0; k < kDegree; ++k) result[k] = scratch[k];
    }
    if (n > 1) {
      mulMod(power, power, scratch);
      for (int k = 0; k < kDegree; ++k) power[k] = scratch[k];
    }
  }
  // The window of the last 31 values, oldest first (the front slot is the oldest), extended by
  // 30 more so that each of the 31 new values is a sum over values at hand.
  uint32_t s[2 * kDegree - 1];
  for (int k = 0; k < kDegree; ++k) s[k] = generator.state[(generator.front + k) % kDegree];
  for (int i = kDegree; i < 2 * kDegree - 1; ++i) s[i] = s[i - kSeparation] + s[i - kDegree];
  for (int k = 0; k < kDegree; ++k) {
    uint32_t v = 0;
    for (int j = 0; j < kDegree; ++j) v += result[j] * s[k + j];
    generator.state[k] = v;
  }
  generator.front = 0;
  generator.rear = kDegree - kSeparation;
}

}  // namespace

void setGameRandPosition(uint64_t drawn) {
  seed(1);
  jump(drawn);
  gameRandDrawn = drawn;
}

int gameRand() {
  if (!generator.ready) seed(1);
  ++gameRandDrawn;
  return static_cast<int>(step());
}
