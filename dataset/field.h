// Fields: field kinds, field values, and the rules by which a field takes and
// gives a text, a number or a date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "dataset/error.h"

namespace korvel {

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

}  // namespace korvel
