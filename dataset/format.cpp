// Format settings of the user's locale.
#include "dataset/format.h"

#include <cctype>
#include <cstdlib>

namespace korvel {

FormatSettings& FormatSettings::current() {
  static FormatSettings settings = fromEnvironment();
  return settings;
}

FormatSettings FormatSettings::fromEnvironment() {
  // The first of LC_ALL, LC_NUMERIC and LANG that is set and not empty names
  // the locale; a Turkish one gives the Turkish settings, any other the English.
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string name = value;
    if (name.size() >= 2 && (name[0] == 't' || name[0] == 'T') &&
        (name[1] == 'r' || name[1] == 'R') &&
        (name.size() == 2 || !std::isalpha(static_cast<unsigned char>(name[2])))) {
      return turkish();
    }
    return english();
  }
  return english();
}

FormatSettings FormatSettings::turkish() {
  FormatSettings s;
  s.decimalSeparator = ',';
  s.thousandSeparator = '.';
  s.dateSeparator = '.';
  s.timeSeparator = ':';
  s.shortDateFormat = "dd.MM.yyyy";
  s.longTimeFormat = "HH:mm:ss";
  return s;
}

FormatSettings FormatSettings::english() {
  FormatSettings s;
  s.decimalSeparator = '.';
  s.thousandSeparator = ',';
  s.dateSeparator = '/';
  s.timeSeparator = ':';
  s.shortDateFormat = "M/d/yyyy";
  s.longTimeFormat = "h:mm:ss tt";
  return s;
}

}  // namespace korvel
