// Format settings of the user's locale.
#include "dataset/format.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstring>
#include <string>

#include "dataset/ascii.h"

namespace korvel {

namespace {

// A one-byte separator of the locale, or the fallback when it has none or a
// longer one (a no-break space in UTF-8, for one).
char singleByte(const char* text, char fallback) {
  return text != nullptr && std::strlen(text) == 1 ? text[0] : fallback;
}

}  // namespace

FormatSettings& FormatSettings::current() {
  static FormatSettings settings = fromLocale();
  return settings;
}

FormatSettings FormatSettings::fromLocale() {
  // The date and time layouts: the Turkish one for a Turkish time locale,
  // the English one for any other.
  const char* timeLocale = std::setlocale(LC_TIME, nullptr);
  const std::string name = timeLocale != nullptr ? timeLocale : "C";
  const bool turkishName = name.size() >= 2 && asciiLower(name[0]) == 't' &&
                           asciiLower(name[1]) == 'r' &&
                           (name.size() == 2 || !std::isalpha(static_cast<unsigned char>(name[2])));
  FormatSettings s = turkishName ? turkish() : english();
  // The separators: those of the C library's numeric and time locale.
  const lconv* numbers = std::localeconv();
  s.decimalSeparator = singleByte(numbers->decimal_point, '.');
  s.thousandSeparator = singleByte(numbers->thousands_sep, s.thousandSeparator);
  s.timeSeparator = timeSeparatorOf(nl_langinfo(T_FMT));
  return s;
}

char FormatSettings::timeSeparatorOf(const std::string& format) {
  std::string expanded;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      expanded += format[i];
      continue;
    }
    const char c = format[++i];
    if (c == 'T') {
      expanded += "%H:%M:%S";
    } else if (c == 'R') {
      expanded += "%H:%M";
    } else if (c == 'r') {
      expanded += "%I:%M:%S %p";
    } else {
      expanded += '%';
      expanded += c;
    }
  }
  for (size_t i = 0; i < expanded.size(); ++i) {
    if (expanded[i] != '%') continue;
    size_t j = i + 1;
    // Flags, width and the E and O modifiers.
    while (j < expanded.size() && std::strchr("_-0^#EO123456789", expanded[j]) != nullptr) ++j;
    if (j >= expanded.size()) break;
    if (std::strchr("HIkl", expanded[j]) != nullptr) {
      const char next = j + 1 < expanded.size() ? expanded[j + 1] : '\0';
      const bool separator = next != '\0' && next != '%' && next != ' ' &&
                             static_cast<unsigned char>(next) < 0x80 &&
                             !std::isalnum(static_cast<unsigned char>(next));
      return separator ? next : ':';
    }
    i = j;
  }
  return ':';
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
