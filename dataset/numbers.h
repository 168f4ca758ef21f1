// Number conversions: the integer and float text grammars, the general float
// text, the float text written into SQL statements and fixed notation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dataset/error.h"

namespace korvel {

// Text to a 32-bit integer: optional leading blanks, optional sign, decimal
// digits or hexadecimal digits after "$", "x", "X", "0x", "0X"; nothing after.
// Decimal within the 32-bit range, hexadecimal up to 8 digits as two's
// complement. nullopt when the text is not such a number.
std::optional<int32_t> parseInteger(const std::string& text);
// The same grammar for a 64-bit integer (hexadecimal up to 16 digits).
std::optional<int64_t> parseInteger64(const std::string& text);
// As parseInteger, raising DataError "'%s' is not a valid integer value".
int32_t strToInt(const std::string& text);

// The float number grammar with the given decimal separator: blanks, sign,
// digits with at most one separator, optional exponent, blanks. nullopt when
// not accepted or out of the double's range.
std::optional<double> parseFloat(const std::string& text, char decimalSeparator);
// A double as text in the general float format: at most 15 significant
// digits, no trailing zeros, the given decimal separator, and the exponent
// form ("1E20", "1,5E-5") where the plain form would need more than 15 digits
// before the separator or more than 3 zeros after it (0,0001 but 1E-5).
std::string floatToText(double value, char decimalSeparator);
// The shortest decimal text that reads back as the same double, with "." as
// the separator (224, 0.5, 1E20, 0.1): the form in which the conditions of an
// UPDATE find a row by the float it holds.
// Raises DataError for NaN and infinity.
std::string floatToSql(double value);
// Fixed notation with the given number of decimals ("12,50"), as a currency
// field shows its value.
std::string floatToFixed(double value, int decimals, char decimalSeparator);
// A whole number in decimal digits, with leading zeros up to the width ("05").
std::string zeroPadded(int value, int width);

}  // namespace korvel
