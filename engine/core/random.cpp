#include "engine/core/random.h"

namespace ax {
namespace {
uint64_t g_seed = 0x9E3779B97F4A7C15ull;
uint64_t g_state[2];

uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
struct Init {
  Init() { Random::seed(g_seed); }
} init;
}  // namespace

void Random::seed(uint64_t s) {
  g_seed = s;
  uint64_t x = s;
  g_state[0] = splitmix(x);
  g_state[1] = splitmix(x);
}

uint64_t Random::currentSeed() { return g_seed; }

// xorshift128+: fast, and good enough for gameplay draws.
uint64_t Random::next() {
  uint64_t s1 = g_state[0];
  const uint64_t s0 = g_state[1];
  g_state[0] = s0;
  s1 ^= s1 << 23;
  g_state[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
  return g_state[1] + s0;
}

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  return static_cast<int>(lo + static_cast<int64_t>(next() % span));
}

float Random::value() {
  // 24 random bits over 2^24 - 1 steps, so both 0 and 1 can come out.
  return static_cast<float>(next() >> 40) / 16777215.0f;
}

float Random::range(float lo, float hi) { return lo + (hi - lo) * value(); }

}  // namespace ax
