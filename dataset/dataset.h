// The dataset and field model shared by the Access and MySQL layers: field
// kinds, field values, the rules by which a field takes and gives a text, a
// number or a date, and the navigation interface of a dataset.
//
// Texts are UTF-8 std::strings throughout; a text read from a database holds
// only characters of the Windows Turkish code page (1254), see toCodePage().
// Dates and times are day numbers: whole days since 30 December 1899 plus the
// time of day as a fraction (day 0 is 30.12.1899 00:00).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dataset/nameindex.h"

namespace korvel {

// An error raised by a data layer. Its message is the whole text that the
// window's error box shows (before the box adds its full stop).
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------
// Format settings: the decimal separator and date format of the user's locale,
// read once at start-up; tests set them explicitly.
struct FormatSettings {
  char decimalSeparator = '.';
  char thousandSeparator = ',';
  char dateSeparator = '.';
  char timeSeparator = ':';
  std::string shortDateFormat = "dd.MM.yyyy";  // d, dd, M, MM, yy, yyyy and the separator
  // H, HH (24 hours), h, hh (12 hours), m, mm, s, ss, tt (AM/PM) and ':' for the separator.
  std::string longTimeFormat = "HH:mm:ss";

  static FormatSettings& current();
  // Settings of the locale named by LC_ALL / LC_NUMERIC / LANG ("tr_TR.UTF-8" gives the comma).
  static FormatSettings fromEnvironment();
  static FormatSettings turkish();  // ',' '.' '.' ':' "dd.MM.yyyy" "HH:mm:ss"
  static FormatSettings english();  // '.' ',' '/' ':' "M/d/yyyy" "h:mm:ss tt"
};

// ---------------------------------------------------------------------------
// Conversions that follow the class library's rules.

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
// A double as text: at most 15 significant digits, no trailing zeros, the
// given decimal separator, exponent form "1E20" where the plain form would be
// too long (as the class library's general float format).
std::string floatToText(double value, char decimalSeparator);
// The shortest decimal text that reads back as the same double, with "." as
// the separator (224, 0.5, 1E20, 0.1): the form written into SQL statements.
// Raises DataError for NaN and infinity.
std::string floatToSql(double value);
// Fixed notation with the given number of decimals ("12,50"), as a currency
// field shows its value.
std::string floatToFixed(double value, int decimals, char decimalSeparator);

// Dates as day numbers.
double encodeDate(int year, int month, int day);
double encodeTime(int hour, int minute, int second, int msec = 0);
void decodeDate(double dateTime, int& year, int& month, int& day);
void decodeTime(double dateTime, int& hour, int& minute, int& second, int& msec);
// The day and the time of day of a day number. The class library splits a
// negative day number into its whole part (towards zero) and the absolute
// value of its fraction, after rounding to milliseconds: -1.5 is 29.12.1899 12:00.
double dateOf(double dateTime);  // the day, time of day dropped
double timeOf(double dateTime);  // the time of day, as a fraction of a day
double today();                  // the local date at midnight, taken now
// The clock that today() reads, as seconds since the epoch. Tests replace it
// to let a run cross midnight; an empty function restores the system clock.
void setClockForTests(std::function<std::time_t()> clock);
// The day number as text in the settings' short date format (with a time of
// day appended when it has one), as a string field shows a date.
std::string dateTimeToText(double dateTime, const FormatSettings& settings);
// The day only, in the short date format; the time of day only, in the long time format.
std::string dateToText(double dateTime, const FormatSettings& settings);
std::string timeToText(double dateTime, const FormatSettings& settings);
// Text to a date-time by the settings' short date format; nullopt when invalid.
// Accepts the date (day, month and year in the format's order, separated by the
// date separator; the year may be left out or given with two digits), a time
// "h:m[:s[.ms]]" with an optional AM/PM after it, or both, separated by blanks.
std::optional<double> parseDateTime(const std::string& text, const FormatSettings& settings);

// UTF-8 text turned into the system's code page (1254): each character that
// code page lacks becomes "?". The result is UTF-8 again.
std::string toCodePage(const std::string& utf8);
// Number of characters of a UTF-8 text, and its first n characters.
// A byte that is not part of well-formed UTF-8 counts as one character.
size_t utf8Length(const std::string& utf8);
std::string utf8Left(const std::string& utf8, size_t characters);
// UTF-8 text to code page 1254 bytes ("?" for what the code page lacks) and back.
std::string utf8ToCp1254(const std::string& utf8);
std::string cp1254ToUtf8(const std::string& bytes);

// ---------------------------------------------------------------------------
// Field kinds, with the kind names the messages use.
enum class FieldKind {
  Unknown,
  String,
  WideString,
  SmallInt,
  Integer,
  Word,
  AutoInc,
  LargeInt,
  Float,
  Currency,
  BCD,
  Date,
  Time,
  DateTime,
  Memo,
  Blob,
  Boolean,
};
// "String", "WideString", "SmallInt", "Integer", "Word", "AutoInc", "LargeInt",
// "Float", "Currency", "BCD", "Date", "Time", "DateTime", "Memo", "Blob",
// "Boolean", "Unknown".
const char* kindName(FieldKind kind);
bool isTextKind(FieldKind kind);     // String, WideString, Memo
bool isIntegerKind(FieldKind kind);  // SmallInt, Integer, Word, AutoInc, LargeInt, Boolean
bool isFloatKind(FieldKind kind);    // Float, Currency, BCD
bool isDateKind(FieldKind kind);     // Date, Time, DateTime

// A stored value: integers as int64_t, floats and day numbers as double,
// texts (UTF-8) and blob bytes as std::string. NULL is an empty optional.
using FieldValue = std::variant<int64_t, double, std::string>;

// A typed value written through Field::setAsVariant.
struct DateValue {
  double dateTime;
};
using Variant = std::variant<std::monostate, int32_t, std::string, DateValue>;

// ---------------------------------------------------------------------------
// A field: one named, typed column object of a dataset. It holds the current
// row's value; the dataset loads it when the cursor moves and reads it on post.
class DataSet;

class Field {
 public:
  // name: the component name ("MYSTOKSIRKOD"); fieldName: the column ("SIRKOD").
  Field(std::string name, std::string fieldName, FieldKind kind, int size = 0,
        bool required = false);

