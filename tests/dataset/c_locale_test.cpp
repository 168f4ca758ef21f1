// Numbers, names and fixed words come out the same whatever the C library's
// locale is.
#include <gtest/gtest.h>

#include "dataset/ascii.h"
#include "dataset/codepage.h"
#include "dataset/field.h"
#include "dataset/format.h"
#include "dataset/numbers.h"
#include "tests/support/turkish_c_locale.h"

namespace korvel {
namespace {

using TurkishCLocaleTest = test::TurkishCLocale;

TEST_F(TurkishCLocaleTest, FloatTextsKeepTheirSeparator) {
  EXPECT_EQ(floatToText(2.5, '.'), "2.5");
  EXPECT_EQ(floatToText(2.5, ','), "2,5");
  EXPECT_EQ(floatToText(1.0 / 3, ','), "0,333333333333333");
  EXPECT_EQ(floatToText(1e20, ','), "1E20");
  EXPECT_EQ(floatToText(-0.00001, ','), "-1E-5");
  EXPECT_EQ(floatToFixed(12.5, 2, ','), "12,50");
  EXPECT_EQ(floatToFixed(-3, 2, '.'), "-3.00");
  EXPECT_EQ(floatToSql(2.5), "2.5");
  EXPECT_EQ(parseFloat("12,5", ','), 12.5);
}

TEST_F(TurkishCLocaleTest, FieldsReadAndWriteAsInTheCLocale) {
  Field f("XF", "F", FieldKind::Float);
  f.setAsFloat(1234.25);
  EXPECT_EQ(f.text(), floatToText(1234.25, FormatSettings::current().decimalSeparator));
  Field b("XB", "B", FieldKind::Boolean);
  b.setText("TRUE");
  EXPECT_EQ(b.asInteger(), 1);
  b.setText("fals");
  EXPECT_EQ(b.asInteger(), 0);
  EXPECT_TRUE(sameName("HOST_IP", "Host_IP"));
}

// The fixed words of keys, keywords and AM/PM: in the Turkish C locale
// toupper('i') is not 'I', so these compare ASCII letters themselves.
TEST_F(TurkishCLocaleTest, FixedWordsCompareAsciiLettersOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"Provider", "PROVIDER", true},
      {"data source", "Data Source", true},
      {"select", "SELECT", true},
      {"where", "wher", false},
      {"ı", "I", false},
      {"İ", "i", false},
      {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(sameAscii(c.a, c.b), c.same) << c.a << " / " << c.b;
  EXPECT_EQ(asciiLowered("SELECT Kodu FROM İL"), "select kodu from İl");
  EXPECT_TRUE(startsWithAscii("pm 12", "PM"));
  EXPECT_TRUE(startsWithAscii("False", "fAL"));
  EXPECT_FALSE(startsWithAscii("P", "PM"));
  for (const char c : std::string("azAZ09_\xC4")) EXPECT_TRUE(isNameByte(c)) << c;
  for (const char c : std::string(" .,;'[]()*=")) EXPECT_FALSE(isNameByte(c)) << c;
}

}  // namespace
}  // namespace korvel
