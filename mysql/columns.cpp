/*
 * Maps what the server reports of each result column to a field kind, and turns the server's text
 * values into the integer, double, day-number or text storage of a field. classifyColumn picks the
 * kind from the type code and flags, using the values read by parseEnumValues to spot two-letter
 * Boolean ENUMs; booleanTexts then tells which of the two values means true. valueFromServer reads
 * one column's text by kind, with the private helpers splitting date and time texts into numbers.
 * valueForField brings a value already held in one kind to another kind's storage, and cutToColumn
 * trims texts to a String column's size.
 */
#include "mysql/columns.h"

#include <mysql.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "dataset/ascii.h"
#include "dataset/codepage.h"
#include "dataset/dates.h"
#include "dataset/numbers.h"

namespace korvel::sql {

namespace {

// Exactly one character, letter case ignored, out of Y, N, T, F; "Yes" fails on its length.
bool isBooleanLetter(const std::string& v) {
  if (v.size() != 1) return false;
  const char c = asciiUpper(v[0]);
  return c == 'Y' || c == 'N' || c == 'T' || c == 'F';
}

// Only Y or T, either case, counts as true; N, F and any longer text are false.
bool isTrueLetter(std::string_view v) {
  return v.size() == 1 && (asciiUpper(v[0]) == 'Y' || asciiUpper(v[0]) == 'T');
}

// Reads digit groups separated by "-" or ":" from pos on.
std::vector<long> numbers(const std::string& text, size_t& pos) {
  std::vector<long> out;
  // Stops at the first character that is not a digit: "12-3-4 5:6" gives {12, 3, 4} and leaves pos
  // on the space. A trailing separator is consumed, so "12-" gives {12} with pos at the end.
  while (pos < text.size()) {
    if (!std::isdigit(static_cast<unsigned char>(text[pos]))) break;
    long n = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
      n = n * 10 + (text[pos++] - '0');
    out.push_back(n);
    if (pos < text.size() && (text[pos] == '-' || text[pos] == ':')) {
      ++pos;
    } else {
      break;
    }
  }
  return out;
}

// Any zero part is the zero date, day 0; a date that encodeDate throws on also becomes day 0
// instead of raising.
double dayOf(long y, long m, long d) {
  if (y == 0 || m == 0 || d == 0) return 0;
  try {
    return encodeDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
  } catch (const std::exception&) {
    return 0;
  }
}

// Hours are not bounded, so 12:00:00 gives 0.5 and 36:00:00 gives 1.5.
double fractionOf(long h, long n, long s) { return (h * 3600.0 + n * 60.0 + s) / 86400.0; }

double parseDate(const std::string& text) {
  size_t pos = 0;
  auto v = numbers(text, pos);
  // Missing parts are padded with zero, so a text with only a year has month 0 and becomes day 0.
  v.resize(3, 0);
  return dayOf(v[0], v[1], v[2]);
}

double parseTime(const std::string& text) {
  size_t pos = 0;
  // A leading minus marks a negative TIME: "-01:30:00" gives -(5400 / 86400) = -0.0625.
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) pos = 1;
  auto v = numbers(text, pos);
  v.resize(3, 0);
  const double t = fractionOf(v[0], v[1], v[2]);
  return negative ? -t : t;
}

double parseDateTime(const std::string& text) {
  size_t pos = 0;
  auto d = numbers(text, pos);
  d.resize(3, 0);
  double t = 0;
  // The time part follows a space or a "T"; without either the time of day is 0.
  if (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T')) {
    ++pos;
    auto tm = numbers(text, pos);
    tm.resize(3, 0);
    t = fractionOf(tm[0], tm[1], tm[2]);
  }
  const double day = dayOf(d[0], d[1], d[2]);
  // A zero date stays 0 even when a time part was read.
  if (day == 0) return 0;
  // The time takes the day number's sign, so day -1 at 06:00:00 gives -1.25 and day 1 gives 1.25.
  return day < 0 ? day - t : day + t;
}

}  // namespace

