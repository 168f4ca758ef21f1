// Dates and times as day numbers: whole days since 30 December 1899 plus the
// time of day as a fraction (day 0 is 30.12.1899 00:00).
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "dataset/error.h"
#include "dataset/format.h"

namespace korvel {

// Dates as day numbers.
double encodeDate(int year, int month, int day);
double encodeTime(int hour, int minute, int second, int msec = 0);
void decodeDate(double dateTime, int& year, int& month, int& day);
void decodeTime(double dateTime, int& hour, int& minute, int& second, int& msec);
// The day and the time of day of a day number. After rounding to milliseconds,
// a day number splits into its whole part (towards zero) and the absolute value
// of its fraction, so a negative one counts back for the day but forward for
// the time of day: -1.5 is 29.12.1899 12:00.
double dateOf(double dateTime);  // the day, time of day dropped
double timeOf(double dateTime);  // the time of day, as a fraction of a day
double today();                  // the local date at midnight, taken now
// The clock that today() reads, and parseDateTime() for the current year, as
// seconds since the epoch. Tests replace it to let a run cross midnight or to
// fix the year; an empty function restores the system clock.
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

}  // namespace korvel
