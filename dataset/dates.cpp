// Dates and times as day numbers (days since 30 December 1899, the time of
// day as a fraction), on the proleptic Gregorian calendar.
#include "dataset/dates.h"

#include <cmath>
#include <ctime>

#include "dataset/ascii.h"
#include "dataset/internal.h"
#include "dataset/numbers.h"

namespace korvel {
namespace {

// 24 × 60 × 60 × 1000 milliseconds; day numbers are split into whole days and milliseconds with
// this.
constexpr int64_t kMsecPerDay = 86400000;

// Days from 1 March of year 0 based civil calendar (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counting years from March moves the leap day to the end of the year, so the month lengths
  // before any date do not depend on the leap year; with this shift, 1 January 1970 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil(): for z = 0 it gives 1 January 1970; the era arithmetic rounds toward
// minus infinity so negative day counts work too.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// The day count of 30 December 1899, -25569, so day number 0 is that date and 25569 is 1 January
// 1970.
const int64_t kEpoch = daysFromCivil(1899, 12, 30);

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Only years 1 to 9999 are accepted; both encodeDate() and date parsing go through this check.
bool validDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysInMonth(year, month);
}

bool isDateSeparatorChar(char c) { return c == '/' || c == '.' || c == '-'; }

// Reads the short date format in runs of one repeated character: "d" or "M" alone gives the plain
// number, longer runs go through zeroPadded(); "yy" gives the year mod 100, "yyy" or longer the
// full year; any of / . - becomes the settings' separator. So "dd/MM/yyyy" with separator "."
// gives "05.03.2024".
std::string formatDate(int64_t dayNumber, const FormatSettings& settings) {
  int year, month, day;
  civilFromDays(dayNumber + kEpoch, year, month, day);
  const std::string& format = settings.shortDateFormat;
  std::string out;
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    if (c == 'd') {
      out += run == 1 ? std::to_string(day) : zeroPadded(day, 2);
    } else if (c == 'M' || c == 'm') {
      out += run == 1 ? std::to_string(month) : zeroPadded(month, 2);
    } else if (c == 'y') {
      out += run <= 2 ? zeroPadded(year % 100, 2) : zeroPadded(year, 4);
    } else if (isDateSeparatorChar(c)) {
      out.append(run, settings.dateSeparator);
    } else {
      out.append(run, c);
    }
    i += run;
  }
  return out;
}

// The order of day, month and year in the short date format.
enum class DateOrder { DMY, MDY, YMD };

// The first letter found decides the order, so "yyyy-MM-dd" is YMD; a format without any of these
// letters counts as DMY.
DateOrder dateOrder(const std::string& format) {
  for (const char c : format) {
    if (c == 'd' || c == 'D') return DateOrder::DMY;
    if (c == 'M' || c == 'm') return DateOrder::MDY;
    if (c == 'y' || c == 'Y') return DateOrder::YMD;
  }
  return DateOrder::DMY;
}

struct Scanner {
  const std::string& text;
  size_t pos = 0;

