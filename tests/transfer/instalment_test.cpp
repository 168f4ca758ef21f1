// The instalment button: every taksit row into kredistkdet, to be paid, under
// company 1, through persistent fields.
#include <QLineEdit>

#include "tests/transfer/transfer_fixture.h"

namespace korvel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The only message box expected after a successful run.
const char* const kDone = "Taksitler Aktarıldı";
using Cells = std::vector<std::optional<std::string>>;

// A taksit row: kodu, adı, Vade, Tutar, Tahsilat, Kalan.
Row instalment(double code, mdb::Value name, mdb::Value due = text("2024-03-15"),
               mdb::Value amount = 1200.5, mdb::Value paid = 400.25, mdb::Value left = 800.25) {
  // Values are in taksit's column order.
  return {code, name, due, amount, paid, left};
}

// Selected in the same order as the cells that expected() returns.
const char* const kColumns =
    "SIRKOD, FISTUR, FISNO, MAKBUZNO, SIRA, FISTAR, FIRKOD, FATNO, FATSNO, VADETAR, DURUM, "
    "SENETTUTARI, FIRMAADI, ODENEN, KALAN, DOVIZTURU, ISARET, KAYIT, USER, BANKAKODU, "
    "TAHSILTARIHI, ACIKLAMA, DOVIZTUTAR";

class InstalmentTest : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    // kredistkdet is created only when the base setup neither skipped nor failed.
    if (!IsSkipped() && !HasFatalFailure()) createKredistkdet(sql());
  }
  SqlRows kredi() {
    return rows(std::string("SELECT ") + kColumns + " FROM kredistkdet ORDER BY id");
  }
  SqlRows names() { return rows("SELECT FIRMAADI FROM kredistkdet ORDER BY id"); }
  // The row that instalment(code, name) gives at position `sira`.
  static Cells expected(const std::string& sira, const std::string& code, const std::string& name,
                        const std::string& due = "2024-03-15", const std::string& amount = "1200.5",
                        const std::string& paid = "400.25", const std::string& left = "800.25") {
    const std::optional<std::string> n;
    // Each run is expected to write SIRKOD 1, FISTUR 20, FISNO, MAKBUZNO, FATNO and FATSNO 1,
    // FISTAR today, FIRKOD the taksit code, DURUM "ÖDENECEK" and DOVIZTURU "TL". The last seven
    // columns stay NULL.
    return {"1",  "20", "1",  "1",  sira, todayText(), code, "1", "1", due, "ÖDENECEK", amount,
            name, paid, left, "TL", n,    n,           n,    n,   n,   n,   n};
  }
};

TEST_F(InstalmentTest, EmptySourceEndsSilentlyAfterReopeningBoth) {
  TForm1& form = start({}, {}, {instalment(1, text("A")), instalment(2, text("B"))});
  // The form opened taksit with two rows, so an empty result shows the button reads taksit again.
  rewriteSources();  // taksit now empty: the run must read it afresh
  press(form.dxButton5);
  EXPECT_THAT(boxes().boxes(), IsEmpty());
  EXPECT_TRUE(gaugeWrites().empty());
  EXPECT_EQ(count("kredistkdet"), 0);
  EXPECT_TRUE(form.KREDI->active());
  EXPECT_TRUE(form.taksit->active());
}

TEST_F(InstalmentTest, MissingColumnIsReportedEvenWithAnEmptySource) {
  sql().exec("ALTER TABLE kredistkdet DROP COLUMN DOVIZTUTAR");
  TForm1& form = start();
  press(form.dxButton5);
  // The missing column is reported even though there is no row to write.
  EXPECT_THAT(boxes().errors(), ElementsAre("KREDI: Field 'DOVIZTUTAR' not found."));
  EXPECT_THAT(boxes().messages(), IsEmpty());
  EXPECT_TRUE(gaugeWrites().empty());
}

TEST_F(InstalmentTest, EveryRowIsWrittenWithItsPositionAsSira) {
  TForm1& form = start({}, {},
                       {instalment(11, text("Gülşen Kaya")), instalment(12, text("İbrahim Çelik")),
                        instalment(13, text("Şükrü Öğüt"), text("2025-01-31"), 10.0, 0.0, 10.0)});
  press(form.dxButton5);
  EXPECT_THAT(boxes().messages(), ElementsAre(kDone));
  EXPECT_THAT(kredi(),
              ElementsAre(expected("1", "11", "Gülşen Kaya"), expected("2", "12", "İbrahim Çelik"),
                          expected("3", "13", "Şükrü Öğüt", "2025-01-31", "10", "0", "10")));
  std::vector<GaugeWrite> gauge = gaugeStart();
  // Progress is written once per row: 1 of 3 gives 33, 2 of 3 gives 66 and 3 of 3 gives 100, after
  // which the gauge is hidden.
  for (int p : {33, 66, 100}) gauge.push_back({"Progress", p});
  gauge.push_back({"Visible", 0});
  EXPECT_EQ(gaugeWrites(), gauge);
}

