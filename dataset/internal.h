// Helpers shared by the sources of the dataset library; not part of its interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::detail {

// One step of UTF-8 decoding: the code point at text[pos] and the number of
// bytes it takes. A byte that does not start a well-formed sequence gives
// valid == false and a length of 1.
struct Utf8Step {
  char32_t codePoint;
  size_t length;
  bool valid;
};
Utf8Step decodeUtf8(std::string_view text, size_t pos);
void appendUtf8(std::string& out, char32_t codePoint);

// The layout of the general float format: digits (no leading or trailing
// zeros, at least one) times ten to the power (point - number of digits),
// written plain where -3 <= point <= 15 and in exponent form ("1E20",
// "1,5E-5") otherwise.
std::string layoutGeneral(bool negative, const std::string& digits, int point, char separator);

// A day number split the way the class library splits it: the whole day,
// truncated towards zero, and the milliseconds of the time of day (always
// positive), after rounding the whole value to milliseconds.
struct DayAndTime {
  int64_t day;
  int64_t msec;
};
DayAndTime splitDateTime(double dateTime);
double joinDateTime(int64_t day, int64_t msec);

}  // namespace korvel::detail
