#include "engine/core/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ax {

namespace {

// A decimal d1.d2d3... x 10^exponent with at least one digit and no sign.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

std::string scientific(const Decimal& d) {
  std::string s(1, d.digits[0]);
  if (d.digits.size() > 1) s += '.' + d.digits.substr(1);
  char e[16];
  std::snprintf(e, sizeof e, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
  return s + e;
}

std::string fixed(const Decimal& d) {
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent >= n - 1) return d.digits + std::string(static_cast<size_t>(d.exponent - (n - 1)), '0');
  if (d.exponent >= 0)
    return d.digits.substr(0, size_t(d.exponent) + 1) + '.' + d.digits.substr(size_t(d.exponent) + 1);
  return "0." + std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
}

bool readsBackAs(const Decimal& d, float want) {
  std::string text = scientific(d);
  float got = std::strtof(text.c_str(), nullptr);
  return got == want;
}

// The first p digits of an exact expansion, rounded up in the last place (a carry out of the
// first digit moves the exponent).
Decimal roundedUp(const Decimal& exact, size_t p) {
  Decimal d{exact.digits.substr(0, p), exact.exponent};
  size_t i = p;
  while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
  if (i == 0) {
    d.digits.insert(d.digits.begin(), '1');
    d.digits.pop_back();
    ++d.exponent;
  } else {
    ++d.digits[i - 1];
  }
  return d;
}

void trimZeros(Decimal& d) {
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
}

// The shortest decimal that reads back as a (finite, above zero): for each length from one digit
// up, the two decimals of that length around a's exact value; one that reads back wins, the
// nearer one when both do (an even last digit when they are equally near).
Decimal shortestDecimal(float a) {
  // A float's exact value has at most 112 significant digits (the smallest normal ones), so 121
  // hold it whole; printf writes them exactly.
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.120e", static_cast<double>(a));
  Decimal exact;
  exact.digits = std::string(1, buf[0]) + std::string(buf + 2, buf + 122);
  exact.exponent = std::atoi(buf + 123);
  for (size_t p = 1; p < exact.digits.size(); ++p) {
    Decimal down{exact.digits.substr(0, p), exact.exponent};
    const std::string rest = exact.digits.substr(p);
    if (rest.find_first_not_of('0') == std::string::npos) return down;  // exact in p digits
    Decimal up = roundedUp(exact, p);
    const bool downOk = readsBackAs(down, a), upOk = readsBackAs(up, a);
    if (downOk && upOk) {
      // rest against one half of the last place: "5" followed by zeros is a tie.
      const int vsHalf =
          rest[0] != '5' ? (rest[0] < '5' ? -1 : 1) : (rest.find_first_not_of('0', 1) == std::string::npos ? 0 : 1);
      if (vsHalf < 0 || (vsHalf == 0 && (down.digits.back() - '0') % 2 == 0)) return down;
      return up;
    }
    if (downOk) return down;
    if (upOk) return up;
  }
  return exact;  // not reached: nine digits always read back
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// True when [p, last) begins with word, in any case.
bool startsWith(const char* p, const char* last, const char* word) {
  for (; *word; ++word, ++p)
    if (p == last || lower(*p) != *word) return false;
  return true;
}

}  // namespace

std::string shortestText(float v) {
  const std::string sign = std::signbit(v) ? "-" : "";
  if (std::isnan(v)) return sign + "nan";
  if (std::isinf(v)) return sign + "inf";
  if (v == 0) return sign + "0";
  const float a = std::fabs(v);
  Decimal d = shortestDecimal(a);
  trimZeros(d);
  std::string f = fixed(d), s = scientific(d);
  if (f.size() > s.size()) return sign + s;
  // A whole number in fixed notation is written with all its digits, as printf's %.0f would, not
  // its shortest digits padded with zeros: 1435376384, not 1435376400 (the same length).
  if (d.exponent >= int(d.digits.size()) - 1) {
    char whole[64];
    std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(a));
    f = whole;
  }
  return sign + f;
}

ParsedNumber parseDouble(const char* first, const char* last, double& value) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  if (startsWith(p, last, "inf")) {
    p += startsWith(p, last, "infinity") ? 8 : 3;
    value = negative ? -HUGE_VAL : HUGE_VAL;
    return {p, std::errc()};
  }
  if (startsWith(p, last, "nan")) {
    p += 3;
    // "nan(chars)": letters, digits and underscores; without the closing parenthesis only "nan".
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last && (isDigit(*q) || (lower(*q) >= 'a' && lower(*q) <= 'z') || *q == '_')) ++q;
      if (q != last && *q == ')') p = q + 1;
    }
    value = negative ? -std::nan("") : std::nan("");
    return {p, std::errc()};
  }
  const char* start = p;
  bool nonZero = false;
  size_t digits = 0;
  for (; p != last && isDigit(*p); ++p, ++digits) nonZero = nonZero || *p != '0';
  if (p != last && *p == '.') {
    ++p;
    for (; p != last && isDigit(*p); ++p, ++digits) nonZero = nonZero || *p != '0';
  }
  if (digits == 0) return {first, std::errc::invalid_argument};
  // An exponent counts only with a digit after its sign; otherwise the number ends before the 'e'.
  if (p != last && lower(*p) == 'e') {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && isDigit(*q)) {
      while (q != last && isDigit(*q)) ++q;
      p = q;
    }
  }
  // The span is now plain decimal text that strtod reads whole and rounds correctly.
  const std::string text(start, p);
  double got = std::strtod(text.c_str(), nullptr);
  if (std::isinf(got) || (got == 0 && nonZero)) return {p, std::errc::result_out_of_range};
  value = negative ? -got : got;
  return {p, std::errc()};
}

}  // namespace ax