  void blanks() {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  bool atEnd() const { return pos >= text.size(); }
  bool number(int& value, int& digits) {
    blanks();
    value = 0;
    digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Only the first nine digits go into the value so it cannot overflow an int, yet every digit
      // is counted, which the year-width and millisecond checks rely on.
      if (digits < 9) value = value * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    return digits > 0;
  }
  bool character(char c) {
    blanks();
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool word(std::string_view w) {
    blanks();
    // Compares ASCII letters without regard to case, so "pm" matches "PM".
    if (!startsWithAscii(std::string_view(text).substr(pos), w)) return false;
    pos += w.size();
    return true;
  }
};

// A function-local static, empty until setClockForTests() sets it; clockNow() then falls back to
// std::time.
std::function<std::time_t()>& clockForTests() {
  static std::function<std::time_t()> clock;
  return clock;
}

// Now, by the clock that tests may replace.
std::time_t clockNow() { return clockForTests() ? clockForTests()() : std::time(nullptr); }

int currentYear() {
  const std::time_t now = clockNow();
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// Reads one to three numbers joined by the date separator; a separator not followed by a number is
// given back by restoring the position, so "5/" stops after the 5 and fails for having only one
// number.
bool scanDate(Scanner& s, const FormatSettings& settings, int64_t& dayNumber) {
  int n[3];
  int digits[3];
  int count = 0;
  if (!s.number(n[0], digits[0])) return false;
  count = 1;
  for (; count < 3; ++count) {
    const size_t mark = s.pos;
    if (!s.character(settings.dateSeparator)) break;
    if (!s.number(n[count], digits[count])) {
      s.pos = mark;
      break;
    }
  }
  if (count < 2) return false;
  const DateOrder order = dateOrder(settings.shortDateFormat);
  int year, month, day, yearDigits;
  // With two numbers the year is this year, and a YMD format takes them as month then day.
  if (count == 2) {
    year = currentYear();
    yearDigits = 4;
    if (order == DateOrder::MDY) {
      month = n[0], day = n[1];
    } else if (order == DateOrder::DMY) {
      day = n[0], month = n[1];
    } else {
      month = n[0], day = n[1];
    }
  } else if (order == DateOrder::DMY) {
    day = n[0], month = n[1], year = n[2], yearDigits = digits[2];
  } else if (order == DateOrder::MDY) {
    month = n[0], day = n[1], year = n[2], yearDigits = digits[2];
  } else {
    year = n[0], yearDigits = digits[0], month = n[1], day = n[2];
  }
  // With this year 2024 the pivot is 1974: "80" becomes 1980 and "05" becomes 1905, which is below
  // the pivot, so 2005. A four-digit "0024" keeps year 24.
  if (yearDigits <= 2) {
    // Two-digit years fall into the fifty years before and after this year.
    const int pivot = currentYear() - 50;
    year += pivot / 100 * 100;
    if (year < pivot) year += 100;
  }
  if (!validDate(year, month, day)) return false;
  dayNumber = daysFromCivil(year, month, day) - kEpoch;
  return true;
}

// Hour and minute are required, seconds optional, and a fraction only after seconds; ".5" is
// scaled to 500 milliseconds, more than three fraction digits fail.
bool scanTime(Scanner& s, const FormatSettings& settings, int64_t& msec) {
  int hour = 0, minute = 0, second = 0, milli = 0, digits = 0;
  if (!s.number(hour, digits)) return false;
  if (!s.character(settings.timeSeparator) || !s.number(minute, digits)) return false;
  if (s.character(settings.timeSeparator)) {
    if (!s.number(second, digits)) return false;
    if (s.character('.')) {
      if (!s.number(milli, digits) || digits > 3) return false;
      for (; digits < 3; ++digits) milli *= 10;
    }
  }
  // AM and PM need an hour of 1 to 12: 12 AM is hour 0, 12 PM stays 12, 1 PM becomes 13.
  if (s.word("AM")) {
    if (hour < 1 || hour > 12) return false;
    if (hour == 12) hour = 0;
  } else if (s.word("PM")) {
    if (hour < 1 || hour > 12) return false;
    if (hour != 12) hour += 12;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  msec = ((hour * 60 + minute) * 60 + second) * 1000 + milli;
  return true;
}

}  // namespace

namespace detail {

// The value is rounded to whole milliseconds and split with truncating division, so the day keeps
// the sign and the time is made positive: -1.25 gives day -1 and 21,600,000 ms (06:00).
DayAndTime splitDateTime(double dateTime) {
  const double total = std::round(dateTime * static_cast<double>(kMsecPerDay));
  // NaN, infinity and day numbers whose milliseconds pass 64 bits are no date.
  if (!(std::fabs(total) < 9223372036854775807.0))
    throw DataError("Invalid floating point operation");
  const auto ms = static_cast<int64_t>(total);
  int64_t msec = ms % kMsecPerDay;
  if (msec < 0) msec = -msec;
  return {ms / kMsecPerDay, msec};
}

double joinDateTime(int64_t day, int64_t msec) {
  const double fraction = static_cast<double>(msec) / static_cast<double>(kMsecPerDay);
  // Mirrors splitDateTime(): for a negative day the time fraction is subtracted, so day -1 at
  // 06:00 comes back as -1.25.
  return day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction;
}

}  // namespace detail

// For example 1 January 1900 gives 2 and 30 December 1899 gives 0; an impossible date such as 30
// February throws.
double encodeDate(int year, int month, int day) {
  if (!validDate(year, month, day)) throw DataError("Invalid argument to date encode");
  return static_cast<double>(daysFromCivil(year, month, day) - kEpoch);
}

double encodeTime(int hour, int minute, int second, int msec) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999) {
    throw DataError("Invalid argument to time encode");
  }
  // The fraction of a day: 12:00:00.000 gives 0.5.
  return static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) /
         static_cast<double>(kMsecPerDay);
}

