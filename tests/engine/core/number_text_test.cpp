#include "engine/core/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

// The desktop's standard library has the floating-point to_chars and from_chars these must match;
// the browser's (libc++ 14) has neither, so there the tables' written-out answers are the check.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define AX_HAVE_FLOAT_CHARCONV 1
#else
#define AX_HAVE_FLOAT_CHARCONV 0
#endif

namespace {

// std::bit_cast, which libc++ 14 lacks.
template <class To, class From>
To bitsAs(From from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

#if AX_HAVE_FLOAT_CHARCONV
std::string stdText(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
#endif

// Same bits, or both NaN of the same sign.
bool sameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return bitsAs<uint64_t>(a) == bitsAs<uint64_t>(b);
}

struct Parsed {
  size_t used;
  std::errc ec;
  double value;
};

Parsed ours(const std::string& text) {
  double v = -777.25;
  ax::ParsedNumber r = ax::parseDouble(text.data(), text.data() + text.size(), v);
  return {size_t(r.ptr - text.data()), r.ec, v};
}

}  // namespace

TEST(NumberText, FloatsAreWrittenAsTheShortestTextThatReadsBack) {
  const float denormalMin = std::numeric_limits<float>::denorm_min();
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      // What the game writes: frame rates and fills.
      {60, "60"},
      {59.5f, "59.5"},
      {0.1f, "0.1"},
      {0.3f, "0.3"},
      {0.75f, "0.75"},
      {1.0f / 3, "0.33333334"},
      {2.0f / 3, "0.6666667"},
      // Fixed while it is no longer than scientific, which wins from the sixth zero on.
      {100, "100"},
      {10000, "10000"},
      {1e5f, "1e+05"},
      {123456, "123456"},
      {1234567, "1234567"},
      {16777216, "16777216"},
      {1e6f, "1e+06"},
      {1e10f, "1e+10"},
      {0.001f, "0.001"},
      {1e-4f, "1e-04"},
      {2.5e-5f, "2.5e-05"},
      {1.5e-4f, "0.00015"},
      // The ends of the range and the subnormals.
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {denormalMin, "1e-45"},
      {2 * denormalMin, "3e-45"},
      {std::nextafter(1.0f, 2.0f), "1.0000001"},
      {std::nextafter(1.0f, 0.0f), "0.99999994"},
      // Just above a power of two the gap below is half the gap above.
      {std::nextafter(8388608.0f, 0.0f), "8388607.5"},
      {33554432, "33554432"},
      // Whole numbers in fixed notation keep all their digits, not the shortest ones padded.
      {std::nextafter(33554432.0f, 0.0f), "33554430"},
      {1435376384.0f, "1435376384"},
      {-3781731840.0f, "-3781731840"},
      {5292639649792.0f, "5292639649792"},
      {-1.5f, "-1.5"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
      {-std::numeric_limits<float>::quiet_NaN(), "-nan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ax::shortestText(c.value), c.text) << "bits " << bitsAs<uint32_t>(c.value);
#if AX_HAVE_FLOAT_CHARCONV
    EXPECT_EQ(stdText(c.value), c.text) << "the table disagrees with std::to_chars";
#endif
  }
}

TEST(NumberText, EveryKindOfFloatIsWrittenAsStdToCharsWritesIt) {
#if !AX_HAVE_FLOAT_CHARCONV
  GTEST_SKIP() << "this standard library has no floating-point std::to_chars to compare with (the table "
                  "test checks the written-out answers)";
#else
  std::vector<float> values;
  // Seeded random bit patterns: every exponent, the subnormals, both signs.
  std::mt19937 bits(20240611);
  for (int i = 0; i < 60000; ++i) values.push_back(bitsAs<float>(static_cast<uint32_t>(bits())));
  // The floats around every power of two (where the gap below halves) and of ten.
  for (int e = -149; e <= 127; ++e) {
    float p = std::ldexp(1.0f, e), lo = p, hi = p;
    for (int k = 0; k < 8; ++k) {
      values.push_back(lo = std::nextafter(lo, 0.0f));
      values.push_back(hi = std::nextafter(hi, HUGE_VALF));
    }
    values.push_back(p);
  }
  for (int e = -45; e <= 38; ++e) {
    float p = std::strtof(("1e" + std::to_string(e)).c_str(), nullptr), lo = p, hi = p;
    for (int k = 0; k < 8; ++k) {
      values.push_back(lo = std::nextafter(lo, 0.0f));
      values.push_back(hi = std::nextafter(hi, HUGE_VALF));
    }
    values.push_back(p);
  }
  // Values a game shows: whole numbers, halves, hundredths and frame times.
  for (int i = 0; i <= 3000; ++i) {
    values.push_back(float(i));
    values.push_back(float(i) / 2);
    values.push_back(float(i) / 100);
    values.push_back(1.0f / float(i + 1));
  }
  int wrong = 0;
  for (float v : values) {
    const std::string want = stdText(v), got = ax::shortestText(v);
    if (got != want && ++wrong <= 10)
      ADD_FAILURE() << "bits " << bitsAs<uint32_t>(v) << ": wrote " << got << ", std::to_chars " << want;
  }
  EXPECT_EQ(wrong, 0) << "of " << values.size() << " floats";
#endif
}

TEST(NumberText, DoublesAreReadAsFromCharsReadsThem) {
  struct Case {
    const char* text;
    size_t used;
    std::errc ec;
    double value;  // what is left in the variable: its start value when the parse fails
  };
  constexpr double unchanged = -777.25;
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const std::errc ok{}, bad = std::errc::invalid_argument, range = std::errc::result_out_of_range;
  const Case cases[] = {
      {"60", 2, ok, 60},
      {"59.5", 4, ok, 59.5},
      {"0.1", 3, ok, 0.1},
      {"-0.75", 5, ok, -0.75},
      {"-0", 2, ok, -0.0},
      {"1e+06", 5, ok, 1e6},
      {"1E5", 3, ok, 1e5},
      {"1.e5", 4, ok, 1e5},
      {".5", 2, ok, 0.5},
      {"-.5", 3, ok, -0.5},
      {"00012", 5, ok, 12},
      {"1.1754944e-38", 13, ok, 1.1754944e-38},
      {"123456789012345678901234567890", 30, ok, 1.2345678901234568e+29},
      // The number ends where its grammar does: an exponent without digits is not read.
      {"1e", 1, ok, 1},
      {"1e+", 1, ok, 1},
      {"1.5x", 3, ok, 1.5},
      {"0x1p3", 1, ok, 0},
      {"2,5", 1, ok, 2},
      // Signs, spaces and lone points are not numbers.
      {"+1", 0, bad, unchanged},
      {" 1", 0, bad, unchanged},
      {".", 0, bad, unchanged},
      {"-", 0, bad, unchanged},
      {"e5", 0, bad, unchanged},
      {"", 0, bad, unchanged},
      {"-x", 0, bad, unchanged},
      // Infinities and NaNs in any case.
      {"inf", 3, ok, inf},
      {"INF", 3, ok, inf},
      {"-Infinity", 9, ok, -inf},
      {"infinit", 3, ok, inf},
      {"nan", 3, ok, nan},
      {"-nan", 4, ok, -nan},
      {"nan(123)", 8, ok, nan},
      {"nan(a_b)", 8, ok, nan},
      {"nan()", 5, ok, nan},
      {"nan(", 3, ok, nan},
      {"nan(a-b)", 3, ok, nan},
      // The range: subnormals are read, what is past the largest or rounds to zero is refused.
      {"4.9e-324", 8, ok, 4.9406564584124654e-324},
      {"3e-324", 6, ok, 4.9406564584124654e-324},
      {"1e-310", 6, ok, 1e-310},
      {"2e-324", 6, range, unchanged},
      {"1e-400", 6, range, unchanged},
      {"1e-99999999999999", 17, range, unchanged},
      {"0e999999999999", 14, ok, 0},
      {"1.7976931348623158e308", 22, ok, 1.7976931348623157e308},
      {"1.7976931348623159e308", 22, range, unchanged},
      {"1e400", 5, range, unchanged},
      {"-1e400", 6, range, unchanged},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    Parsed got = ours(text);
    EXPECT_EQ(got.used, c.used) << '"' << text << '"';
    EXPECT_EQ(got.ec, c.ec) << '"' << text << '"';
    EXPECT_TRUE(sameDouble(got.value, c.value)) << '"' << text << "\" read " << got.value;
#if AX_HAVE_FLOAT_CHARCONV
    double v = unchanged;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_EQ(size_t(r.ptr - text.data()), c.used) << "the table disagrees with std::from_chars on \"" << text << '"';
    EXPECT_EQ(r.ec, c.ec) << "the table disagrees with std::from_chars on \"" << text << '"';
    EXPECT_TRUE(sameDouble(v, c.value)) << "the table disagrees with std::from_chars on \"" << text << '"';
#endif
  }
}

TEST(NumberText, EveryKindOfTextIsReadAsStdFromCharsReadsIt) {
#if !AX_HAVE_FLOAT_CHARCONV
  GTEST_SKIP() << "this standard library has no floating-point std::from_chars to compare with (the table "
                  "test checks the written-out answers)";
#else
  std::mt19937_64 rng(7041);
  std::vector<std::string> texts;
  char buf[64];
  // Every double's shortest text and its 17 digits, random bit patterns of every exponent.
  for (int i = 0; i < 20000; ++i) {
    double d = bitsAs<double>(static_cast<uint64_t>(rng()));
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    texts.emplace_back(buf, r.ptr);
    std::snprintf(buf, sizeof buf, "%.*e", int(rng() % 20), d);
    texts.emplace_back(buf);
  }
  // What the profile writes: each float's shortest text.
  for (int i = 0; i < 20000; ++i) texts.push_back(ax::shortestText(bitsAs<float>(static_cast<uint32_t>(rng()))));
  // Halfway cases between neighbouring doubles, where the rounding decides.
  for (int i = 0; i < 2000; ++i) {
    double d = bitsAs<double>(static_cast<uint64_t>(rng() >> 2));
    std::snprintf(buf, sizeof buf, "%.40e", d / 2 + std::nextafter(d, HUGE_VAL) / 2);
    texts.emplace_back(buf);
  }
  // Short strings of number-like characters: the grammar's edges.
  const std::string alphabet = "0123456789..eE+-_()xXinfINFatyAN ";
  for (int i = 0; i < 40000; ++i) {
    std::string s;
    for (size_t n = rng() % 12; n > 0; --n) s += alphabet[rng() % alphabet.size()];
    texts.push_back(s);
  }
  int wrong = 0;
  for (const std::string& t : texts) {
    double v = -777.25;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    Parsed got = ours(t);
    if ((got.used != size_t(r.ptr - t.data()) || got.ec != r.ec || !sameDouble(got.value, v)) && ++wrong <= 10)
      ADD_FAILURE() << '"' << t << "\": read " << got.used << " chars, " << int(got.ec) << ", " << got.value
                    << "; std::from_chars " << (r.ptr - t.data()) << " chars, " << int(r.ec) << ", " << v;
  }
  EXPECT_EQ(wrong, 0) << "of " << texts.size() << " texts";
#endif
}

TEST(NumberText, TheShortestTextReadsBackAsTheSameFloat) {
  std::mt19937 bits(99);
  for (int i = 0; i < 20000; ++i) {
    float f = bitsAs<float>(static_cast<uint32_t>(bits()));
    if (!std::isfinite(f)) continue;
    std::string t = ax::shortestText(f);
    Parsed p = ours(t);
    ASSERT_EQ(p.ec, std::errc()) << t;
    ASSERT_EQ(p.used, t.size()) << t;
    ASSERT_EQ(bitsAs<uint32_t>(static_cast<float>(p.value)), bitsAs<uint32_t>(f)) << t;
  }
}
