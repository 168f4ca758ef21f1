// The day split that the date functions and the field rules share; not part of
// the dataset library's interface.
#pragma once

#include <cstdint>

namespace korvel::detail {

// A day number split into the whole day, truncated towards zero, and the
// milliseconds of the time of day (always positive), after rounding the whole
// value to milliseconds; see dateOf() and timeOf().
struct DayAndTime {
  int64_t day;
  int64_t msec;
};
DayAndTime splitDateTime(double dateTime);
double joinDateTime(int64_t day, int64_t msec);

}  // namespace korvel::detail