ColumnType classifyColumn(const ColumnReport& c) {
  const bool isUnsigned = (c.flags & UNSIGNED_FLAG) != 0;
  const bool autoInc = (c.flags & AUTO_INCREMENT_FLAG) != 0;
  switch (c.type) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return {FieldKind::Float, 0};
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
      return {isUnsigned ? FieldKind::Word : FieldKind::SmallInt, 0};
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
      // Only a signed INT or MEDIUMINT with AUTO_INCREMENT becomes AutoInc; an unsigned one stays
      // Integer.
      return {autoInc && !isUnsigned ? FieldKind::AutoInc : FieldKind::Integer, 0};
    case MYSQL_TYPE_YEAR:
      return {FieldKind::Integer, 0};
    case MYSQL_TYPE_LONGLONG:
      return {FieldKind::LargeInt, 0};
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return {FieldKind::Date, 0};
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
      return {FieldKind::Time, 0};
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
      return {FieldKind::DateTime, 0};
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR: {
      // An ENUM or SET is also recognised by its flag when its type code is one of the string
      // codes.
      const bool isEnum = c.type == MYSQL_TYPE_ENUM || (c.flags & ENUM_FLAG) != 0;
      const bool isSet = c.type == MYSQL_TYPE_SET || (c.flags & SET_FLAG) != 0;
      const bool binary = c.charsetnr == kBinaryCharset;
      // length counts bytes, so it is divided by the bytes per character: 400 bytes with
      // charMaxLen 4 give 100 characters. Binary columns keep bytes, and a charMaxLen of 0 counts
      // as 1 so the division cannot be by zero.
      const unsigned perChar = binary || c.charMaxLen == 0 ? 1 : c.charMaxLen;
      const int chars = static_cast<int>(c.length / perChar);
      // Boolean needs the ENUM's values; with them unknown the column falls through to String.
      if (isEnum && c.enumValues.size() == 2 && isBooleanLetter(c.enumValues[0]) &&
          isBooleanLetter(c.enumValues[1]))
        return {FieldKind::Boolean, 0};
      // ENUMs and SETs are String whatever their length; otherwise 255 characters is still String
      // and 256 becomes Memo.
      if (isEnum || isSet || chars < 256) return {FieldKind::String, chars};
      return {FieldKind::Memo, 0};
    }
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
      // BLOB and TEXT share these codes; only the binary character set makes a Blob, any other
      // gives Memo.
      return {c.charsetnr == kBinaryCharset ? FieldKind::Blob : FieldKind::Memo, 0};
    default:
      return {FieldKind::Unknown, 0};
  }
}

std::vector<std::string> parseEnumValues(const std::string& columnType) {
  std::vector<std::string> values;
  // The "enum(" prefix is compared with sameName; a type shorter than 6 characters yields no
  // values.
  if (columnType.size() < 6 || !sameName(columnType.substr(0, 5), "enum(")) return values;
  size_t i = 5;
  // Each value must start with a quote; the first other character after a value and its optional
  // comma, such as the closing parenthesis, ends the list. A doubled quote is one quote and a
  // backslash takes the next character as it is: "enum('it''s','b')" gives {"it's", "b"}.
  while (i < columnType.size() && columnType[i] == '\'') {
    std::string v;
    ++i;
    while (i < columnType.size()) {
      if (columnType[i] == '\'' && i + 1 < columnType.size() && columnType[i + 1] == '\'') {
        v += '\'';
        i += 2;
      } else if (columnType[i] == '\'') {
        ++i;
        break;
      } else if (columnType[i] == '\\' && i + 1 < columnType.size()) {
        v += columnType[i + 1];
        i += 2;
      } else {
        v += columnType[i++];
      }
    }
    values.push_back(v);
    if (i < columnType.size() && columnType[i] == ',') ++i;
  }
  return values;
}

void booleanTexts(const std::vector<std::string>& enumValues, std::string& trueText,
                  std::string& falseText) {
  // With other than two values the outputs are left as the caller set them.
  if (enumValues.size() != 2) return;
  // The first value is true when it is a true letter or the second is not: {"N", "Y"} makes "Y"
  // true, and {"F", "N"}, with no true letter, makes "F" true.
  const bool firstTrue = isTrueLetter(enumValues[0]) || !isTrueLetter(enumValues[1]);
  trueText = firstTrue ? enumValues[0] : enumValues[1];
  falseText = firstTrue ? enumValues[1] : enumValues[0];
}

