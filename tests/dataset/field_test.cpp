// The field rules: setting a field through Text, AsString, AsInteger, AsFloat
// and AsDateTime, and reading it back, kind by kind.
#include "dataset/field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dataset/dates.h"
#include "dataset/format.h"
#include "settings_guard.h"

namespace korvel {
namespace {

// Each test runs under the Turkish format settings: decimal comma and dd.MM.yyyy dates.
class FieldRules : public ::testing::Test {
 protected:
  SettingsGuard turkish_{FormatSettings::turkish()};
};

TEST_F(FieldRules, StringIsCutToItsSizeInCharacters) {
  struct Case {
    int size;
    const char* text;
    const char* stored;
  } const cases[] = {
      {3, "ŞİRKET", "ŞİR"},
      {3, "12345", "123"},
      {3, "ab", "ab"},
      {3, "", ""},
      {3, "   ", "   "},
      {5, "ığüşö", "ığüşö"},
      {0, "uzun metin", "uzun metin"},
      {2, "中Ω€", "??"},  // characters outside the code page become "?" first
  };
  for (const auto& c : cases) {
    for (const FieldKind kind : {FieldKind::String, FieldKind::WideString}) {
      Field f("MYSTOKSIRKOD", "SIRKOD", kind, c.size);
      f.setText(c.text);
      EXPECT_EQ(f.text(), c.stored) << c.text;
      Field g("MYSTOKSIRKOD", "SIRKOD", kind, c.size);
      g.setAsString(c.text);
      EXPECT_EQ(g.asString(), c.stored) << c.text;
    }
  }
  Field f("x", "ADI", FieldKind::String, 3);
  f.setText("");
  EXPECT_FALSE(f.isNull());  // the empty text is a value, not NULL
  EXPECT_EQ(f.value(), std::optional<FieldValue>(std::string()));
}

// Memo and Blob ignore their size of 4 and keep every byte, including a zero byte and bytes that
// are not UTF-8.
TEST_F(FieldRules, MemoAndBlobKeepTheWholeValue) {
  Field memo("x", "STOKOZELIK", FieldKind::Memo, 4);
  memo.setText("uzun açıklama");
  EXPECT_EQ(memo.text(), "uzun açıklama");
  Field blob("x", "RESIM", FieldKind::Blob, 4);
  const std::string bytes("\x89PNG\0\xFF", 6);
  blob.setAsString(bytes);
  EXPECT_EQ(blob.text(), bytes);
  EXPECT_EQ(blob.value(), std::optional<FieldValue>(bytes));
}

// A text written through setText and its outcome: the stored number, NULL, or the exact message of
// the DataError raised.
struct TextSetCase {
  const char* text;
  std::optional<double> value;  // nullopt: NULL
  const char* error;            // nullptr: accepted
};

// Float, Currency and BCD take only the settings' decimal separator, with no thousands separator
// or unit, and an exponent is allowed. Spaces around a number are trimmed, but a text of spaces
// alone is refused, while the empty text sets NULL. "," alone is 0, and an exponent too large for
// a double is refused.
TEST_F(FieldRules, FloatTextByTheNumberGrammar) {
  const TextSetCase cases[] = {
      {"12,5", 12.5, nullptr},
      {"  12,5  ", 12.5, nullptr},
      {"1e3", 1000, nullptr},
      {",", 0, nullptr},
      {"", std::nullopt, nullptr},
      {"-0,25", -0.25, nullptr},
      {"12.5", 0, "'12.5' is not a valid floating point value for field 'KDV'"},
      {"1.234,5", 0, "'1.234,5' is not a valid floating point value for field 'KDV'"},
      {"12,5 TL", 0, "'12,5 TL' is not a valid floating point value for field 'KDV'"},
      {"1,,2", 0, "'1,,2' is not a valid floating point value for field 'KDV'"},
      {"e5", 0, "'e5' is not a valid floating point value for field 'KDV'"},
      {" ", 0, "' ' is not a valid floating point value for field 'KDV'"},
      {"1e400", 0, "'1e400' is not a valid floating point value for field 'KDV'"},
  };
  for (const FieldKind kind : {FieldKind::Float, FieldKind::Currency, FieldKind::BCD}) {
    for (const auto& c : cases) {
      Field f("MYSTOKKDV", "KDV", kind);
      f.setAsFloat(7);  // a value before, to see that a refused text leaves it
      f.setModified(false);
      // errorOf gives the raised DataError's message, or "(none)" when the write raises nothing.
      const std::string message = errorOf([&] { f.setText(c.text); });
      // A refused text leaves both the old value and the modified flag untouched, so the check
      // comes before any write.
      if (c.error) {
        EXPECT_EQ(message, c.error);
        EXPECT_EQ(f.asFloat(), 7);
        EXPECT_FALSE(f.modified());
        continue;
      }
      EXPECT_EQ(message, "(none)") << c.text;
      EXPECT_TRUE(f.modified());
      if (c.value) {
        EXPECT_EQ(f.value(), std::optional<FieldValue>(*c.value)) << c.text;
      } else {
        EXPECT_TRUE(f.isNull()) << c.text;
      }
    }
  }
}

// text and asString write up to 15 significant digits and switch to an exponent for large values,
// so 1/3 becomes 0,333333333333333 and 1e20 becomes 1E20. Under the English settings the separator
// changes for reading and writing alike.
TEST_F(FieldRules, FloatReadsAsTextWithTheSystemSeparator) {
  Field f("x", "FIYAT", FieldKind::Float);
  const std::pair<double, const char*> cases[] = {
      {224, "224"}, {0.5, "0,5"}, {1e20, "1E20"}, {1.0 / 3, "0,333333333333333"}, {-12.5, "-12,5"}};
  for (const auto& [value, text] : cases) {
    f.setAsFloat(value);
    EXPECT_EQ(f.text(), text);
    EXPECT_EQ(f.asString(), text);
    EXPECT_EQ(f.asFloat(), value);
  }
  SettingsGuard english(FormatSettings::english());
  f.setAsFloat(0.5);
  EXPECT_EQ(f.text(), "0.5");
  f.setText("12.5");
  EXPECT_EQ(f.asFloat(), 12.5);
}

// Currency differs from Float only in text, which always shows two decimals; asString keeps the
// short form.
TEST_F(FieldRules, CurrencyShowsTwoDecimalsAsText) {
  Field f("x", "TUTAR", FieldKind::Currency);
  f.setAsFloat(12.5);
  EXPECT_EQ(f.text(), "12,50");
  EXPECT_EQ(f.asString(), "12,5");
}

// Integer text allows a sign and leading spaces but not trailing ones, and hex with "$" or "0x". A
// decimal separator is refused. Integer and AutoInc must fit in 32 bits, which 2147483648 does
// not.
TEST_F(FieldRules, IntegerTextByTheIntegerGrammar) {
  const TextSetCase cases[] = {
      {"3306", 3306, nullptr},
      {"  -42", -42, nullptr},
      {"+7", 7, nullptr},
      {"$FF", 255, nullptr},
      {"0x10", 16, nullptr},
      {"", std::nullopt, nullptr},
      {"0", 0, nullptr},
      {"12,5", 0, "'12,5' is not a valid integer value for field 'HESAPTURU'"},
      {"3306 ", 0, "'3306 ' is not a valid integer value for field 'HESAPTURU'"},
      {" ", 0, "' ' is not a valid integer value for field 'HESAPTURU'"},
      {"abc", 0, "'abc' is not a valid integer value for field 'HESAPTURU'"},
      {"2147483648", 0, "'2147483648' is not a valid integer value for field 'HESAPTURU'"},
  };
  for (const FieldKind kind : {FieldKind::Integer, FieldKind::AutoInc, FieldKind::LargeInt}) {
    for (const auto& c : cases) {
      Field f("MYCARIHESAPTURU", "HESAPTURU", kind);
      const std::string message = errorOf([&] { f.setText(c.text); });
      // LargeInt holds 64 bits, so it takes 2147483648 and has no error to compare.
      if (kind == FieldKind::LargeInt && std::string(c.text) == "2147483648") {
        EXPECT_EQ(f.asFloat(), 2147483648.0);  // fits 64 bits
        continue;
      }
      if (c.error) {
        EXPECT_EQ(message, c.error);
        // A refused integer text leaves a new field NULL and unmodified.
        EXPECT_TRUE(f.isNull());
        EXPECT_FALSE(f.modified());
        continue;
      }
      EXPECT_EQ(message, "(none)") << c.text;
      if (c.value) {
        // Every integer kind stores an int64_t, and text writes it in plain decimal, so "$FF"
        // reads back as "255".
        EXPECT_EQ(f.value(), std::optional<FieldValue>(static_cast<int64_t>(*c.value)));
        EXPECT_EQ(f.asInteger(), static_cast<int32_t>(*c.value));
        EXPECT_EQ(f.text(), std::to_string(static_cast<int64_t>(*c.value)));
      } else {
        EXPECT_TRUE(f.isNull());
      }
    }
  }
}

TEST_F(FieldRules, SmallIntAndWordCheckTheirRange) {
  Field small("x", "KOD", FieldKind::SmallInt);
  small.setText("-32768");
  EXPECT_EQ(small.asInteger(), -32768);
  EXPECT_EQ(errorOf([&] { small.setText("40000"); }),
            "40000 is not a valid value for field 'KOD'. The allowed range is -32768 to 32767");
  EXPECT_EQ(small.asInteger(), -32768);
  Field word("x", "ADET", FieldKind::Word);
  EXPECT_EQ(errorOf([&] { word.setAsInteger(-1); }),
            "-1 is not a valid value for field 'ADET'. The allowed range is 0 to 65535");
  word.setAsFloat(65534.5);  // rounds half to even
  EXPECT_EQ(word.asInteger(), 65534);
  Field whole("x", "SAYI", FieldKind::Integer);
  EXPECT_EQ(errorOf([&] { whole.setAsFloat(3e9); }),
            "3000000000 is not a valid value for field 'SAYI'. The allowed range is -2147483648 "
            "to 2147483647");
  whole.setAsFloat(2.5);
  EXPECT_EQ(whole.asInteger(), 2);
  whole.setAsFloat(-3.5);
  EXPECT_EQ(whole.asInteger(), -4);
}

// Prefixes such as "t" and "fa" are accepted regardless of case, and the full word is shown. A
// text that is no such prefix is refused, and the empty text sets NULL.
TEST_F(FieldRules, BooleanText) {
  Field f("x", "AKTIF", FieldKind::Boolean);
  const std::pair<const char*, const char*> cases[] = {
      {"True", "True"}, {"t", "True"}, {"FALSE", "False"}, {"fa", "False"}};
  for (const auto& [text, shown] : cases) {
    f.setText(text);
    EXPECT_EQ(f.text(), shown) << text;
  }
  EXPECT_EQ(errorOf([&] { f.setText("evet"); }),
            "'evet' is not a valid boolean value for field 'AKTIF'");
  f.setText("");
  EXPECT_TRUE(f.isNull());
}

// Date drops the time part and Time drops the day, so a Time reads back as the fraction alone.
// DateTime keeps both and leaves the time out of its text at midnight.
TEST_F(FieldRules, DateKeepsOnlyItsDay) {
  const double day = encodeDate(2024, 3, 5);
  const double moment = day + encodeTime(14, 7, 9);
  Field date("x", "FISTAR", FieldKind::Date);
  date.setAsDateTime(moment);
  EXPECT_EQ(date.asDateTime(), day);
  EXPECT_EQ(date.text(), "05.03.2024");
  Field time("x", "SAAT", FieldKind::Time);
  time.setAsDateTime(moment);
  EXPECT_DOUBLE_EQ(time.asDateTime(), encodeTime(14, 7, 9));
  EXPECT_EQ(time.text(), "14:07:09");
  Field whole("x", "ZAMAN", FieldKind::DateTime);
  whole.setAsDateTime(moment);
  EXPECT_EQ(whole.asDateTime(), moment);
  EXPECT_EQ(whole.text(), "05.03.2024 14:07:09");
  whole.setAsDateTime(day);
  EXPECT_EQ(whole.text(), "05.03.2024");
  // Before 1899: the day is the whole part towards zero.
  date.setAsDateTime(-1.5);
  EXPECT_EQ(date.asDateTime(), -1);
}

// Each date kind names itself in its refusal message; the empty text sets NULL rather than
// raising.
TEST_F(FieldRules, DateText) {
  Field date("x", "VADETAR", FieldKind::Date);
  date.setText("05.03.2024");
  EXPECT_EQ(date.asDateTime(), encodeDate(2024, 3, 5));
  date.setText("");
  EXPECT_TRUE(date.isNull());
  EXPECT_EQ(errorOf([&] { date.setText("31.02.2024"); }), "'31.02.2024' is not a valid date");
  Field time("x", "SAAT", FieldKind::Time);
  EXPECT_EQ(errorOf([&] { time.setText("25:00"); }), "'25:00' is not a valid time");
  Field whole("x", "ZAMAN", FieldKind::DateTime);
  EXPECT_EQ(errorOf([&] { whole.setText("dün"); }), "'dün' is not a valid date and time");
}

// A NULL field of each listed kind reads as empty text and as zero through every accessor. Zero as
// a date is 30.12.1899.
TEST_F(FieldRules, NullReads) {
  for (const FieldKind kind : {FieldKind::String, FieldKind::WideString, FieldKind::Integer,
                               FieldKind::LargeInt, FieldKind::Float, FieldKind::Currency,
                               FieldKind::Date, FieldKind::DateTime, FieldKind::Memo}) {
    Field f("x", "C", kind, 10);
    EXPECT_TRUE(f.isNull()) << kindName(kind);
    EXPECT_EQ(f.text(), "") << kindName(kind);
    EXPECT_EQ(f.asString(), "") << kindName(kind);
    EXPECT_EQ(f.asInteger(), 0) << kindName(kind);
    EXPECT_EQ(f.asFloat(), 0) << kindName(kind);
    EXPECT_EQ(f.asDateTime(), 0) << kindName(kind);
  }
  Field date("x", "Vade", FieldKind::DateTime);
  int y, m, d;
  decodeDate(date.asDateTime(), y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991230);
}

// A text field converts when read, by the same grammars as setText: "12,5" is a float but not an
// integer, and "1.234" is no float under the Turkish settings. Messages from these reads carry no
// field name.
TEST_F(FieldRules, ReadsAcrossKinds) {
  Field text("x", "ALISFIYATI", FieldKind::WideString, 20);
  text.loadValue(std::string("12,5"));
  EXPECT_EQ(text.asFloat(), 12.5);
  EXPECT_EQ(errorOf([&] { (void)text.asInteger(); }), "'12,5' is not a valid integer value");
  text.loadValue(std::string("1.234"));
  EXPECT_EQ(errorOf([&] { (void)text.asFloat(); }), "'1.234' is not a valid floating point value");
  text.loadValue(std::string("42"));
  EXPECT_EQ(text.asInteger(), 42);
  text.loadValue(std::string("05.03.2024"));
  EXPECT_EQ(text.asDateTime(), encodeDate(2024, 3, 5));

  // A Float read as an integer is rounded half to even, so 2.5 gives 2, and it fails once the
  // value leaves 32 bits, as 1e12 does.
  Field number("x", "MIKTARI", FieldKind::Float);
  number.setAsFloat(2.5);
  EXPECT_EQ(number.asInteger(), 2);
  number.setAsFloat(1e12);
  EXPECT_EQ(errorOf([&] { (void)number.asInteger(); }), "Invalid value for field 'MIKTARI'");

  Field whole("x", "KODU", FieldKind::Integer);
  whole.setAsInteger(-17);
  EXPECT_EQ(whole.asFloat(), -17);
  EXPECT_EQ(whole.text(), "-17");

  // DateTime reads as a float but not as an integer, and Blob cannot be read as a number at all.
  Field date("x", "Vade", FieldKind::DateTime);
  date.setAsDateTime(45356.5);
  EXPECT_EQ(date.asFloat(), 45356.5);
  EXPECT_EQ(errorOf([&] { (void)date.asInteger(); }), "Cannot access field 'Vade' as type Integer");
  Field blob("x", "RESIM", FieldKind::Blob);
  blob.setAsString("xy");
  EXPECT_EQ(errorOf([&] { (void)blob.asFloat(); }), "Cannot access field 'RESIM' as type Float");
}

// WideString keeps the loaded bytes as they are and converts to the code page only when read as
// text. loadValue does not set modified.
TEST_F(FieldRules, WideTextReadsInTheCodePage) {
  Field f("taksitad", "adı", FieldKind::WideString, 255);
  f.loadValue(std::string("Ağaç 中"));
  EXPECT_EQ(f.text(), "Ağaç ?");
  EXPECT_EQ(f.value(), std::optional<FieldValue>(std::string("Ağaç 中")));  // stored as loaded
  EXPECT_FALSE(f.modified());
}

// A number or date written into a String field is stored as its text in the current settings and
// then cut to the size, so 1/3 in size 3 becomes "0,3".
TEST_F(FieldRules, OtherWritesIntoStringFields) {
  Field f("x", "ACIKLAMA", FieldKind::String, 240);
  f.setAsFloat(12.5);
  EXPECT_EQ(f.text(), "12,5");
  f.setAsInteger(-3);
  EXPECT_EQ(f.text(), "-3");
  f.setAsDateTime(encodeDate(2024, 3, 5));
  EXPECT_EQ(f.text(), "05.03.2024");
  Field short3("x", "SIRKOD", FieldKind::String, 3);
  short3.setAsFloat(1.0 / 3);
  EXPECT_EQ(short3.text(), "0,3");
}

// loadValue fills the field without marking it, while clear and every set call mark it.
// setModified(false) resets the flag.
TEST_F(FieldRules, WritesMarkTheFieldAndLoadsDoNot) {
  Field f("x", "C", FieldKind::Float);
  f.loadValue(1.5);
  EXPECT_FALSE(f.modified());
  EXPECT_EQ(f.asFloat(), 1.5);
  f.clear();
  EXPECT_TRUE(f.modified());
  EXPECT_TRUE(f.isNull());
  f.setModified(false);
  f.setAsFloat(2);
  EXPECT_TRUE(f.modified());
}

// Infinity and NaN are refused by setAsFloat and setAsDateTime alike, before anything is stored,
// so the field stays NULL and unmodified.
TEST_F(FieldRules, NonFiniteNumbersAreRefused) {
  Field f("x", "FIYAT", FieldKind::Float);
  for (const double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_EQ(errorOf([&] { f.setAsFloat(bad); }), "Invalid value for field 'FIYAT'");
    EXPECT_EQ(errorOf([&] { f.setAsDateTime(bad); }), "Invalid value for field 'FIYAT'");
  }
  EXPECT_TRUE(f.isNull());
  EXPECT_FALSE(f.modified());
}

}  // namespace
}  // namespace korvel
