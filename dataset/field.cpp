// Fields: kind names and the rules by which a field takes and gives a text,
// a number or a date.
#include "dataset/field.h"

#include <cmath>
#include <limits>

#include "dataset/ascii.h"
#include "dataset/codepage.h"
#include "dataset/dates.h"
#include "dataset/format.h"
#include "dataset/internal.h"
#include "dataset/numbers.h"

namespace korvel {

// Each enumerator has its own case; Unknown, and any value outside the enumerators, falls out of
// the switch to "Unknown".
const char* kindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::String:
      return "String";
    case FieldKind::WideString:
      return "WideString";
    case FieldKind::SmallInt:
      return "SmallInt";
    case FieldKind::Integer:
      return "Integer";
    case FieldKind::Word:
      return "Word";
    case FieldKind::AutoInc:
      return "AutoInc";
    case FieldKind::LargeInt:
      return "LargeInt";
    case FieldKind::Float:
      return "Float";
    case FieldKind::Currency:
      return "Currency";
    case FieldKind::BCD:
      return "BCD";
    case FieldKind::Date:
      return "Date";
    case FieldKind::Time:
      return "Time";
    case FieldKind::DateTime:
      return "DateTime";
    case FieldKind::Memo:
      return "Memo";
    case FieldKind::Blob:
      return "Blob";
    case FieldKind::Boolean:
      return "Boolean";
    case FieldKind::Unknown:
      break;
  }
  return "Unknown";
}

bool isTextKind(FieldKind kind) {
  return kind == FieldKind::String || kind == FieldKind::WideString || kind == FieldKind::Memo;
}

// Boolean counts as an integer kind here, so the callers that must refuse it (asDateTime,
// setAsFloat, and the rounding and day-number branches of setAsVariant) test kind != Boolean
// themselves.
bool isIntegerKind(FieldKind kind) {
  switch (kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::AutoInc:
    case FieldKind::LargeInt:
    case FieldKind::Boolean:
      return true;
    default:
      return false;
  }
}

bool isFloatKind(FieldKind kind) {
  return kind == FieldKind::Float || kind == FieldKind::Currency || kind == FieldKind::BCD;
}

bool isDateKind(FieldKind kind) {
  return kind == FieldKind::Date || kind == FieldKind::Time || kind == FieldKind::DateTime;
}

