#pragma once
// Floats as text and text as doubles, the same on every standard library the game builds with.
// The stored profile writes its fill as the shortest text that reads back to the same float, and
// the browser build's library (libc++ 14) has no floating-point std::to_chars or std::from_chars;
// these give exactly what those would, digit for digit and character for character, so a save
// written in the browser and one written on the desktop are the same bytes.
#include <string>
#include <system_error>

namespace ax {

/// The text std::to_chars(first, last, v) writes for a float: the fewest significant digits that
/// read back as exactly v (of those, the nearest to v, ties to an even last digit), as fixed or
/// scientific notation, whichever is shorter (fixed on a tie): "60", "59.5", "0.1", "1e+06",
/// "1.1754944e-38", "-0", "inf", "-nan".
std::string shortestText(float v);

/// Where a parse stopped and how it went, as std::from_chars_result.
struct ParsedNumber {
  const char* ptr;
  std::errc ec;
};

/// Reads a double from [first, last) as std::from_chars(first, last, value) does (its general
/// format): an optional '-', digits with an optional point and exponent, "inf", "infinity" or
/// "nan" in any case (optionally "nan(chars)"); the longest such prefix is read, correctly rounded.
/// No match: invalid_argument, ptr = first. A value too large, or too small to be anything but
/// zero: result_out_of_range, ptr past the number. value is written only on success.
ParsedNumber parseDouble(const char* first, const char* last, double& value);

}  // namespace ax