bool bindsTo(FieldKind field, FieldKind column) {
  auto group = [](FieldKind k) {
    switch (k) {
      case FieldKind::String:
      case FieldKind::WideString:
        return 1;
      case FieldKind::SmallInt:
      case FieldKind::Integer:
      case FieldKind::Word:
      case FieldKind::AutoInc:
        return 2;
      case FieldKind::Float:
      case FieldKind::Currency:
      case FieldKind::BCD:
        return 3;
      case FieldKind::Date:
      case FieldKind::Time:
      case FieldKind::DateTime:
        return 4;
      case FieldKind::Memo:
      case FieldKind::Blob:
        return 5;
      case FieldKind::LargeInt:
        return 6;
      case FieldKind::Boolean:
        return 7;
      case FieldKind::Unknown:
        return 0;
    }
    return 0;
  };
  // Kinds bind only within one group; Unknown is group 0 and binds to nothing, itself included.
  // LargeInt and Boolean form groups of their own, so a LargeInt field does not bind to an Integer
  // column.
  return group(field) != 0 && group(field) == group(column);
}

FieldValue valueFromServer(FieldKind kind, std::string_view text,
                           const std::vector<std::string>& enumValues) {
  switch (kind) {
    case FieldKind::Boolean: {
      // "Y" and "N" stand when the ENUM's values are not two; the text is true as a Y or T letter
      // or when it equals the true value.
      std::string t = "Y", f = "N";
      booleanTexts(enumValues, t, f);
      return int64_t{isTrueLetter(text) || text == t ? 1 : 0};
    }
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::AutoInc:
    case FieldKind::LargeInt: {
      int64_t v = 0;
      // The result of from_chars is not checked: a text that does not start with a number gives 0,
      // and reading stops at the first character that does not fit, so "12.5" gives 12.
      std::from_chars(text.data(), text.data() + text.size(), v);
      return v;
    }
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::BCD: {
      double v = 0;
      std::from_chars(text.data(), text.data() + text.size(), v);
      return v;
    }
    case FieldKind::Date:
      return parseDate(std::string(text));
    case FieldKind::Time:
      return parseTime(std::string(text));
    case FieldKind::DateTime:
      return parseDateTime(std::string(text));
    // String, Memo, Blob and every other kind keep the server's text as it is.
    default:
      return std::string(text);
  }
}

FieldValue valueForField(FieldKind fieldKind, const FieldValue& value) {
  if (isIntegerKind(fieldKind)) {
    // Doubles are rounded half away from zero by llround: 2.5 becomes 3 and -2.5 becomes -3. Texts
    // are read as the server's text of that kind, with no ENUM values.
    if (auto d = std::get_if<double>(&value)) return static_cast<int64_t>(std::llround(*d));
    if (auto s = std::get_if<std::string>(&value)) return valueFromServer(fieldKind, *s, {});
    return value;
  }
  if (isFloatKind(fieldKind) || isDateKind(fieldKind)) {
    // Date kinds hold day numbers as doubles, so integers become doubles here just as for float
    // kinds.
    if (auto i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
    if (auto s = std::get_if<std::string>(&value)) return valueFromServer(fieldKind, *s, {});
    return value;
  }
  if (auto i = std::get_if<int64_t>(&value)) return std::to_string(*i);
  // Text kinds take integers as decimal digits and doubles through floatToSql (0.5 gives "0.5"),
  // which raises DataError for NaN or infinity.
  if (auto d = std::get_if<double>(&value)) return floatToSql(*d);
  return value;
}

FieldValue valueForField(FieldKind fieldKind, FieldValue&& value) {
  // A text that a text field takes as it is moves over.
  if (std::holds_alternative<std::string>(value) && !isIntegerKind(fieldKind) &&
      !isFloatKind(fieldKind) && !isDateKind(fieldKind))
    return std::move(value);
  return valueForField(fieldKind, static_cast<const FieldValue&>(value));
}

FieldValue cutToColumn(const FieldValue& value, int size, bool binary) {
  auto text = std::get_if<std::string>(&value);
  // Values that are not text, and a negative size, come back unchanged.
  if (!text || size < 0) return value;
  // Binary columns count bytes: size 3 cuts "abcd" to "abc".
  if (binary) return text->size() > static_cast<size_t>(size) ? text->substr(0, size) : *text;
  // Other columns count characters as utf8Length and utf8Left do; a text that already fits is
  // returned as it was.
  if (utf8Length(*text) <= static_cast<size_t>(size)) return value;
  return utf8Left(*text, static_cast<size_t>(size));
}

}  // namespace korvel::sql
