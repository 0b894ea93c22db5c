#pragma once
// The game's one seedable random generator, and streams of their own for the subsystems whose
// draws must not shift the game's (the ad network's loads). Integer draws exclude the upper
// bound, float draws include both ends.
#include <cstdint>

namespace ax {

/// A generator with its own state: the same seed gives the same sequence.
class RandomStream {
 public:
  RandomStream() { reseed(0x9E3779B97F4A7C15ull); }
  explicit RandomStream(uint64_t seed) { reseed(seed); }
  void reseed(uint64_t s);
  uint64_t next();
  /// Integer in [minInclusive, maxExclusive); returns min when the range is empty.
  int range(int minInclusive, int maxExclusive);
  /// Float in [minInclusive, maxInclusive].
  float range(float minInclusive, float maxInclusive);
  /// Float in [0, 1].
  float value();

 private:
  uint64_t state_[2] = {0, 0};
};

class Random {
 public:
  /// Reseeds the shared generator; the same seed gives the same sequence.
  static void seed(uint64_t s);
  static uint64_t currentSeed();
  /// Integer in [minInclusive, maxExclusive); returns min when the range is empty.
  static int range(int minInclusive, int maxExclusive);
  /// Float in [minInclusive, maxInclusive].
  static float range(float minInclusive, float maxInclusive);
  /// Float in [0, 1].
  static float value();
  static uint64_t next();
};

}  // namespace ax