  const std::string& name() const { return name_; }
  const std::string& fieldName() const { return fieldName_; }
  FieldKind kind() const { return kind_; }
  int size() const { return size_; }  // characters, for String and WideString
  void setSize(int size) { size_ = size; }
  bool required() const { return required_; }
  void setRequired(bool required) { required_ = required; }
  DataSet* dataSet() const { return dataSet_; }
  void setDataSet(DataSet* dataSet) { dataSet_ = dataSet; }

  // Reads.
  bool isNull() const { return !value_.has_value(); }
  std::string text() const;      // NULL gives ""
  int32_t asInteger() const;     // NULL gives 0
  double asFloat() const;        // NULL gives 0
  double asDateTime() const;     // NULL gives 0 (30.12.1899)
  std::string asString() const;  // as text(), but a Currency field in general float form

  // Writes, by the field rules; each raises DataError with the rule's message.
  // Texts go into string fields cut to size() characters (no cut when size()
  // is 0 or less); numeric and date fields parse them, the empty text giving
  // NULL. Between kinds: numbers round half to even into integer fields (with
  // the range error of SmallInt, Word, Integer), dates become day numbers in
  // float fields and texts in string fields; a read or write that a kind
  // cannot serve raises "Cannot access field '%s' as type %s".
  void setText(const std::string& text);
  void setAsString(const std::string& text);
  void setAsInteger(int32_t value);
  void setAsFloat(double value);
  void setAsDateTime(double value);
  void setAsVariant(const Variant& value);
  void clear();  // NULL

