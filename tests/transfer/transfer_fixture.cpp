/*
 * Implements the transfer-test fixture. SetUp checks that any locale named in LC_ALL exists, runs
 * the form fixture's SetUp and forces Turkish number settings; TearDown puts back the settings
 * taken from the locale. start() writes the server settings and the source tables, shows the form,
 * expects no error box, and hooks the gauge so that every property write lands in gauge_, which
 * progressWrites and lastWrite read back. MidnightClock swaps in a clock that crosses midnight
 * after a set number of readings, insertedValues splits an INSERT text by column, and todayText
 * formats the program's today.
 */
#include "tests/transfer/transfer_fixture.h"

#include <locale.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "dataset/dates.h"
#include "dataset/format.h"
#include "tests/support/skip.h"
#include "ui/ui.h"

namespace korvel::test {

void TransferTest::SetUp() {
  // The runs in a named locale (the Turkish runs) need that locale installed:
  // without it the C library would quietly stay in the C locale.
  const char* named = std::getenv("LC_ALL");
  if (named && *named) {
    // newlocale returns null when the named locale cannot be built; the probe is freed at once
    // because only its existence matters.
    locale_t probe = newlocale(LC_ALL_MASK, named, locale_t(0));
    if (!probe) KORVEL_SKIP("the locale " << named << " is not installed");
    freelocale(probe);
  }
  // The locale is checked before the base SetUp, so a test that fails the check does not reach the
  // form fixture's set-up.
  FormTest::SetUp();
  // Every transfer test runs with Turkish number settings whatever the process locale is.
  FormatSettings::current() = FormatSettings::turkish();
}

void TransferTest::TearDown() {
  FormTest::TearDown();
  FormatSettings::current() = FormatSettings::fromLocale();
}

TForm1& TransferTest::start(std::vector<Row> carikartlar, std::vector<Row> stoklar,
                            std::vector<Row> taksit) {
  folder().writeServer(settings());
  rewriteSources(std::move(carikartlar), std::move(stoklar), std::move(taksit));
  TForm1& form = showForm();
  // Any box shown while the form connects counts as a failed connection; it is an EXPECT, so the
  // form is still returned and the test goes on.
  EXPECT_EQ(boxes().errors(), std::vector<std::string>{}) << "the form did not connect";
  // The observer is set only after showForm, so writes the form makes while it shows and connects
  // are not recorded; recording starts here.
  form.G3->setWriteObserver([this](const std::string& property, int value) {
    gauge_.push_back({property, value});
  });
  return form;
}

void TransferTest::rewriteSources(std::vector<Row> carikartlar, std::vector<Row> stoklar,
                                  std::vector<Row> taksit) {
  folder().writeDatalar({carikartlarTable(std::move(carikartlar)), stoklarTable(std::move(stoklar)),
                         taksitTable(std::move(taksit))});
}

void TransferTest::press(QPushButton* button) {
  button->click();
  // Processing events lets work queued by the click run before the test looks at the results.
  QCoreApplication::processEvents();
}

std::vector<int> TransferTest::progressWrites() const {
  std::vector<int> values;
  for (const GaugeWrite& w : gauge_)
    if (w.property == "Progress") values.push_back(w.value);
  return values;
}

std::optional<int> TransferTest::lastWrite(const std::string& property) const {
  // Walks from the end so the most recent write of that property wins; nullopt when the property
  // was never written.
  for (auto it = gauge_.rbegin(); it != gauge_.rend(); ++it)
    if (it->property == property) return it->value;
  return std::nullopt;
}

std::vector<TransferTest::GaugeWrite> TransferTest::gaugeStart() {
  return {{"Progress", 0}, {"MaxValue", 100}, {"Visible", 1}};
}

int TransferTest::count(const std::string& table) {
  // value() throws std::bad_optional_access if COUNT comes back NULL; the table name goes between
  // backticks as given.
  return std::stoi(sql().scalar("SELECT COUNT(*) FROM `" + table + "`").value());
}

namespace {
std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // tm_isdst of -1 lets mktime decide for itself whether daylight saving applies on that local
  // date.
  t.tm_isdst = -1;
  return std::mktime(&t);
}
}  // namespace

MidnightClock::MidnightClock(int callsBeforeMidnight) {
  const std::time_t before = localTime(2026, 3, 31, 23, 59, 59);
  const std::time_t after = localTime(2026, 4, 1, 0, 0, 1);
  // The counter sits in a shared_ptr, so every copy of the lambda shares one count; with
  // callsBeforeMidnight 2, readings one and two give 23:59:59 and the third and later ones give
  // 00:00:01.
  auto calls = std::make_shared<int>(0);
  setClockForTests([=] { return (*calls)++ < callsBeforeMidnight ? before : after; });
}

MidnightClock::~MidnightClock() { setClockForTests({}); }

std::map<std::string, std::string> insertedValues(const std::string& statement) {
  const size_t open = statement.find(" (");
  const size_t middle = statement.find(") VALUES (");
  // Anything not shaped as INSERT INTO ... (...) VALUES (...) gives an empty map.
  if (!statement.starts_with("INSERT INTO ") || open == std::string::npos ||
      middle == std::string::npos || !statement.ends_with(")"))
    return {};
  // The columns: `name` separated by ", ".
  std::vector<std::string> columns;
  // For "INSERT INTO `t` (`A`, `B`) VALUES (1, 'x')", names is "`A`, `B`"; the loop takes A, then
  // moves i three past the closing backtick, over "`, ", to the next opening one.
  const std::string names = statement.substr(open + 2, middle - open - 2);
  for (size_t i = 0; i < names.size();) {
    const size_t end = names.find('`', i + 1);
    columns.push_back(names.substr(i + 1, end - i - 1));
    i = end + 3;
  }
  // The values, separated by ", " outside quoted texts.
  std::vector<std::string> values;
  // middle + 10 skips ") VALUES (", and the length leaves off the closing ")".
  const std::string list = statement.substr(middle + 10, statement.size() - middle - 11);
  std::string value;
  bool quoted = false;
  for (size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    // Inside a quoted text a backslash is copied together with the character after it, so an
    // escaped quote does not end the text.
    if (quoted && c == '\\' && i + 1 < list.size()) {
      value += c;
      value += list[++i];
      continue;
    }
    if (c == '\'') quoted = !quoted;
    // Only ", " outside quotes separates values, so 'a, b' stays one value, and a comma with no
    // space after it stays inside its value.
    if (!quoted && c == ',' && i + 1 < list.size() && list[i + 1] == ' ') {
      values.push_back(value);
      value.clear();
      ++i;
      continue;
    }
    value += c;
  }
  // The last value has no separator after it, so it is pushed here.
  values.push_back(value);
  std::map<std::string, std::string> byColumn;
  // Different counts give an empty map rather than a partial pairing.
  if (values.size() != columns.size()) return byColumn;
  for (size_t i = 0; i < columns.size(); ++i) byColumn[columns[i]] = values[i];
  return byColumn;
}

std::string todayText() {
  int year = 0, month = 0, day = 0;
  decodeDate(today(), year, month, day);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return buffer;
}

}  // namespace korvel::test
