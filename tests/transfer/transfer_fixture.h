// Fixture for the transfers' tests: a program folder with server.mdb and
// datalar.mdb, the form shown and connected to the test database, the boxes
// and every write to the gauge recorded, Turkish number settings.
#pragma once

#include <gmock/gmock.h>

#include <QPushButton>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "tests/transfer/formfixture.h"
#include "tests/transfer/target_tables.h"

namespace korvel::test {

using Row = std::vector<mdb::Value>;
using SqlRows = std::vector<std::vector<std::optional<std::string>>>;

class TransferTest : public FormTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes server.mdb for this test's database and datalar.mdb with the three
  // source tables, then makes and shows the form (which connects) and starts
  // recording the gauge. Source tables not given are written empty.
  TForm1& start(std::vector<Row> carikartlar = {}, std::vector<Row> stoklar = {},
                std::vector<Row> taksit = {});
  // Rewrites datalar.mdb while the form is open (the next run reads it).
  void rewriteSources(std::vector<Row> carikartlar = {}, std::vector<Row> stoklar = {},
                      std::vector<Row> taksit = {});

  // Presses the button as the operator does: its click, through the window's
  // default handler, which shows any error in the error box.
  void press(QPushButton* button);

  // Every write to the gauge since start() (or the last clearGauge()), in order.
  struct GaugeWrite {
    std::string property;  // "Progress", "MaxValue", "Visible"
    int value;
    bool operator==(const GaugeWrite&) const = default;
  };
  const std::vector<GaugeWrite>& gaugeWrites() const { return gauge_; }
  std::vector<int> progressWrites() const;  // the Progress values alone
  std::optional<int> lastWrite(const std::string& property) const;
  void clearGauge() { gauge_.clear(); }
  // The writes of a gauge start: Progress 0, MaxValue 100, Visible 1.
  static std::vector<GaugeWrite> gaugeStart();

  // Rows of a query on the test database, NULL as nullopt.
  SqlRows rows(const std::string& sql) { return this->sql().query(sql); }
  int count(const std::string& table);

 private:
  std::vector<GaugeWrite> gauge_;
};

// The literal of each column of an "INSERT INTO `t` (`A`, `B`) VALUES (x, y)"
// statement, by column name; empty when the text is no such statement.
std::map<std::string, std::string> insertedValues(const std::string& statement);

// Today as "yyyy-mm-dd".
std::string todayText();

// While it exists, the program's clock stands at 23:59:59 on 31 March 2026
// (local time) for the first `callsBeforeMidnight` readings of the date, and
// at 00:00:01 on 1 April 2026 after them.
class MidnightClock {
 public:
  explicit MidnightClock(int callsBeforeMidnight);
  ~MidnightClock();
  MidnightClock(const MidnightClock&) = delete;
  MidnightClock& operator=(const MidnightClock&) = delete;
};

// A text value for an .mdb row.
inline mdb::Value text(const std::string& s) { return s; }
inline mdb::Value integer(int64_t v) { return v; }
inline const mdb::Value null = std::monostate{};

}  // namespace korvel::test