TEST_F(InstalmentTest, NullValuesBecomeZeroAndEmptyText) {
  TForm1& form = start({}, {}, {Row(6, null)});
  press(form.dxButton5);
  // Null cells give code 0, an empty name, the zero date "0000-00-00" and zero amounts.
  EXPECT_THAT(kredi(), ElementsAre(expected("1", "0", "", "0000-00-00", "0", "0", "0")));
}

TEST_F(InstalmentTest, DueDateKeepsItsDayAlone) {
  TForm1& form = start({}, {}, {instalment(1, text("A"), text("2024-02-29 23:59:59"))});
  press(form.dxButton5);
  // The time part of "2024-02-29 23:59:59" is dropped.
  EXPECT_EQ(sql().scalar("SELECT VADETAR FROM kredistkdet"), "2024-02-29");
}

TEST_F(InstalmentTest, NamesAreCutToHundredCharactersAndTurnedIntoTheCodePage) {
  // One "Ş" and 119 "n" make 120 characters; after the cut, "Ş" and 99 "n" remain.
  const std::string longName = "Ş" + std::string(119, 'n');  // 120 characters
  TForm1& form = start({}, {},
                       {instalment(1, text(longName)), instalment(2, text("ĞÜŞİÖÇ ğüşıöç €")),
                        instalment(3, text("Łukasz 中"))});
  press(form.dxButton5);
  // The Turkish letters and € are kept, while Ł and 中 become "?".
  EXPECT_THAT(names(), ElementsAre(Cells{"Ş" + std::string(99, 'n')}, Cells{"ĞÜŞİÖÇ ğüşıöç €"},
                                   Cells{"?ukasz ?"}));
}

TEST_F(InstalmentTest, CompanyCodeBoxIsNeverRead) {
  TForm1& form = start({}, {}, {instalment(1, text("A"))});
  form.Edit1->clear();
  press(form.dxButton5);
  form.Edit1->setText("77");
  press(form.dxButton5);
  EXPECT_THAT(boxes().messages(), ElementsAre(kDone, kDone));
  // SIRKOD is 1 both when Edit1 is empty and when it holds "77".
  EXPECT_THAT(rows("SELECT SIRKOD FROM kredistkdet"), ElementsAre(Cells{"1"}, Cells{"1"}));
}

TEST_F(InstalmentTest, SecondRunAppendsAgainFromSiraOne) {
  TForm1& form = start({}, {}, {instalment(1, text("A")), instalment(2, text("B"))});
  press(form.dxButton5);
  press(form.dxButton5);
  // Each run appends its rows and numbers SIRA from 1 again.
  EXPECT_THAT(rows("SELECT SIRA, FIRMAADI FROM kredistkdet ORDER BY id"),
              ElementsAre(Cells{"1", "A"}, Cells{"2", "B"}, Cells{"1", "A"}, Cells{"2", "B"}));
}

TEST_F(InstalmentTest, RefusedRowStaysUnpostedUntilTheNextRunClosesKredi) {
  // With a unique key on SIRA, the second run's first insert collides with the SIRA 1 of the first
  // run.
  sql().exec("ALTER TABLE kredistkdet ADD UNIQUE KEY `sira` (`SIRA`)");
  TForm1& form = start({}, {}, {instalment(1, text("A")), instalment(2, text("B"))});
  press(form.dxButton5);
  rewriteSources({}, {},
                 {instalment(3, text("C")), instalment(4, text("D")), instalment(5, text("E"))});
  clearGauge();
  press(form.dxButton5);  // SIRA 1 is taken: refused at once
  ASSERT_EQ(boxes().errors().size(), 1u);
  EXPECT_EQ(form.KREDI->state(), MySqlQuery::State::Insert);
  // Only the gauge's start writes appear, so the refusal comes before any progress.
  EXPECT_EQ(gaugeWrites(), gaugeStart());
  sql().exec("ALTER TABLE kredistkdet DROP KEY `sira`");
  press(form.dxButton5);
  // Five rows result: the third run writes C, D and E as SIRA 1 to 3, and the insert left pending
  // by the refused run adds no row of its own.
  EXPECT_THAT(rows("SELECT SIRA, FIRMAADI FROM kredistkdet ORDER BY id"),
              ElementsAre(Cells{"1", "A"}, Cells{"2", "B"}, Cells{"1", "C"}, Cells{"2", "D"},
                          Cells{"3", "E"}));
}

}  // namespace
}  // namespace korvel::test