void decodeDate(double dateTime, int& year, int& month, int& day) {
  civilFromDays(detail::splitDateTime(dateTime).day + kEpoch, year, month, day);
}

void decodeTime(double dateTime, int& hour, int& minute, int& second, int& msec) {
  const int64_t ms = detail::splitDateTime(dateTime).msec;
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

double dateOf(double dateTime) { return static_cast<double>(detail::splitDateTime(dateTime).day); }

double timeOf(double dateTime) {
  return static_cast<double>(detail::splitDateTime(dateTime).msec) /
         static_cast<double>(kMsecPerDay);
}

void setClockForTests(std::function<std::time_t()> clock) { clockForTests() = std::move(clock); }

double today() {
  const std::time_t now = clockNow();
  std::tm local{};
  localtime_r(&now, &local);
  return encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string dateToText(double dateTime, const FormatSettings& settings) {
  return formatDate(detail::splitDateTime(dateTime).day, settings);
}

std::string timeToText(double dateTime, const FormatSettings& settings) {
  const int64_t ms = detail::splitDateTime(dateTime).msec;
  const int hour = static_cast<int>(ms / 3600000);
  const int minute = static_cast<int>(ms / 60000 % 60);
  const int second = static_cast<int>(ms / 1000 % 60);
  const std::string& format = settings.longTimeFormat;
  // The "h" letters give a 12-hour clock only when the format holds "tt"; "H" is always 24-hour.
  // Under "tt", hour 0 shows as 12 and hour 13 as 1, and each run of "t" writes AM or PM once.
  const bool twelveHours = format.find("tt") != std::string::npos;
  std::string out;
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    if (c == 'H' || c == 'h') {
      int h = hour;
      if (c == 'h' && twelveHours) h = hour % 12 == 0 ? 12 : hour % 12;
      out += run == 1 ? std::to_string(h) : zeroPadded(h, 2);
    } else if (c == 'm') {
      out += run == 1 ? std::to_string(minute) : zeroPadded(minute, 2);
    } else if (c == 's') {
      out += run == 1 ? std::to_string(second) : zeroPadded(second, 2);
    } else if (c == 't') {
      out += hour < 12 ? "AM" : "PM";
    } else if (c == ':') {
      out.append(run, settings.timeSeparator);
    } else {
      out.append(run, c);
    }
    i += run;
  }
  return out;
}

std::string dateTimeToText(double dateTime, const FormatSettings& settings) {
  const auto parts = detail::splitDateTime(dateTime);
  std::string out = formatDate(parts.day, settings);
  // A value at exactly midnight shows as the date alone, with no time part.
  if (parts.msec != 0) out += " " + timeToText(dateTime, settings);
  return out;
}

// Accepts a date with an optional time after it, or a time alone with day 0; if no date can be
// read the scan starts again at the first character. Blanks may trail, anything else makes the
// whole text fail.
std::optional<double> parseDateTime(const std::string& text, const FormatSettings& settings) {
  Scanner s{text};
  int64_t day = 0;
  int64_t msec = 0;
  if (scanDate(s, settings, day)) {
    s.blanks();
    if (!s.atEnd() && !scanTime(s, settings, msec)) return std::nullopt;
  } else {
    s.pos = 0;
    day = 0;
    if (!scanTime(s, settings, msec)) return std::nullopt;
  }
  s.blanks();
  if (!s.atEnd()) return std::nullopt;
  return detail::joinDateTime(day, msec);
}

}  // namespace korvel
