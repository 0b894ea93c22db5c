#pragma once
// The game's one seedable random generator. Integer draws exclude the upper
// bound, float draws include both ends.
#include <cstdint>

namespace ax {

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
