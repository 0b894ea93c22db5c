/*
 * Checks the shared random generator and the separate streams that can run beside it. Bounds are
 * tested by drawing many values from fixed seeds, which keeps every run the same, and sequences by
 * seeding again and comparing the raw draws.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/random.h"

using ax::Random;

TEST(Random, IntegerDrawsIncludeTheLowerAndExcludeTheUpperBound) {
  struct Case {
    int lo, hi;
  } cases[] = {{1, 20}, {0, 8}, {200, 500}, {1, 5}, {0, 2}};
  Random::seed(42);
  for (auto c : cases) {
    std::set<int> seen;
    // The widest range has 300 values, so each is expected about 67 times and one that never shows
    // up points to a wrong bound, not bad luck.
    for (int i = 0; i < 20000; ++i) {
      int v = Random::range(c.lo, c.hi);
      ASSERT_GE(v, c.lo);
      ASSERT_LT(v, c.hi);
      seen.insert(v);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), c.hi - c.lo) << "every value of [" << c.lo << ", " << c.hi << ") comes up";
  }
  EXPECT_EQ(Random::range(3, 3), 3) << "an empty range gives its lower bound";
}

TEST(Random, FloatDrawsStayWithinBothEnds) {
  Random::seed(7);
  // Started at the opposite ends, so the first draws replace them.
  float lo = 1, hi = 0;
  for (int i = 0; i < 100000; ++i) {
    float v = Random::range(0.7f, 1.3f);
    ASSERT_GE(v, 0.7f);
    ASSERT_LE(v, 1.3f);
    lo = std::min(lo, Random::value());
    hi = std::max(hi, Random::value());
  }
  EXPECT_LT(lo, 0.001f);
  EXPECT_GT(hi, 0.999f);
}

TEST(Random, TheSameSeedGivesTheSameSequence) {
  Random::seed(1234);
  std::vector<uint64_t> a, b;
  for (int i = 0; i < 100; ++i) a.push_back(Random::next());
  Random::seed(1234);
  for (int i = 0; i < 100; ++i) b.push_back(Random::next());
  EXPECT_EQ(a, b);
  Random::seed(1235);
  EXPECT_NE(Random::next(), a[0]);
}

TEST(Random, AStreamOfItsOwnNeitherShiftsNorFollowsTheSharedGenerator) {
  Random::seed(99);
  // The reference: what the shared generator gives for this seed when nothing else draws.
  std::vector<uint64_t> alone;
  for (int i = 0; i < 50; ++i) alone.push_back(Random::next());
  Random::seed(99);
  ax::RandomStream own(99), other(100);
  std::vector<uint64_t> mixed, streamed;
  // Draws are interleaved on purpose: state shared between a stream and the generator would show
  // up as a shifted sequence.
  for (int i = 0; i < 50; ++i) {
    streamed.push_back(own.next());
    other.next();
    mixed.push_back(Random::next());
  }
  EXPECT_EQ(mixed, alone) << "draws from a stream leave the shared sequence as it was";
  EXPECT_EQ(streamed, alone) << "a stream seeded alike runs the same sequence";
  ax::RandomStream again(99);
  EXPECT_EQ(again.next(), alone[0]);
  EXPECT_NE(ax::RandomStream(100).next(), alone[0]);
}
