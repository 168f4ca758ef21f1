// Date conversion and temporary folders for the tests.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "mdbwriter.h"

namespace korvel::mdb {

namespace {

// A year is leap when divisible by 4 but not by 100, or divisible by 400; so 1900 is not a leap
// year and 2000 is.
bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12 or kDays is read out of range; dateToDays tests the month before it calls
  // this, and the short-circuit || keeps that order.
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Days from 1 January of year 1 (proleptic Gregorian) to the given date.
int64_t dayNumber(int y, int m, int d) {
  const int64_t py = y - 1;
  // Days in all whole years before y, with the Gregorian leap corrections; for y = 1 this is 0, so
  // 1 January of year 1 is day 0.
  int64_t days = py * 365 + py / 4 - py / 100 + py / 400;
  for (int k = 1; k < m; ++k) days += daysInMonth(y, k);
  return days + d - 1;
}

}  // namespace

double dateToDays(int year, int month, int day, int hour, int minute, double second) {
  // The month bounds come before daysInMonth in this chain, so an out-of-range month throws
  // instead of indexing past kDays.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second >= 60) {
    throw std::runtime_error("invalid date or time");
  }
  // Day 0 is 30 December 1899; 1900-01-01 gives 2, and earlier dates give negative whole days.
  const int64_t days = dayNumber(year, month, day) - dayNumber(1899, 12, 30);
  // Always in [0, 1), because hour, minute and second are bounded above; 12:00:00 gives 0.5.
  const double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Before day 0 the time of day still counts forward from midnight.
  return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

double parseDate(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, consumed = 0;
  double s = 0;
  const char* c = text.c_str();
  bool ok = false;
  // %n reports how many characters were read; requiring 10 rejects short forms such as
  // "2024-1-05".
  if (std::sscanf(c, "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) == 3 && consumed == 10) {
    if (text.size() == 10) {
      ok = true;
    } else if (text.size() >= 19 && (text[10] == ' ' || text[10] == 'T')) {
      int rest = 0;
      // The whole rest must be consumed and the colons must sit at fixed positions, so "1:05:09"
      // is refused; %lf lets seconds carry a fraction, as in "12:30:15.5".
      ok = std::sscanf(c + 11, "%2d:%2d:%lf%n", &h, &mi, &s, &rest) == 3 &&
           size_t(11 + rest) == text.size() && text[13] == ':' && text[16] == ':';
    }
  }
  if (!ok) throw std::runtime_error("not a date (YYYY-MM-DD[ HH:MM:SS]): '" + text + "'");
  try {
    return dateToDays(y, mo, d, h, mi, s);
  } catch (const std::runtime_error&) {
    throw std::runtime_error("invalid date: '" + text + "'");
  }
}

std::string makeTempDir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvel-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so pattern ends up holding the created folder's path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  return pattern;
}

TempDir::TempDir() : path_(makeTempDir()) {}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace korvel::mdb
