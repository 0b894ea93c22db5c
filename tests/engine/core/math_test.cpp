/*
 * Checks two vector helpers, the angle between directions and a bounded step towards a point, on
 * small tables of cases worked out by hand.
 */
#include <gtest/gtest.h>

#include "engine/core/math.h"

using namespace ax;

TEST(Math, TheAngleBetweenTwoDirectionsIsUnsignedAndIgnoresTheirLengths) {
  // For (0,0,2) and (1,0,1) the dot product 2 over the lengths 2 * 1.414 is 0.707, so 45 degrees.
  // A zero or nearly zero vector has no direction and gives 0.
  struct Case {
    Vec3 a, b;
    float degrees;
  } cases[] = {{{0, 0, 1}, {0, 0, 1}, 0},    {{0, 0, 1}, {1, 0, 0}, 90},    {{0, 0, 1}, {-1, 0, 0}, 90},
               {{0, 0, 1}, {0, 0, -3}, 180}, {{0, 0, 2}, {1, 0, 1}, 45},    {{1, 1, 0}, {0, 5, 0}, 45},
               {{0, 0, 0}, {0, 0, 1}, 0},    {{1e-20f, 0, 0}, {1, 0, 0}, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(angleBetween(c.a, c.b), c.degrees, 1e-3f);
    EXPECT_NEAR(angleBetween(c.b, c.a), c.degrees, 1e-3f);
  }
  EXPECT_GE(angleBetween({0, 0, 1}, {0, 0, -1}), 180.0f) << "straight behind is never inside a half-angle of 180";
}

TEST(Math, MovingTowardsATargetGoesStraightAtMostTheStepAndNeverPastIt) {
  // From (1,0,1) to (4,0,5) is 5 long, so a step of 1 covers a fifth of (3,0,4) and ends at
  // (1.6,0,1.8).
  struct Case {
    Vec3 from, to;
    float step;
    Vec3 expected;
  } cases[] = {{{0, 0, 0}, {0, 0, 10}, 0.08f, {0, 0, 0.08f}},
               {{1, 0, 1}, {4, 0, 5}, 1, {1.6f, 0, 1.8f}},
               {{0, 0, 0}, {0, 0, 0.05f}, 0.08f, {0, 0, 0.05f}},
               {{2, 1, 2}, {2, 1, 2}, 0.2f, {2, 1, 2}},
               {{0, 0, 0}, {3, 0, 4}, 5, {3, 0, 4}}};
  for (const Case& c : cases) EXPECT_TRUE(nearlyEqual(moveTowards(c.from, c.to, c.step), c.expected, 1e-5f));
}
