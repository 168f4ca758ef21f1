// The format settings of the user's locale.
#pragma once

#include <string>

namespace korvel {

// Format settings: the separators and date format of the user's locale, read
// once at start-up, after the window library has set the C library's locale
// from the environment; tests set them explicitly.
struct FormatSettings {
  char decimalSeparator = '.';
  char thousandSeparator = ',';
  char dateSeparator = '.';
  char timeSeparator = ':';
  std::string shortDateFormat = "dd.MM.yyyy";  // d, dd, M, MM, yy, yyyy and the separator
  // H, HH (24 hours), h, hh (12 hours), m, mm, s, ss, tt (AM/PM) and ':' for the separator.
  std::string longTimeFormat = "HH:mm:ss";

  static FormatSettings& current();
  // Settings of the C library's current locale: the decimal and thousands
  // separators of its numeric part (tr_TR and de_DE give the comma, en_US and
  // C the point), the time separator of its time format; the date and time
  // layout of turkish() when the time locale's name begins with "tr", else
  // that of english().
  static FormatSettings fromLocale();
  // The time separator of a time format of the C library ("%H:%M:%S", "%T",
  // "%r", "%H.%M"): the character after the hour; ':' when there is none.
  static char timeSeparatorOf(const std::string& timeFormat);
  static FormatSettings turkish();  // ',' '.' '.' ':' "dd.MM.yyyy" "HH:mm:ss"
  static FormatSettings english();  // '.' ',' '/' ':' "M/d/yyyy" "h:mm:ss tt"
};

}  // namespace korvel
