// The format settings of the user's locale.
#pragma once

#include <string>

namespace korvel {

// Format settings: the decimal separator and date format of the user's locale,
// read once at start-up; tests set them explicitly.
struct FormatSettings {
  char decimalSeparator = '.';
  char thousandSeparator = ',';
  char dateSeparator = '.';
  char timeSeparator = ':';
  std::string shortDateFormat = "dd.MM.yyyy";  // d, dd, M, MM, yy, yyyy and the separator
  // H, HH (24 hours), h, hh (12 hours), m, mm, s, ss, tt (AM/PM) and ':' for the separator.
  std::string longTimeFormat = "HH:mm:ss";

  static FormatSettings& current();
  // Settings of the locale named by LC_ALL / LC_NUMERIC / LANG ("tr_TR.UTF-8" gives the comma).
  static FormatSettings fromEnvironment();
  static FormatSettings turkish();  // ',' '.' '.' ':' "dd.MM.yyyy" "HH:mm:ss"
  static FormatSettings english();  // '.' ',' '/' ':' "M/d/yyyy" "h:mm:ss tt"
};

}  // namespace korvel
