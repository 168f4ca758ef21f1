// Day numbers: encoding, decoding, texts in the short date format and parsing.
#include "dataset/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "dataset/field.h"
#include "dataset/format.h"

namespace korvel {
namespace {

// One calendar date with its day number. Day 0 is 30.12.1899, and days before it are negative.
struct DayCase {
  int year, month, day;
  double dayNumber;
};

// The table covers the zero day and its neighbours, a leap day and both ends of the range.
// 1.3.1900 is 61 because 1.1.1900 is 2 and January and February add 31 + 28, so 1900 is not a leap
// year. Each date is compared back as one yyyymmdd number, so a failure shows all three parts at
// once.
TEST(Dates, EncodeAndDecodeOnTheDayNumberScale) {
  const DayCase cases[] = {
      {1899, 12, 30, 0},       {1899, 12, 31, 1},      {1900, 1, 1, 2},      {1899, 12, 29, -1},
      {1900, 3, 1, 61},        {2000, 1, 1, 36526},    {2024, 2, 29, 45351}, {1, 1, 1, -693593},
      {9999, 12, 31, 2958465}, {1582, 10, 4, -115869},  // proleptic Gregorian, no gap
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encodeDate(c.year, c.month, c.day), c.dayNumber)
        << c.year << '-' << c.month << '-' << c.day;
    int y, m, d;
    decodeDate(c.dayNumber, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day) << c.dayNumber;
  }
}

// Dates that do not exist and fields out of range are refused, including year 0, hour 24 and
// minute 60. The message text is fixed.
TEST(Dates, InvalidArgumentsRaise) {
  EXPECT_THROW(encodeDate(2023, 2, 29), DataError);
  EXPECT_THROW(encodeDate(2024, 13, 1), DataError);
  EXPECT_THROW(encodeDate(0, 1, 1), DataError);
  EXPECT_THROW(encodeTime(24, 0, 0), DataError);
  EXPECT_THROW(encodeTime(0, 60, 0), DataError);
  try {
    encodeDate(2024, 2, 30);
    ADD_FAILURE();
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to date encode");
  }
  // A day number that is no date (as a damaged file can hold) raises instead
  // of being turned into a day.
  const auto tr = FormatSettings::turkish();
  // Each value must raise from decodeDate, dateTimeToText and dateOf. A DateTime field filled
  // through loadValue takes the value and raises only when read as text. A Date field refuses the
  // value on write and stays NULL.
  for (const double value : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1.1e14}) {
    int y, m, d;
    EXPECT_THROW(decodeDate(value, y, m, d), DataError) << value;
    EXPECT_THROW(dateTimeToText(value, tr), DataError) << value;
    EXPECT_THROW(dateOf(value), DataError) << value;
    Field field("f", "F", FieldKind::DateTime);
    field.loadValue(FieldValue{value});
    try {
      (void)field.text();
      ADD_FAILURE() << value;
    } catch (const DataError& e) {
      EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    Field date("g", "G", FieldKind::Date);
    EXPECT_THROW(date.setAsFloat(value), DataError) << value;
    EXPECT_TRUE(date.isNull());
  }
  // dateOf refuses only values far outside the date range: 1e11 passes, while 1e300 and -1.1e14
  // above raise.
  EXPECT_EQ(dateOf(1e11), 1e11);  // far, but still a day
}

TEST(Dates, TimeOfDayAndNegativeDayNumbers) {
  // The time of day is the fraction of a day, so noon is 0.5.
  const double noon = encodeTime(12, 0, 0);
  EXPECT_EQ(noon, 0.5);
  int h, m, s, ms;
  // decodeTime reads only the fraction, so the date added in front does not change hour, minute,
  // second or millisecond.
  decodeTime(encodeDate(2024, 5, 6) + encodeTime(13, 45, 7, 250), h, m, s, ms);
  EXPECT_EQ((std::vector<int>{h, m, s, ms}), (std::vector<int>{13, 45, 7, 250}));

  // Before 1899 the day is the whole part towards zero and the time the
  // fraction's absolute value: -1.25 is 29.12.1899 06:00.
  int y, mo, d;
  decodeDate(-1.25, y, mo, d);
  decodeTime(-1.25, h, m, s, ms);
  EXPECT_EQ((std::vector<int>{y, mo, d, h, m}), (std::vector<int>{1899, 12, 29, 6, 0}));
  EXPECT_EQ(dateOf(-1.25), -1);
  EXPECT_EQ(timeOf(-1.25), 0.25);
  // 0.999 of a day is 23:58:33.6. That does not reach the next day at millisecond rounding, so
  // dateOf keeps 45351.
  EXPECT_EQ(dateOf(45351.999), 45351);
  EXPECT_EQ(timeOf(45351.75), 0.75);
  // Rounding to milliseconds carries into the next day.
  EXPECT_EQ(dateOf(45351.9999999999), 45352);
}

// The local date is read before today(), so today() may be one day later if midnight passes
// between the two calls. It must carry no time part.
TEST(Dates, TodayIsTheLocalDateAtMidnight) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const double expected = encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const double got = today();
  EXPECT_TRUE(got == expected || got == expected + 1);  // midnight may pass in between
  EXPECT_EQ(got, dateOf(got));
}

