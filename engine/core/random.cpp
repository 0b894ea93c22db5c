/*
 * Produces repeatable pseudo-random numbers from a 64-bit seed. Each RandomStream expands its seed
 * into two state words, and its integer and float draws all consume next(), so every draw shifts
 * the ones after it. The static Random calls forward to one stream shared by the process.
 */
#include "engine/core/random.h"

namespace ax {
namespace {
uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t g_seed = 0x9E3779B97F4A7C15ull;
RandomStream& shared() {
  static RandomStream s(g_seed);
  return s;
}
}  // namespace

void RandomStream::reseed(uint64_t s) {
  // The two calls advance x, so they mix different inputs and can't both return 0, a state
  // xorshift could never leave; seed 0 therefore works.
  uint64_t x = s;
  state_[0] = splitmix(x);
  state_[1] = splitmix(x);
}

// xorshift128+: fast, and good enough for gameplay draws.
uint64_t RandomStream::next() {
  uint64_t s1 = state_[0];
  const uint64_t s0 = state_[1];
  state_[0] = s0;
  s1 ^= s1 << 23;
  state_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
  return state_[1] + s0;
}

int RandomStream::range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Widened because the span can exceed int. range(-2, 3) has span 5, so remainders 0..4 give
  // -2..2.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  return static_cast<int>(lo + static_cast<int64_t>(next() % span));
}

float RandomStream::value() {
  // 24 random bits over 2^24 - 1 steps, so both 0 and 1 can come out.
  return static_cast<float>(next() >> 40) / 16777215.0f;
}

float RandomStream::range(float lo, float hi) { return lo + (hi - lo) * value(); }

void Random::seed(uint64_t s) {
  g_seed = s;
  shared().reseed(s);
}

uint64_t Random::currentSeed() { return g_seed; }
uint64_t Random::next() { return shared().next(); }
int Random::range(int lo, int hi) { return shared().range(lo, hi); }
float Random::value() { return shared().value(); }
float Random::range(float lo, float hi) { return shared().range(lo, hi); }

}  // namespace ax