  // For the data layers: the stored value as it is, and whether the field was
  // written since the row was appended or put into edit state.
  const std::optional<FieldValue>& value() const { return value_; }
  void loadValue(std::optional<FieldValue> value);  // no rules, no cut, not marked as set
  bool modified() const { return modified_; }
  void setModified(bool modified) { modified_ = modified; }

 private:
  void store(std::optional<FieldValue> value);
  [[noreturn]] void invalidValue() const;
  [[noreturn]] void accessError(const char* typeName) const;
  std::string textOf(bool displayCurrency) const;
  void storeText(const std::string& text);
  [[noreturn]] void rangeError(double shown) const;
  void storeInteger(int64_t value);
  void storeRounded(double value);
  void storeDateTime(double value);

  std::string name_;
  std::string fieldName_;
  FieldKind kind_;
  int size_;
  bool required_;
  DataSet* dataSet_ = nullptr;
  std::optional<FieldValue> value_;
  bool modified_ = false;
};

// ---------------------------------------------------------------------------
// A dataset: a named record set with persistent fields (made by the form
// definition) or fields made from the result's columns when it opens.
class DataSet {
 public:
  explicit DataSet(std::string name);
  virtual ~DataSet();
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  const std::string& name() const { return name_; }

  // Persistent fields, in stored order. The dataset owns them.
  Field& addField(const std::string& componentName, const std::string& fieldName, FieldKind kind,
                  int size = 0, bool required = false);
  const std::vector<std::unique_ptr<Field>>& fields() const { return fields_; }
  // The field of the column of that name, letters compared without regard to
  // case; nullptr / DataError "<name>: Field '<fieldName>' not found".
  Field* findField(const std::string& fieldName) const;
  Field& fieldByName(const std::string& fieldName) const;

  virtual void open() = 0;
  virtual void close() = 0;
  virtual bool active() const = 0;
  virtual void first() = 0;
  virtual void next() = 0;
  virtual bool eof() const = 0;
  virtual int recordCount() const = 0;
  virtual int recNo() const = 0;  // 1-based position of the current row; 0 without one

 protected:
  // Drops every field (those made from a result's columns, at close).
  void dropFields();
  // The error "<dataset>: <message>".
  DataError error(const std::string& message) const;
  // "<name>: Cannot perform this operation on a closed dataset" unless active.
  void requireActive() const;

  // Binds the persistent fields, in stored order, each to the first result
  // column of its name (`columns` indexes the result's column names). The
  // first field that finds no column raises "<name>: Field '%s' not found",
  // the first whose column is of a kind that `accepts` refuses raises
  // "<name>: Type mismatch for field '%s', expecting: %s actual: %s".
  // bind(field, column) is called for each field that passed, in order.
  template <class ColumnKind, class Accepts, class Bind>
  void bindPersistentFields(const NameIndex& columns, ColumnKind&& columnKind, Accepts&& accepts,
                            Bind&& bind) const {
    for (const auto& field : fields_) {
      const size_t column = columns.find(field->fieldName());
      if (column == NameIndex::npos) throw notFound(field->fieldName());
      const FieldKind actual = columnKind(column);
      if (!accepts(field->kind(), actual)) throw typeMismatch(*field, actual);
      bind(*field, column);
    }
  }

 private:
  DataError notFound(const std::string& fieldName) const;
  DataError typeMismatch(const Field& field, FieldKind actual) const;

  std::string name_;
  std::vector<std::unique_ptr<Field>> fields_;
  // The fields by column name, made again at the first look-up after the
  // fields changed.
  mutable NameIndex fieldIndex_;
  mutable bool fieldIndexStale_ = true;
};

// Letters compared without regard to case, for ASCII, Latin-1 and the Turkish
// letters; the four letters I, ı, İ and i all count as one ("adı" is "ADI").
bool sameName(std::string_view a, std::string_view b);
// A hash of a name that is the same for names that sameName() counts as one.
size_t nameHash(std::string_view name);

// ASCII letter case, whatever the C library's locale (in the Turkish one
// tolower('I') is not 'i'): keywords, keys and other fixed words.
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace korvel
