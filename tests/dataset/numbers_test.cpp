// Integer and float texts: the grammars, the general float text and the SQL text.
#include "dataset/numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace korvel {
namespace {

// value is nullopt where parseInteger must reject the text.
struct IntegerCase {
  const char* text;
  std::optional<int32_t> value;
};

TEST(ParseInteger, AcceptsTheClassLibraryGrammarOnly) {
  // The grammar pinned down here: leading spaces but no tab or trailing space, one optional sign,
  // then decimal digits or hex digits after "$", "x", "X", "0x" or "0X". Hex texts are read as 32
  // raw bits, so "$FFFFFFFF" is -1 and "$80000000" the minimum, while a ninth significant hex
  // digit or a decimal value outside the int32 range is rejected.
  const IntegerCase cases[] = {
      {"3306", 3306},
      {"03306", 3306},
      {"+3306", 3306},
      {"$CEA", 3306},
      {"$cea", 3306},
      {"  3306", 3306},
      {"x10", 16},
      {"X10", 16},
      {"0x10", 16},
      {"0X10", 16},
      {"-$10", -16},
      {"-17", -17},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"$FFFFFFFF", -1},
      {"$80000000", std::numeric_limits<int32_t>::min()},
      {"$000000000001", 1},  // leading zeros are not significant
      {"3306 ", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$100000000", std::nullopt},
      {"0x1G", std::nullopt},
      {"12a", std::nullopt},
      {"1.0", std::nullopt},
      {"- 5", std::nullopt},
      {"\t5", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseInteger(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(ParseInteger, SixtyFourBitWidth) {
  EXPECT_EQ(parseInteger64("9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(parseInteger64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(parseInteger64("9223372036854775808"), std::nullopt);
  // At 64 bits the hex wrap happens only at sixteen digits, so "$FFFFFFFF" now stays positive.
  EXPECT_EQ(parseInteger64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(parseInteger64("$FFFFFFFF"), 4294967295);
  EXPECT_EQ(parseInteger64("3306 "), std::nullopt);
}

TEST(StrToInt, RaisesWithTheTextInTheMessage) {
  EXPECT_EQ(strToInt("  3306"), 3306);
  const char* bad[] = {"", "3306 ", "abc"};
  // strToInt accepts what parseInteger accepts and otherwise raises DataError quoting the text as
  // given, so the empty text shows as ''.
  for (const char* text : bad) {
    try {
      strToInt(text);
      ADD_FAILURE() << "accepted \"" << text << '"';
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

struct FloatCase {
  const char* text;
  std::optional<double> value;
};

TEST(ParseFloat, GrammarWithTheTurkishComma) {
  // Unlike integers, float texts may carry spaces on both sides. A lone separator, or an exponent
  // letter with no digits, reads as 0 for that part, but some digit or separator must come before
  // "e". An underflowing result becomes 0 while an overflowing one is rejected, as are a point,
  // digit grouping, a second separator and tabs.
  const FloatCase cases[] = {
      {"12,5", 12.5},
      {"  12,5  ", 12.5},
      {"1e3", 1000},
      {"1E3", 1000},
      {"1e+3", 1000},
      {"25e-1", 2.5},
      {",", 0},
      {"-,", 0},
      {",5", 0.5},
      {"5,", 5},
      {"-12,5", -12.5},
      {"+12,5", 12.5},
      {"1e", 1},  // an exponent without digits counts as 0
      {"1e-", 1},
      {",e5", 0},
      {"0,1", 0.1},
      {"1e-400", 0},  // below the smallest double: zero
      {"0e99999999999999", 0},
      {"1,7976931348623157e308", std::numeric_limits<double>::max()},
      {"1,7976931348623159e308", std::nullopt},  // rounds beyond the largest double
      {"12.5", std::nullopt},
      {"1.234,5", std::nullopt},
      {"12,5 TL", std::nullopt},
      {"1,,2", std::nullopt},
      {"1,2,3", std::nullopt},
      {"e5", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"+ 1", std::nullopt},
      {"1 e5", std::nullopt},
      {"\t1", std::nullopt},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"1e99999999999999999999", std::nullopt},
      {"TL 12", std::nullopt},
      {"1_000", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseFloat(c.text, ','), c.value) << '"' << c.text << '"';
  }
}

// The expected values are the compiler's own conversions of the same digits, so equality means
// parseFloat rounds exactly as they do, down to the smallest normal and subnormal doubles.
TEST(ParseFloat, PointSeparatorAndCorrectRounding) {
  EXPECT_EQ(parseFloat("12.5", '.'), 12.5);
  EXPECT_EQ(parseFloat("12,5", '.'), std::nullopt);
  EXPECT_EQ(parseFloat("0.1", '.'), 0.1);
  EXPECT_EQ(parseFloat("123456789.123456789", '.'), 123456789.123456789);
  // "0,30000000000000004" is the shortest text of 0.1 + 0.2, not of 0.3, so it must land on that
  // sum's double.
  EXPECT_EQ(parseFloat("0,30000000000000004", ','), 0.1 + 0.2);
  EXPECT_EQ(parseFloat("2,2250738585072014e-308", ','), std::numeric_limits<double>::min());
  EXPECT_EQ(parseFloat("4,9406564584124654e-324", ','), std::numeric_limits<double>::denorm_min());
  // Many digits and a shifted exponent still round correctly.
  EXPECT_EQ(parseFloat("0,000000000000000000001e21", ','), 1.0);
  EXPECT_EQ(parseFloat("1000000000000000000000e-21", ','), 1.0);
}

struct TextCase {
  double value;
  const char* text;
};

TEST(FloatToText, GeneralFormWithFifteenDigits) {
  // floatToText keeps 15 significant digits and uses an exponent when the decimal exponent is 15
  // or more or below -4: 999999999999999 stays plain while 1e15 becomes "1E15", and 0.0001 stays
  // plain while 1e-5 becomes "1E-5". Rounding to 15 digits is why 9999999999999999 gives "1E16",
  // 2/3 ends in 7 and 0.1 + 0.2 gives "0,3". The exponent has no plus sign and no leading zeros.
  const TextCase cases[] = {
      {224, "224"},
      {0.5, "0,5"},
      {-0.5, "-0,5"},
      {0, "0"},
      {1e20, "1E20"},
      {1e15, "1E15"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.0, "999999999999999"},
      {9999999999999999.0, "1E16"},
      {1.0 / 3, "0,333333333333333"},
      {2.0 / 3, "0,666666666666667"},
      {-0.0001, "-0,0001"},
      {0.0001, "0,0001"},
      {1e-5, "1E-5"},
      {1.5e-5, "1,5E-5"},
      {0.1 + 0.2, "0,3"},
      {123456789.123456789, "123456789,123457"},
      {12.5, "12,5"},
      {1e100, "1E100"},
      {-2.5e-100, "-2,5E-100"},
      {1.7976931348623157e308, "1,79769313486232E308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(floatToText(c.value, ','), c.text) << c.value;
  }
  // The separator is a parameter; the same value with '.' gives "12.5".
  EXPECT_EQ(floatToText(12.5, '.'), "12.5");
}

TEST(FloatToSql, ShortestTextInTheGeneralStyle) {
  // floatToSql keeps the same plain-or-exponent thresholds but always a point and as many digits
  // as the shortest round-trip text needs: 1/3 gets 16 digits and 123456789.123456789 gets 17,
  // where floatToText stops at 15.
  const TextCase cases[] = {
      {224, "224"},
      {0.5, "0.5"},
      {1e20, "1E20"},
      {0.1, "0.1"},
      {2.5, "2.5"},
      {-2.5, "-2.5"},
      {0, "0"},
      {1e15, "1E15"},
      {1e-5, "1E-5"},
      {0.0001, "0.0001"},
      {1e-300, "1E-300"},
      {1.0 / 3, "0.3333333333333333"},
      {123456789.123456789, "123456789.12345679"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(floatToSql(c.value), c.text) << c.value;
  }
}

TEST(FloatToSql, ReadsBackAsTheSameDouble) {
  const double values[] = {0.1,
                           1.0 / 3,
                           1e-300,
                           2.5,
                           224,
                           1e20,
                           123456789.123456789,
                           0.1 + 0.2,
                           -7.0 / 9,
                           9007199254740993.0,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::min(),
                           1234.5678e-20,
                           std::nextafter(1.0, 2.0),
                           std::nextafter(100.0, 0.0)};
  for (const double value : values) {
    const std::string text = floatToSql(value);
    double back = 0;
    // from_chars reads the general form, "1E20" included, so this checks that the whole text
    // parses back to the identical double; the finds below check the exponent has no plus sign and
    // no zero padding.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(result.ec, std::errc()) << text;
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    EXPECT_EQ(back, value) << text;
    EXPECT_EQ(text.find('+'), std::string::npos) << text;
    EXPECT_EQ(text.find("E0"), std::string::npos) << text;
    EXPECT_EQ(text.find("E-0"), std::string::npos) << text;
  }
  // Infinity and NaN have no SQL text, so both raise DataError.
  EXPECT_THROW(floatToSql(std::numeric_limits<double>::infinity()), DataError);
  EXPECT_THROW(floatToSql(std::nan("")), DataError);
}

TEST(FloatToFixed, CurrencyDecimals) {
  // floatToFixed pads or rounds to exactly the given decimals and never groups thousands: 12.5
  // gains a trailing zero and -0.126 rounds to -0.13.
  EXPECT_EQ(floatToFixed(12.5, 2, ','), "12,50");
  EXPECT_EQ(floatToFixed(-0.126, 2, '.'), "-0.13");
  EXPECT_EQ(floatToFixed(1e6, 2, ','), "1000000,00");
}

}  // namespace
}  // namespace korvel