namespace {

// The stored value as a number, whatever the alternative holding it.
double numberOf(const FieldValue& value) {
  // A string alternative gives 0 rather than an error; callers check the field kind before relying
  // on this.
  if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  return 0;
}

int64_t integerOf(const FieldValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return *i;
  // nearbyint rounds by the current rounding mode, ties to even by default, so 2.5 gives 2 and 3.5
  // gives 4.
  if (const auto* d = std::get_if<double>(&value)) return static_cast<int64_t>(std::nearbyint(*d));
  return 0;
}

const std::string& stringOf(const FieldValue& value) {
  // The function-local static gives the returned reference a lifetime beyond the call for values
  // that hold no string.
  static const std::string empty;
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  return empty;
}

// The value range of an integer kind.
void integerRange(FieldKind kind, int64_t& low, int64_t& high) {
  // Integer, AutoInc and every other kind fall to the int32 default; Boolean never reaches a range
  // check, because storeInteger handles it first.
  switch (kind) {
    case FieldKind::SmallInt:
      low = -32768, high = 32767;
      break;
    case FieldKind::Word:
      low = 0, high = 65535;
      break;
    case FieldKind::LargeInt:
      low = std::numeric_limits<int64_t>::min(), high = std::numeric_limits<int64_t>::max();
      break;
    default:
      low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
      break;
  }
}

// "True"/"False" text for a boolean field: the empty text, a beginning of
// "False" or of "True" in any letter case, else nothing.
std::optional<bool> booleanFromText(const std::string& text) {
  const auto startsWord = [&](const char* word) { return startsWithAscii(word, text); };
  // The empty text begins both words, so testing "False" first makes it false.
  if (startsWord("False")) return false;
  if (startsWord("True")) return true;
  return std::nullopt;
}

// The integer grammar for the width of an integer kind.
std::optional<int64_t> integerFromText(FieldKind kind, const std::string& text) {
  // Only LargeInt uses the 64-bit grammar; the other kinds widen a narrower parse to int64_t, and
  // storeInteger then checks the kind's own range, so "70000" parses for SmallInt but then raises
  // the range error.
  if (kind == FieldKind::LargeInt) return parseInteger64(text);
  const auto value = parseInteger(text);
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace

// dataSet_ starts null, the value NULL and modified() false, by the member initializers.
Field::Field(std::string name, std::string fieldName, FieldKind kind, int size, bool required)
    : name_(std::move(name)),
      fieldName_(std::move(fieldName)),
      kind_(kind),
      size_(size),
      required_(required) {}

// Every rule-checked write ends here and marks the field as set, which is how the data layers tell
// written fields on post.
void Field::store(std::optional<FieldValue> value) {
  value_ = std::move(value);
  modified_ = true;
}

// Unlike store, this leaves modified_ alone, so loading a row on a cursor move does not look like
// an edit.
void Field::loadValue(std::optional<FieldValue> value) { value_ = std::move(value); }

// Goes through store, so setting NULL also counts as a write.
void Field::clear() { store(std::nullopt); }

void Field::invalidValue() const {
  throw DataError("Invalid value for field '" + fieldName_ + "'");
}

void Field::accessError(const char* typeName) const {
  throw DataError("Cannot access field '" + fieldName_ + "' as type " + typeName);
}

// ---------------------------------------------------------------------------
// Reads.

std::string Field::textOf(bool displayCurrency) const {
  // A NULL value gives the empty text for every kind, before the kind is looked at.
  if (!value_) return "";
  const FieldValue& v = *value_;
  const FormatSettings& settings = FormatSettings::current();
  switch (kind_) {
    case FieldKind::String:
    case FieldKind::WideString:
    case FieldKind::Memo:
      return toCodePage(stringOf(v));
    case FieldKind::Blob:
      // Blob bytes are returned unchanged, without the code-page conversion that text kinds get.
      return stringOf(v);
    case FieldKind::Boolean:
      return integerOf(v) != 0 ? "True" : "False";
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::AutoInc:
    case FieldKind::LargeInt:
      return std::to_string(integerOf(v));
    case FieldKind::Currency:
      // text() passes true and shows a Currency value with two fixed decimals; asString() passes
      // false and gets the general float form.
      if (displayCurrency) return floatToFixed(numberOf(v), 2, settings.decimalSeparator);
      return floatToText(numberOf(v), settings.decimalSeparator);
    case FieldKind::Float:
    case FieldKind::BCD:
      return floatToText(numberOf(v), settings.decimalSeparator);
    case FieldKind::Date:
      return dateToText(numberOf(v), settings);
    case FieldKind::Time:
      return timeToText(numberOf(v), settings);
    case FieldKind::DateTime:
      return dateTimeToText(numberOf(v), settings);
    case FieldKind::Unknown:
      break;
  }
  // Only Unknown reaches here; it shows whichever alternative is stored.
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  return floatToText(numberOf(v), settings.decimalSeparator);
}

std::string Field::text() const { return textOf(true); }

std::string Field::asString() const { return textOf(false); }

int32_t Field::asInteger() const {
  if (!value_) return 0;
  const FieldValue& v = *value_;
  // Text kinds go through text(), so the code-page converted string is what gets parsed.
  if (isTextKind(kind_)) return strToInt(text());
  if (isIntegerKind(kind_) || isFloatKind(kind_)) {
    if (const auto* d = std::get_if<double>(&v)) {
      // NaN fails both comparisons, so the negated test raises the invalid value error for it, as
      // for values outside int32 such as 2147483648.
      const double rounded = std::nearbyint(*d);  // ties to even
      if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) invalidValue();
      return static_cast<int32_t>(rounded);
    }
    const int64_t whole = integerOf(v);
    if (whole < std::numeric_limits<int32_t>::min() ||
        whole > std::numeric_limits<int32_t>::max()) {
      invalidValue();
    }
    return static_cast<int32_t>(whole);
  }
  // Date kinds, Blob and Unknown cannot be read as integers.
  accessError("Integer");
}

double Field::asFloat() const {
  if (!value_) return 0;
  if (isTextKind(kind_)) {
    const std::string t = text();
    // The current decimal separator decides the grammar: with ',' the text "1,5" gives 1.5.
    const auto number = parseFloat(t, FormatSettings::current().decimalSeparator);
    if (!number) throw DataError("'" + t + "' is not a valid floating point value");
    return *number;
  }
  // A date kind gives its day number, so 1.5 reads as 1.5.
  if (isIntegerKind(kind_) || isFloatKind(kind_) || isDateKind(kind_)) return numberOf(*value_);
  accessError("Float");
}

double Field::asDateTime() const {
  if (!value_) return 0;
  if (isTextKind(kind_)) {
    const std::string t = text();
    const auto dateTime = parseDateTime(t, FormatSettings::current());
    if (!dateTime) throw DataError("'" + t + "' is not a valid date and time");
    return *dateTime;
  }
  // Integer kinds other than Boolean read as day numbers: an Integer 1 gives 1.0, that is
  // 31.12.1899.
  if (isDateKind(kind_) || isFloatKind(kind_) ||
      (isIntegerKind(kind_) && kind_ != FieldKind::Boolean)) {
    return numberOf(*value_);
  }
  accessError("DateTime");
}

// ---------------------------------------------------------------------------
// Writes.

void Field::storeText(const std::string& text) {
  // WideString keeps the text as given; String and Memo are converted by toCodePage first.
  std::string value = kind_ == FieldKind::WideString ? text : toCodePage(text);
  // The cut counts UTF-8 characters, not bytes, and applies only to String and WideString; Memo is
  // never cut, nor is any field whose size is 0 or less.
  if ((kind_ == FieldKind::String || kind_ == FieldKind::WideString) && size_ > 0 &&
      utf8Length(value) > static_cast<size_t>(size_)) {
    value = utf8Left(value, static_cast<size_t>(size_));
  }
  store(std::move(value));
}

void Field::rangeError(double shown) const {
  int64_t low, high;
  integerRange(kind_, low, high);
  const char sep = FormatSettings::current().decimalSeparator;
  // For a SmallInt and 40000 the message reads "40000 is not a valid value for field 'X'. The
  // allowed range is -32768 to 32767".
  throw DataError(floatToText(shown, sep) + " is not a valid value for field '" + fieldName_ +
                  "'. The allowed range is " + floatToText(static_cast<double>(low), sep) + " to " +
                  floatToText(static_cast<double>(high), sep));
}

void Field::storeInteger(int64_t value) {
  // A Boolean takes any non-zero value as 1 and skips the range check.
  if (kind_ == FieldKind::Boolean) {
    store(FieldValue{int64_t{value != 0 ? 1 : 0}});
    return;
  }
  int64_t low, high;
  integerRange(kind_, low, high);
  if (value < low || value > high) rangeError(static_cast<double>(value));
  store(FieldValue{value});
}

void Field::storeRounded(double value) {
  const double rounded = std::nearbyint(value);  // ties to even
  // 2^63 and beyond do not fit any integer kind.
  if (!(std::fabs(rounded) < 9223372036854775808.0)) rangeError(rounded);
  storeInteger(static_cast<int64_t>(rounded));
}

void Field::storeDateTime(double value) {
  // Rejecting infinities and NaN before splitting keeps them out of the millisecond arithmetic.
  if (!std::isfinite(value)) invalidValue();
  // Splitting after rounding to milliseconds means a value a hair below a midnight counts as the
  // next day.
  const auto parts = detail::splitDateTime(value);
  switch (kind_) {
    case FieldKind::Date:
      // For -1.5 the split gives day -1 and 43200000 ms; a Date keeps -1.0, a Time keeps 0.5, and
      // other kinds keep both parts.
      store(FieldValue{static_cast<double>(parts.day)});
      break;
    case FieldKind::Time:
      store(FieldValue{detail::joinDateTime(0, parts.msec)});
      break;
    default:
      store(FieldValue{detail::joinDateTime(parts.day, parts.msec)});
      break;
  }
}

void Field::setText(const std::string& text) { setAsString(text); }

// Blob and Unknown take the text as raw bytes, without conversion or cut.
void Field::setAsString(const std::string& text) {
  if (isTextKind(kind_)) {
    storeText(text);
    return;
  }
  if (kind_ == FieldKind::Blob || kind_ == FieldKind::Unknown) {
    store(FieldValue{text});
    return;
  }
  // The empty text becomes NULL before any parsing, so for a Boolean it never reaches
  // booleanFromText, where it would mean false.
  if (text.empty()) {
    clear();
    return;
  }
  if (kind_ == FieldKind::Boolean) {
    const auto b = booleanFromText(text);
    if (!b) {
      throw DataError("'" + text + "' is not a valid boolean value for field '" + fieldName_ + "'");
    }
    store(FieldValue{int64_t{*b ? 1 : 0}});
  } else if (isIntegerKind(kind_)) {
    const auto number = integerFromText(kind_, text);
    if (!number) {
      throw DataError("'" + text + "' is not a valid integer value for field '" + fieldName_ + "'");
    }
    storeInteger(*number);
  } else if (isFloatKind(kind_)) {
    const auto number = parseFloat(text, FormatSettings::current().decimalSeparator);
    if (!number) {
      throw DataError("'" + text + "' is not a valid floating point value for field '" +
                      fieldName_ + "'");
    }
    store(FieldValue{*number});
  } else if (isDateKind(kind_)) {
    const auto dateTime = parseDateTime(text, FormatSettings::current());
    if (!dateTime) {
      // The message names what the field's kind holds, but the parse is the same date-and-time
      // grammar for all three.
      const char* what = kind_ == FieldKind::Date   ? "date"
                         : kind_ == FieldKind::Time ? "time"
                                                    : "date and time";
      throw DataError("'" + text + "' is not a valid " + what);
    }
    storeDateTime(*dateTime);
  }
}

void Field::setAsInteger(int32_t value) {
  // For a Boolean this stores 1 for any non-zero value; date kinds, Blob and Unknown raise the
  // access error.
  if (isIntegerKind(kind_)) {
    storeInteger(value);
  } else if (isFloatKind(kind_)) {
    store(FieldValue{static_cast<double>(value)});
  } else if (isTextKind(kind_)) {
    storeText(std::to_string(value));
  } else {
    accessError("Integer");
  }
}

void Field::setAsFloat(double value) {
  // Non-finite values are refused before the kind is considered, so even a text field rejects
  // them.
  if (!std::isfinite(value)) invalidValue();
  if (isFloatKind(kind_)) {
    store(FieldValue{value});
  } else if (isIntegerKind(kind_) && kind_ != FieldKind::Boolean) {
    // Rounds half to even, so 2.5 stores 2 and 40000.4 in a SmallInt raises the range error for
    // 40000.
    storeRounded(value);
  } else if (isTextKind(kind_)) {
    storeText(floatToText(value, FormatSettings::current().decimalSeparator));
  } else if (isDateKind(kind_)) {
    storeDateTime(value);
  } else {
    accessError("Float");
  }
}

void Field::setAsDateTime(double value) {
  if (!std::isfinite(value)) invalidValue();
  // Integer kinds cannot be written as dates, although asDateTime reads them as day numbers.
  if (isDateKind(kind_)) {
    storeDateTime(value);
  } else if (isFloatKind(kind_)) {
    store(FieldValue{value});
  } else if (isTextKind(kind_)) {
    storeText(dateTimeToText(value, FormatSettings::current()));
  } else {
    accessError("DateTime");
  }
}

// Unlike setAsString, every parse failure here raises the general invalid value message.
void Field::setAsVariant(const Variant& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    clear();
  } else if (const auto* i = std::get_if<int32_t>(&value)) {
    if (isTextKind(kind_)) {
      storeText(std::to_string(*i));
    } else if (isIntegerKind(kind_)) {
      storeInteger(*i);
    } else if (isFloatKind(kind_)) {
      store(FieldValue{static_cast<double>(*i)});
    } else if (isDateKind(kind_)) {
      // An int32 becomes a whole day number in a date field; a Time field then keeps only
      // midnight.
      storeDateTime(static_cast<double>(*i));
    } else {
      invalidValue();
    }
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    const FormatSettings& settings = FormatSettings::current();
    if (isTextKind(kind_)) {
      storeText(*s);
    } else if (kind_ == FieldKind::Blob) {
      store(FieldValue{*s});
    } else if (kind_ == FieldKind::Boolean) {
      // Here the empty text is invalid for a Boolean rather than NULL or false.
      const auto b = s->empty() ? std::nullopt : booleanFromText(*s);
      if (!b) invalidValue();
      store(FieldValue{int64_t{*b ? 1 : 0}});
    } else if (isIntegerKind(kind_)) {
      // The integer grammar is tried first and the float grammar second, so "2.5" (with '.' as the
      // separator) rounds to 2 and "3.5" to 4.
      const auto whole = integerFromText(kind_, *s);
      if (whole) {
        storeInteger(*whole);
      } else if (const auto number = parseFloat(*s, settings.decimalSeparator)) {
        storeRounded(*number);
      } else {
        invalidValue();
      }
    } else if (isFloatKind(kind_)) {
      const auto number = parseFloat(*s, settings.decimalSeparator);
      if (!number) invalidValue();
      store(FieldValue{*number});
    } else if (isDateKind(kind_)) {
      const auto dateTime = parseDateTime(*s, settings);
      if (!dateTime) invalidValue();
      storeDateTime(*dateTime);
    } else {
      invalidValue();
    }
  } else if (const auto* d = std::get_if<DateValue>(&value)) {
    if (!std::isfinite(d->dateTime)) invalidValue();
    // Only the day is kept, so even a DateTime field or a text field loses the time of day; the
    // finiteness test above runs before dateOf sees the value.
    const double day = dateOf(d->dateTime);
    if (isDateKind(kind_)) {
      storeDateTime(day);
    } else if (isTextKind(kind_)) {
      storeText(dateTimeToText(day, FormatSettings::current()));
    } else if (isFloatKind(kind_)) {
      store(FieldValue{day});
    } else if (isIntegerKind(kind_) && kind_ != FieldKind::Boolean) {
      // The day number is rounded to an integer; a Boolean raises the invalid value error instead.
      storeRounded(day);
    } else {
      invalidValue();
    }
  }
}

}  // namespace korvel