// The time is added to the text only when the fraction is not zero. The Turkish settings pad day
// and month and use a 24-hour clock. The English settings write M/d/yyyy and a 12-hour clock, so
// 00:05 shows as 12:05:00 AM.
TEST(Dates, TextInTheShortDateFormat) {
  const auto tr = FormatSettings::turkish();
  const auto en = FormatSettings::english();
  const double day = encodeDate(2024, 3, 5);
  EXPECT_EQ(dateTimeToText(day, tr), "05.03.2024");
  EXPECT_EQ(dateTimeToText(day, en), "3/5/2024");
  EXPECT_EQ(dateTimeToText(day + encodeTime(14, 7, 9), tr), "05.03.2024 14:07:09");
  EXPECT_EQ(dateTimeToText(day + encodeTime(14, 7, 9), en), "3/5/2024 2:07:09 PM");
  EXPECT_EQ(dateTimeToText(0, tr), "30.12.1899");
  // -1.5 is 29.12.1899 at noon, because the time is the absolute value of the fraction.
  EXPECT_EQ(dateTimeToText(-1.5, tr), "29.12.1899 12:00:00");
  EXPECT_EQ(dateToText(day + 0.5, tr), "05.03.2024");
  EXPECT_EQ(timeToText(day + encodeTime(9, 5, 0), tr), "09:05:00");
  EXPECT_EQ(timeToText(encodeTime(0, 5, 0), en), "12:05:00 AM");

  // The letters of the format set padding and year width, and each separator in the format is
  // written as dateSeparator. So "d/M/yy" with '.' gives "5.3.24".
  auto custom = tr;
  custom.shortDateFormat = "yyyy-MM-dd";
  custom.dateSeparator = '-';
  EXPECT_EQ(dateTimeToText(day, custom), "2024-03-05");
  custom.shortDateFormat = "d/M/yy";
  custom.dateSeparator = '.';
  EXPECT_EQ(dateTimeToText(day, custom), "5.3.24");
}

// A text and the value parseDateTime must return, with nullopt when the text must be refused.
struct ParseCase {
  const char* text;
  std::optional<double> value;
};

// parseDateTime trims surrounding spaces and accepts day and month without padding. It accepts a
// time alone or after the date, with optional seconds, a fraction and AM/PM. A wrong separator, a
// date that does not exist, an hour past 23 or trailing words give nullopt rather than an
// exception.
TEST(Dates, ParseByTheShortDateFormat) {
  const auto tr = FormatSettings::turkish();
  const double day = encodeDate(2024, 3, 5);
  const ParseCase cases[] = {
      {"05.03.2024", day},
      {"5.3.2024", day},
      {" 5.3.2024 ", day},
      {"05.03.24", day},  // two-digit years within fifty years of now
      {"05.03.2024 14:07", day + encodeTime(14, 7, 0)},
      {"05.03.2024 14:07:09", day + encodeTime(14, 7, 9)},
      {"05.03.2024 14:07:09.5", day + encodeTime(14, 7, 9, 500)},
      {"05.03.2024 2:07 PM", day + encodeTime(14, 7, 0)},
      {"14:07", encodeTime(14, 7, 0)},
      {"30.12.1899", 0},
      {"31.02.2024", std::nullopt},
      {"05/03/2024", std::nullopt},
      {"2024", std::nullopt},
      {"", std::nullopt},
      {"05.03.2024 25:00", std::nullopt},
      {"05.03.2024 x", std::nullopt},
      {"yarın", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseDateTime(c.text, tr), c.value) << '"' << c.text << '"';
  }
  const auto en = FormatSettings::english();
  // The English settings read the month first, so "3/5/2024" is 5 March, and the Turkish dotted
  // form is refused.
  EXPECT_EQ(parseDateTime("3/5/2024", en), day);
  EXPECT_EQ(parseDateTime("5.3.2024", en), std::nullopt);
  auto iso = tr;
  iso.shortDateFormat = "yyyy-MM-dd";
  iso.dateSeparator = '-';
  EXPECT_EQ(parseDateTime("2024-03-05", iso), day);
}

// The year that a date without one takes, and the fifty years either side of
// it that two-digit years fall into, come from the same clock as today().
TEST(Dates, TheCurrentYearComesFromTheClock) {
  // The fixed clock is noon of 15.6.2031, local time. tm_isdst = -1 lets mktime work out daylight
  // saving on its own.
  std::tm noon{};
  noon.tm_year = 2031 - 1900;
  noon.tm_mon = 5;
  noon.tm_mday = 15;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const std::time_t at = std::mktime(&noon);
  // The guard installs an empty clock function when the test leaves scope, so later tests read the
  // real clock again.
  struct ClockGuard {
    ~ClockGuard() { setClockForTests({}); }
  } guard;
  setClockForTests([at] { return at; });

  const auto tr = FormatSettings::turkish();
  EXPECT_EQ(today(), encodeDate(2031, 6, 15));
  // With 2031 as the current year, a date without a year takes 2031. Two-digit years fall into the
  // hundred years around it: 81 becomes 1981 (50 years back) and 80 becomes 2080 (49 years ahead).
  EXPECT_EQ(parseDateTime("5.3", tr), encodeDate(2031, 3, 5));
  EXPECT_EQ(parseDateTime("05.03.81", tr), encodeDate(1981, 3, 5));
  EXPECT_EQ(parseDateTime("05.03.80", tr), encodeDate(2080, 3, 5));
}

// A value written as text and parsed back must match within 1e-9 days. 45351.999988425923 is
// 23:59:59, the last second of a day, so seconds survive the text form.
TEST(Dates, TextRoundTrip) {
  const auto tr = FormatSettings::turkish();
  for (const double value : {0.0, 1.0, 36526.25, 45351.999988425923, 2958465.0}) {
    const auto back = parseDateTime(dateTimeToText(value, tr), tr);
    ASSERT_TRUE(back.has_value()) << value;
    EXPECT_NEAR(*back, value, 1e-9) << value;
  }
}

}  // namespace
}  // namespace korvel
