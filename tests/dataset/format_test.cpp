// Format settings from the C library's locale: the decimal separator that
// texts for float fields are read with, the time separator of statements.
#include "dataset/format.h"

#include <gtest/gtest.h>

#include "dataset/field.h"
#include "tests/dataset/settings_guard.h"
#include "tests/support/c_locale.h"
#include "tests/support/skip.h"

namespace korvel {
namespace {

struct LocaleCase {
  const char* locale;
  char decimal;
  char time;
  const char* shortDateFormat;
};
// gtest calls PrintTo to show a parameter in failure messages, so a failing case is named by its
// locale string rather than by raw bytes.
void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.locale; }

class FormatSettingsOfLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(FormatSettingsOfLocale, SeparatorsComeFromTheCLibrary) {
  const LocaleCase& c = GetParam();
  // The guard saves the settings now in effect and sets the same ones; its destructor puts them
  // back after the assignment below overwrites FormatSettings::current(), so later tests do not
  // inherit this locale's separator.
  SettingsGuard keep(FormatSettings::current());  // taken before the locale changes
  test::ScopedCLocale locale(c.locale);
  if (!locale.ok()) KORVEL_SKIP("the locale " << c.locale << " is not installed");
  const FormatSettings s = FormatSettings::fromLocale();
  EXPECT_EQ(s.decimalSeparator, c.decimal);
  EXPECT_EQ(s.timeSeparator, c.time);
  EXPECT_EQ(s.shortDateFormat, c.shortDateFormat);

  // A float field reads texts by the locale's separator.
  FormatSettings::current() = s;
  Field f("XF", "F", FieldKind::Float);
  // "ours" uses this case's separator and "other" the one it must refuse, so the Turkish and
  // German cases reject "2.5" and the English and C cases reject "2,5".
  const std::string ours = c.decimal == ',' ? "2,5" : "2.5";
  const std::string other = c.decimal == ',' ? "2.5" : "2,5";
  f.setText(ours);
  EXPECT_EQ(f.asFloat(), 2.5);
  EXPECT_EQ(f.text(), ours);
  EXPECT_EQ(errorOf([&] { f.setText(other); }),
            "'" + other + "' is not a valid floating point value for field 'F'");
  f.setText(std::string(1, c.decimal));  // a lone separator reads as 0
  EXPECT_EQ(f.asFloat(), 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, FormatSettingsOfLocale,
                         ::testing::Values(LocaleCase{"tr_TR.UTF-8", ',', ':', "dd.MM.yyyy"},
                                           LocaleCase{"de_DE.UTF-8", ',', ':', "M/d/yyyy"},
                                           LocaleCase{"en_US.UTF-8", '.', ':', "M/d/yyyy"},
                                           LocaleCase{"C.UTF-8", '.', ':', "M/d/yyyy"}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // locale is kept up to its first dot: "tr_TR.UTF-8" gives "tr_TR".
                           // Every listed locale must contain a dot, since the loop stops only
                           // there.
                           std::string name;
                           for (const char* p = info.param.locale; *p != '.'; ++p) name += *p;
                           return name;
                         });

// The categories apart: the numbers follow LC_NUMERIC, the layout LC_TIME.
TEST(FormatSettingsOfCategories, NumbersAndTimesEachFromTheirOwn) {
  test::ScopedCLocale locale("C.UTF-8");
  // setlocale returns null when a locale is unavailable. Setting the categories apart makes them
  // differ, so fromLocale must take the decimal separator from LC_NUMERIC and the date layout from
  // LC_TIME.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || !std::setlocale(LC_TIME, "tr_TR.UTF-8"))
    KORVEL_SKIP("the locales de_DE.UTF-8 and tr_TR.UTF-8 are not both installed");
  FormatSettings s = FormatSettings::fromLocale();
  EXPECT_EQ(s.decimalSeparator, ',');
  EXPECT_EQ(s.shortDateFormat, "dd.MM.yyyy");
  // Putting both categories back checks that fromLocale reads them afresh on each call and keeps
  // nothing from the first.
  std::setlocale(LC_NUMERIC, "C.UTF-8");
  std::setlocale(LC_TIME, "C.UTF-8");
  s = FormatSettings::fromLocale();
  EXPECT_EQ(s.decimalSeparator, '.');
  EXPECT_EQ(s.shortDateFormat, "M/d/yyyy");
}

TEST(FormatSettingsOfCategories, TimeSeparatorOfTheTimeFormat) {
  // The cases fix the rules: the character between the hour and minute conversions counts, with
  // flags or the O modifier allowed on them; %T, %r and %R give ':'; a letter, a space, no
  // separator, no hour, or an empty or broken format all fall back to ':'.
  const std::vector<std::pair<std::string, char>> cases = {
      {"%H:%M:%S", ':'}, {"%T", ':'},     {"%r", ':'},      {"%R", ':'},       {"%H.%M.%S", '.'},
      {"%k.%M", '.'},    {"%-H.%M", '.'}, {"%OH-%OM", '-'}, {"%p %I.%M", '.'}, {"%Hh%M", ':'},
      {"%H %M", ':'},    {"%H%M", ':'},   {"", ':'},        {"%Y-%m-%d", ':'}, {"%", ':'},
  };
  for (const auto& [format, separator] : cases)
    EXPECT_EQ(FormatSettings::timeSeparatorOf(format), separator) << format;
}

}  // namespace
}  // namespace korvel
