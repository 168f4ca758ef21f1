// Typed values written through AsVariant, converted to the field's kind.
#include <gtest/gtest.h>

#include "dataset/dates.h"
#include "dataset/field.h"
#include "dataset/format.h"
#include "settings_guard.h"

namespace korvel {
namespace {

// One AsVariant write: a field of that kind and size, the value written, and the outcome expected.
struct VariantCase {
  FieldKind kind;
  int size;
  Variant value;
  std::optional<FieldValue> stored;  // nullopt with an empty error: NULL
  const char* error;                 // nullptr: accepted
};

TEST(AsVariant, ConvertsToTheFieldKind) {
  // Turkish settings give ',' as the decimal separator and a dd.MM.yyyy date text, which the
  // string cases below depend on.
  SettingsGuard turkish(FormatSettings::turkish());
  // The day's serial is 45356, as the integer rows assert, and moment adds 14:07:09 to it as a
  // fraction of a day.
  const double day = encodeDate(2024, 3, 5);
  const double moment = day + encodeTime(14, 7, 9);
  const char* invalid = "Invalid value for field 'COL'";
  const std::string s = "ŞİRKET";
  // Rules fixed by the table: a string field's size counts characters, not UTF-8 bytes, so size 3
  // keeps "ŞİR", while a memo ignores its size; a non-zero integer stores 1 in a boolean; a float
  // text in an integer field rounds half to even, "12,5" to 12 and "13,5" to 14; a date keeps only
  // its day in date and datetime fields; a blob takes no value here.
  const VariantCase cases[] = {
      // An integer: the number in a numeric field, its digits in a string field.
      {FieldKind::Integer, 0, int32_t{7}, FieldValue{int64_t{7}}, nullptr},
      {FieldKind::SmallInt, 0, int32_t{-7}, FieldValue{int64_t{-7}}, nullptr},
      {FieldKind::LargeInt, 0, int32_t{7}, FieldValue{int64_t{7}}, nullptr},
      {FieldKind::Float, 0, int32_t{7}, FieldValue{7.0}, nullptr},
      {FieldKind::String, 10, int32_t{-1234}, FieldValue{std::string("-1234")}, nullptr},
      {FieldKind::String, 2, int32_t{1234}, FieldValue{std::string("12")}, nullptr},
      {FieldKind::Boolean, 0, int32_t{5}, FieldValue{int64_t{1}}, nullptr},
      {FieldKind::Date, 0, int32_t{45356}, FieldValue{day}, nullptr},
      {FieldKind::Blob, 0, int32_t{1}, std::nullopt, invalid},
      // A string: the text in a string field, read as a number or a date elsewhere.
      {FieldKind::String, 3, s, FieldValue{std::string("ŞİR")}, nullptr},
      {FieldKind::String, 10, std::string(""), FieldValue{std::string("")}, nullptr},
      {FieldKind::Memo, 4, s, FieldValue{s}, nullptr},
      {FieldKind::Float, 0, std::string("12,5"), FieldValue{12.5}, nullptr},
      {FieldKind::Float, 0, std::string(" 1e3 "), FieldValue{1000.0}, nullptr},
      {FieldKind::Float, 0, std::string("12.5"), std::nullopt, invalid},
      {FieldKind::Float, 0, std::string(""), std::nullopt, invalid},
      {FieldKind::Integer, 0, std::string("42"), FieldValue{int64_t{42}}, nullptr},
      {FieldKind::Integer, 0, std::string("$10"), FieldValue{int64_t{16}}, nullptr},
      {FieldKind::Integer, 0, std::string("12,5"), FieldValue{int64_t{12}}, nullptr},
      {FieldKind::Integer, 0, std::string("13,5"), FieldValue{int64_t{14}}, nullptr},
      {FieldKind::Integer, 0, std::string("abc"), std::nullopt, invalid},
      {FieldKind::Integer, 0, std::string(""), std::nullopt, invalid},
      {FieldKind::Date, 0, std::string("05.03.2024"), FieldValue{day}, nullptr},
      {FieldKind::DateTime, 0, std::string("05.03.2024 14:07:09"), FieldValue{moment}, nullptr},
      {FieldKind::Date, 0, std::string("yarın"), std::nullopt, invalid},
      {FieldKind::Boolean, 0, std::string("True"), FieldValue{int64_t{1}}, nullptr},
      {FieldKind::Boolean, 0, std::string("evet"), std::nullopt, invalid},
      // A date: that day at midnight in date fields, its text in string fields.
      {FieldKind::Date, 0, DateValue{moment}, FieldValue{day}, nullptr},
      {FieldKind::DateTime, 0, DateValue{moment}, FieldValue{day}, nullptr},
      {FieldKind::DateTime, 0, DateValue{day}, FieldValue{day}, nullptr},
      {FieldKind::String, 20, DateValue{day}, FieldValue{std::string("05.03.2024")}, nullptr},
      {FieldKind::String, 5, DateValue{day}, FieldValue{std::string("05.03")}, nullptr},
      {FieldKind::Float, 0, DateValue{day}, FieldValue{day}, nullptr},
      {FieldKind::Integer, 0, DateValue{day}, FieldValue{int64_t{45356}}, nullptr},
      {FieldKind::Blob, 0, DateValue{day}, std::nullopt, invalid},
      {FieldKind::Boolean, 0, DateValue{day}, std::nullopt, invalid},
      // No value: NULL.
      {FieldKind::String, 10, std::monostate{}, std::nullopt, nullptr},
      {FieldKind::Float, 0, std::monostate{}, std::nullopt, nullptr},
  };
  int row = 0;
  for (const auto& c : cases) {
    ++row;
    Field f("MYCARICOL", "COL", c.kind, c.size);
    // Rows that expect NULL first get a value, so the NULL seen afterwards comes from setAsVariant
    // and not from the field's empty start.
    if (c.error == nullptr && !c.stored) f.setAsString("1");  // to see it become NULL
    // Clearing the flag lets the checks below see only what setAsVariant did: a rejected value
    // must leave the field unmodified, an accepted one must mark it.
    f.setModified(false);
    const std::string message = errorOf([&] { f.setAsVariant(c.value); });
    if (c.error) {
      EXPECT_EQ(message, c.error) << "row " << row;
      EXPECT_FALSE(f.modified()) << "row " << row;
      continue;
    }
    EXPECT_EQ(message, "(none)") << "row " << row;
    EXPECT_EQ(f.value(), c.stored) << "row " << row;
    EXPECT_TRUE(f.modified()) << "row " << row;
  }
}

TEST(AsVariant, RangeErrorsKeepTheirOwnMessage) {
  // A value outside a small integer's range gets the range message naming the bounds, not the
  // generic "Invalid value" one.
  Field f("x", "ADET", FieldKind::SmallInt);
  EXPECT_EQ(errorOf([&] { f.setAsVariant(int32_t{70000}); }),
            "70000 is not a valid value for field 'ADET'. The allowed range is -32768 to 32767");
}

TEST(AsVariant, DateTextFollowsTheSystemFormat) {
  // With English settings the date text follows M/d/yyyy, and the half day of time in the value
  // does not appear in the string.
  SettingsGuard english(FormatSettings::english());
  Field f("x", "ACILISTARIHI", FieldKind::String, 20);
  f.setAsVariant(DateValue{encodeDate(2024, 3, 5) + 0.5});
  EXPECT_EQ(f.text(), "3/5/2024");
}

}  // namespace
}  // namespace korvel
