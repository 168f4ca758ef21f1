// Number conversions: the integer and float text grammars, the general float
// text, the float text written into SQL statements and fixed notation.
#include "dataset/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace korvel {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Both number grammars begin alike: blanks (the space only), then an optional
// sign. Moves i past them and tells whether the sign was "-".
bool leadingSign(const std::string& text, size_t& i) {
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return text[i++] == '-';
  return false;
}

// The integer grammar for a signed integer of the given width (32 or 64 bits).
std::optional<int64_t> parseSigned(const std::string& text, int bits) {
  const size_t n = text.size();
  size_t i = 0;
  const bool negative = leadingSign(text, i);
  bool hex = false;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == n) return std::nullopt;
  if (hex) {
    uint64_t value = 0;
    int significant = 0;
    for (; i < n; ++i) {
      const int d = hexDigit(text[i]);
      if (d < 0) return std::nullopt;
      if (value != 0 || d != 0) ++significant;
      if (significant > bits / 4) return std::nullopt;
      value = (value << 4) | static_cast<uint64_t>(d);
    }
    // Two's complement of the given width.
    int64_t result = bits == 32
                         ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(value)))
                         : static_cast<int64_t>(value);
    if (negative) {
      result = bits == 32
                   ? static_cast<int64_t>(static_cast<int32_t>(0u - static_cast<uint32_t>(result)))
                   : static_cast<int64_t>(0ull - static_cast<uint64_t>(result));
    }
    return result;
  }
  const uint64_t limit =
      (bits == 32 ? uint64_t{2147483647} : uint64_t{9223372036854775807ull}) + (negative ? 1 : 0);
  uint64_t value = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > limit) return std::nullopt;
  }
  if (negative) return static_cast<int64_t>(0ull - value);
  return static_cast<int64_t>(value);
}

}  // namespace

std::optional<int32_t> parseInteger(const std::string& text) {
  const auto value = parseSigned(text, 32);
  if (!value) return std::nullopt;
  return static_cast<int32_t>(*value);
}

std::optional<int64_t> parseInteger64(const std::string& text) { return parseSigned(text, 64); }

int32_t strToInt(const std::string& text) {
  const auto value = parseInteger(text);
  if (!value) throw DataError("'" + text + "' is not a valid integer value");
  return *value;
}

std::optional<double> parseFloat(const std::string& text, char decimalSeparator) {
  const size_t n = text.size();
  size_t i = 0;
  const bool negative = leadingSign(text, i);
  std::string digits;      // significant digits, leading zeros dropped
  int64_t pointShift = 0;  // digits read after the separator
  bool seenSeparator = false;
  bool any = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (seenSeparator) ++pointShift;
      if (!digits.empty() || c != '0') digits += c;
    } else if (c == decimalSeparator && !seenSeparator) {
      any = true;
      seenSeparator = true;
    } else {
      break;
    }
  }
  if (!any) return std::nullopt;
  int64_t exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return std::nullopt;
  if (digits.empty()) return 0.0;

  // digits × 10^(exponent - pointShift); decide the far ends before converting.
  const int64_t power = exponent - pointShift;
  const int64_t magnitude = power + static_cast<int64_t>(digits.size());  // value < 10^magnitude
  if (magnitude > 310) return std::nullopt;
  if (magnitude < -330) return 0.0;
  const std::string normal = digits + "e" + std::to_string(power);
  double value = 0;
  const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    if (magnitude > 0) return std::nullopt;  // too large for a double
    value = 0;                               // too small: zero
  } else if (result.ec != std::errc() || result.ptr != normal.data() + normal.size()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

namespace {

// The layout of the general float format: digits (no leading or trailing
// zeros, at least one) times ten to the power (point - number of digits),
// written plain where -3 <= point <= 15 and in exponent form ("1E20",
// "1,5E-5") otherwise.
std::string layoutGeneral(bool negative, const std::string& digits, int point, char separator) {
  std::string out = negative ? "-" : "";
  const int count = static_cast<int>(digits.size());
  if (point > 15 || point < -3) {
    out += digits[0];
    if (count > 1) {
      out += separator;
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(point - 1);
  } else if (point <= 0) {
    out += '0';
    out += separator;
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (count <= point) {
    out += digits;
    out.append(static_cast<size_t>(point - count), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(point));
    out += separator;
    out.append(digits, static_cast<size_t>(point), std::string::npos);
  }
  return out;
}

// Splits a text "[-]d.ddd[e|E][+|-]xx" into sign, digits without trailing
// zeros and the position of the decimal point.
std::string generalFromScientific(const char* text, char separator) {
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  std::string digits;
  for (; *text && *text != 'e' && *text != 'E'; ++text) {
    if (*text >= '0' && *text <= '9') digits += *text;
  }
  int exponent = 0;
  if (*text) exponent = std::atoi(text + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return layoutGeneral(negative, digits, exponent + 1, separator);
}

}  // namespace

std::string floatToText(double value, char decimalSeparator) {
  if (value == 0 || !std::isfinite(value)) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    return "0";
  }
  // to_chars, not printf: the C library's locale may put a comma in printf's digits.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific, 14);
  *result.ptr = '\0';
  return generalFromScientific(buffer, decimalSeparator);
}

std::string floatToFixed(double value, int decimals, char decimalSeparator) {
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string out(buffer, result.ptr);
  for (char& c : out) {
    if (c == '.') c = decimalSeparator;
  }
  return out;
}

std::string floatToSql(double value) {
  if (value == 0) return "0";
  if (!std::isfinite(value)) throw DataError("Invalid floating point value");
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific);
  *result.ptr = '\0';
  return generalFromScientific(buffer, '.');
}

std::string zeroPadded(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

}  // namespace korvel
