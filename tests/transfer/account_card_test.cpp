// The transfer frame, seen through the account-card button: company code,
// count guard, progress, the firma row, and the state an error leaves.
#include <QApplication>
#include <QLineEdit>
#include <cstdio>

#include "tests/transfer/transfer_fixture.h"

namespace korvel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

// The message the tests expect after a run that completes. kNothing is the one they expect when
// the source has no rows.
const char* const kDone = "Cari Hesap Kartları  Aktarıldı";
const char* const kNothing = "Aktarılacak Bilgi Yok";

// A carikartlar row: KODU, UNVANI, ADRES, SEMT, ILCE, SEHIR, VERGIDAIRESI,
// VERGINO, YETKILI, TELEFON1, TELEFON2, FAX, WEBADRESI, MAIL, BORCBAKIYE,
// ALACAKBAKIYE, SIRKOD, ESKIKODU, HESAPTURU, SATICIKODU.
Row account(int64_t kodu) {
  // Every text is built from the code, so each column of each row can be told apart. HESAPTURU is
  // kodu % 3, so codes 1, 2 and 3 give 1, 2 and 0.
  const std::string n = std::to_string(kodu);
  return {integer(kodu),        text("Firma " + n), text("Adres " + n), text("Semt"),
          text("İlçe " + n),    text("Şehir " + n), text("VD " + n),    text("VN" + n),
          text("Yetkili " + n), text("T1-" + n),    text("T2-" + n),    text("F-" + n),
          text("www." + n),     text("m@" + n),     integer(10),        integer(20),
          text("99"),           text("E" + n),      integer(kodu % 3),  text("77")};
}

// Codes run 1 to n in order, so the firma rows' FIRKOD reads 1 to n by id.
std::vector<Row> accounts(int n) {
  std::vector<Row> rows;
  for (int i = 1; i <= n; ++i) rows.push_back(account(i));
  return rows;
}

// One NULL for each of the 20 source columns listed above account().
Row allNull() { return Row(20, null); }

// The 27 columns, in the order the transfer sets them.
const char* const kColumns =
    "SIRKOD, MUHKODU, KEFILUNVANI, FIRKOD, FIRMAADI, YETKILI, ADRES1, WEB, TELEFON1, TELEFON2, "
    "FAX, VDAIRE, VNO, FGRUP, HESAPTURU, ILCE, SEHIR, SATISSORUMLUSU, MERKEZHESAP, ACILISTARIHI, "
    "DOVIZCINSI, OZELKOD, HESAPTUR, SATICIKODU, FIRMAALTGRUP, FIRMAALTGRUP1, YERLESIM";

class AccountCardTest : public TransferTest {
 protected:
  // Ordering by id gives the rows in the order the transfer inserted them.
  SqlRows firmaRows() {
    return rows(std::string("SELECT ") + kColumns + " FROM firma ORDER BY id");
  }
};

using Cells = std::vector<std::optional<std::string>>;

// ---------------------------------------------------------------------------
// The company-code check, for every transfer that has it.

struct CheckedButton {
  const char* name;
  // A pointer to a member of TForm1, so one test body can press each transfer's own button.
  QPushButton* TForm1::*button;
};

class CompanyCodeCheckTest : public TransferTest,
                             public ::testing::WithParamInterface<CheckedButton> {};

TEST_P(CompanyCodeCheckTest, EmptyCodeStopsBeforeAnyDatasetIsTouched) {
  TForm1& form = start(accounts(3), {}, {});
  // Without datalar.mdb and without target tables, any dataset access would fail.
  std::remove(folder().file("datalar.mdb").c_str());
  // An empty code is the case under test. Focus is first put on the button so that its move back
  // to Edit1 can be seen.
  form.Edit1->clear();
  form.activateWindow();
  (form.*GetParam().button)->setFocus();

  press(form.*GetParam().button);

  EXPECT_THAT(boxes().messages(), ElementsAre("Şirket Kodu  Belirtmelisiniz"));
  EXPECT_TRUE(boxes().errors().empty());
  EXPECT_EQ(QApplication::focusWidget(), form.Edit1);
  EXPECT_TRUE(gaugeWrites().empty());
  // These are the target datasets of the three transfers; none may have been opened.
  for (korvel::MySqlQuery* target : {form.MYCARI, form.MYSTOK, form.BARKOD, form.STOKKOD,
                                     form.MYSTOKACILISDETAY, form.MYSTOKACILISFIS})
    EXPECT_FALSE(target->active()) << target->name();
}

// The test names end in the parameter's name, such as AccountCards.
INSTANTIATE_TEST_SUITE_P(Transfers, CompanyCodeCheckTest,
                         ::testing::Values(CheckedButton{"AccountCards", &TForm1::dxButton1},
                                           CheckedButton{"StockCards", &TForm1::dxButton2},
                                           CheckedButton{"StockQuantities", &TForm1::dxButton4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only an empty code stops the run. Three blanks pass the check, and the brackets show that the
// spaces are stored as given.
TEST_F(AccountCardTest, CodeOfBlanksIsAcceptedAndWritten) {
  createFirma(sql(), firmaTextColumns());
  TForm1& form = start({account(1)});
  form.Edit1->setText("   ");
  press(form.dxButton1);
  EXPECT_THAT(boxes().messages(), ElementsAre(kDone));
  EXPECT_EQ(sql().scalar("SELECT CONCAT('[', SIRKOD, ']') FROM firma"), "[   ]");
}

TEST_F(AccountCardTest, LongCodeIsCutToTheColumnsSize) {
  createFirma(sql(), firmaTextColumns());  // SIRKOD VARCHAR(10)
  TForm1& form = start({account(1), account(2)});
  // Fourteen letters go into SIRKOD VARCHAR(10), and every row keeps the first ten.
  form.Edit1->setText("ABCDEFGHIJKLMN");
  press(form.dxButton1);
  EXPECT_THAT(rows("SELECT SIRKOD FROM firma ORDER BY id"),
              ElementsAre(Cells{"ABCDEFGHIJ"}, Cells{"ABCDEFGHIJ"}));
}

// ---------------------------------------------------------------------------
// The count guard and the gauge.

TEST_F(AccountCardTest, EmptySourceStopsWithItsMessageAndTouchesNoTarget) {
  // No firma table at all: opening it would fail.
  TForm1& form = start({});
  // The count check comes before MYCARI is opened, so the missing firma table is never reached.
  press(form.dxButton1);
  EXPECT_THAT(boxes().messages(), ElementsAre(kNothing));
  EXPECT_TRUE(boxes().errors().empty());
  EXPECT_FALSE(form.MYCARI->active());
  EXPECT_TRUE(gaugeWrites().empty());
}

TEST_F(AccountCardTest, OneRowIsTransferredAndTheGaugeGoesFromZeroToHundred) {
  createFirma(sql(), firmaTextColumns());
  TForm1& form = start({account(7)});
  press(form.dxButton1);
  EXPECT_THAT(boxes().messages(), ElementsAre(kDone));
  EXPECT_EQ(count("firma"), 1);
  // gaugeStart() is the gauge being shown at zero. A single row then goes straight to 100, and the
  // gauge is hidden.
  std::vector<GaugeWrite> expected = gaugeStart();
  expected.push_back({"Progress", 100});
  expected.push_back({"Visible", 0});
  EXPECT_EQ(gaugeWrites(), expected);
}

TEST_F(AccountCardTest, HundredRowsShowTheExtendedPrecisionSequence) {
  createFirma(sql(), firmaTextColumns());
  TForm1& form = start(accounts(100));
  press(form.dxButton1);
  std::vector<int> expected{0};
  // After row k of 100 the gauge shows k, except rows 53 and 59, which show 52 and 58. Rows 106
  // and 118 of 200 below dip the same way, so the dip follows the ratio row/count, not the count.
  for (int k = 1; k <= 100; ++k) expected.push_back(k == 53 || k == 59 ? k - 1 : k);
  EXPECT_EQ(progressWrites(), expected);
  EXPECT_EQ(lastWrite("Visible"), 0);
  EXPECT_EQ(count("firma"), 100);
  EXPECT_THAT(boxes().messages(), ElementsAre(kDone));
}

TEST_F(AccountCardTest, TwoHundredRowsStartAtZeroAndReachOneAtTheSecondRow) {
  createFirma(sql(), firmaTextColumns());
  TForm1& form = start(accounts(200));
  press(form.dxButton1);
  const std::vector<int> progress = progressWrites();
  // One 0 at the start, then one write per row.
  ASSERT_EQ(progress.size(), 201u);
  // Row 1 of 200 is 0.5 percent, shown as 0: the value is cut down, not rounded.
  EXPECT_EQ(progress[1], 0);
  EXPECT_EQ(progress[2], 1);
  EXPECT_EQ(progress[106], 52);  // row 106 of 200
  EXPECT_EQ(progress[118], 58);  // row 118 of 200
  EXPECT_EQ(progress[200], 100);
  EXPECT_EQ(count("firma"), 200);
}

// ---------------------------------------------------------------------------
// The firma row.

// What a row of account(n) becomes, in text and in numeric columns alike.
Cells expectedRow(int64_t n) {
  const std::string s = std::to_string(n);
  const std::string type = std::to_string(n % 3);
  // In kColumns order. SIRKOD is 1 rather than the source's 99. The tax number fills both MUHKODU
  // and VNO, ESKIKODU lands in KEFILUNVANI, and HESAPTURU fills both HESAPTURU and HESAPTUR. The
  // source's SEMT, MAIL, balances and SATICIKODU appear nowhere, and SATICIKODU comes out as 0.
  return {"1",          "VN" + s,    "E" + s,   s,           "Firma " + s, "Yetkili " + s,
          "Adres " + s, "www." + s,  "T1-" + s, "T2-" + s,   "F-" + s,     "VD " + s,
          "VN" + s,     "0",         type,      "İlçe " + s, "Şehir " + s, "0",
          "0",          todayText(), "TL",      "0",         type,         "0",
          "0",          "0",         "0"};
}

// An all-NULL source row: empty texts, HESAPTURU 0; in numeric columns the
// empty texts of FIRKOD and HESAPTUR are NULL.
Cells expectedNullRow(bool numeric) {
  // FIRKOD and HESAPTUR take this value: an empty text, or NULL in the numeric layout. Every other
  // blank stays an empty text.
  const std::optional<std::string> empty = numeric ? std::nullopt : std::optional<std::string>("");
  const std::string e;
  return {"1", e, e, empty, e,   e,           e,    e,   e,     e,   e,   e,   e,  "0",
          "0", e, e, "0",   "0", todayText(), "TL", "0", empty, "0", "0", "0", "0"};
}

struct FirmaKind {
  const char* name;
  // When true, the firma table is made from firmaNumericColumns() instead of firmaTextColumns().
  bool numeric;
};

class FirmaRowTest : public AccountCardTest, public ::testing::WithParamInterface<FirmaKind> {};

TEST_P(FirmaRowTest, EveryColumnIsFilledRowByRow) {
  const bool numeric = GetParam().numeric;
  createFirma(sql(), numeric ? firmaNumericColumns() : firmaTextColumns());
  Row turkish = account(4);
  // UNVANI with Turkish letters, which must reach FIRMAADI unchanged.
  turkish[1] = text("Öztürk İnşaat A.Ş. ğüşıöç");
  // The NULL row sits between ordinary rows, so it must not disturb its neighbours. For
  // account(-5), C++ gives -5 % 3 == -2, and so the expected HESAPTURU is "-2".
  TForm1& form = start({account(1), allNull(), account(2), turkish, account(-5)});
  press(form.dxButton1);

  EXPECT_THAT(boxes().messages(), ElementsAre(kDone));
  EXPECT_TRUE(boxes().errors().empty());
  Cells fourth = expectedRow(4);
  fourth[4] = "Öztürk İnşaat A.Ş. ğüşıöç";
  EXPECT_THAT(firmaRows(), ElementsAre(expectedRow(1), expectedNullRow(numeric), expectedRow(2),
                                       fourth, expectedRow(-5)));
  if (numeric) {
    // In the numeric layout the NULL row's ILCE is still an empty text while its FIRKOD is NULL.
    EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM firma WHERE ILCE = '' AND FIRKOD IS NULL"), "1");
  } else {
    EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM firma WHERE ILCE IS NULL OR FIRKOD IS NULL"), "0");
  }
  // MYCARI is left open after a run that completes.
  EXPECT_TRUE(form.MYCARI->active());
}

INSTANTIATE_TEST_SUITE_P(Columns, FirmaRowTest,
                         ::testing::Values(FirmaKind{"Text", false}, FirmaKind{"Numeric", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Errors and the abort state.

TEST_F(AccountCardTest, MissingColumnStopsTheFirstRowBeforeItsPost) {
  // YERLESIM is the last column the transfer sets. Without it the first row fails after every
  // other assignment and before its post.
  createFirma(sql(), without(firmaTextColumns(), "YERLESIM"));
  TForm1& form = start(accounts(3));
  press(form.dxButton1);
  EXPECT_THAT(boxes().errors(), ElementsAre("MYCARI: Field 'YERLESIM' not found."));
  EXPECT_TRUE(boxes().messages().empty());
  EXPECT_EQ(count("firma"), 0);
  // The gauge stays visible at zero, and MYCARI stays in Insert with the unposted row.
  EXPECT_EQ(gaugeWrites(), gaugeStart());  // left visible at 0
  EXPECT_EQ(form.MYCARI->state(), MySqlQuery::State::Insert);
}

TEST_F(AccountCardTest, RequiredColumnThatIsNeverSetStopsTheFirstRow) {
  // ZORUNLU is NOT NULL and the transfer never sets it, so the first post is refused before
  // anything is written.
  createFirma(sql(), firmaTextColumns(), {"`ZORUNLU` VARCHAR(5) NOT NULL"});
  TForm1& form = start(accounts(3));
  press(form.dxButton1);
  EXPECT_THAT(boxes().errors(), ElementsAre("Field 'ZORUNLU' must have a value."));
  EXPECT_EQ(count("firma"), 0);
  EXPECT_EQ(gaugeWrites(), gaugeStart());
}

TEST_F(AccountCardTest, RefusedRowEndsTheRunAndTheNextRunStartsClean) {
  // The check refuses code 10, so rows 1 to 9 are written and row 10 ends the run.
  createFirma(sql(), firmaTextColumns(), {"CONSTRAINT `no_ten` CHECK (`FIRKOD` <> '10')"});
  TForm1& form = start(accounts(20));
  press(form.dxButton1);

  ASSERT_EQ(boxes().errors().size(), 1u);
  EXPECT_THAT(boxes().errors()[0], StartsWith("mySQL Error Code: ("));
  EXPECT_TRUE(boxes().messages().empty());
  EXPECT_THAT(rows("SELECT FIRKOD FROM firma ORDER BY id"),
              ElementsAreArray(std::vector<Cells>{
                  {"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}, {"8"}, {"9"}}));
  // Nine rows of twenty is 9 * 100 / 20 = 45.
  EXPECT_EQ(lastWrite("Progress"), 45);  // row 9 of 20
  EXPECT_EQ(lastWrite("Visible"), 1);    // still shown
  EXPECT_EQ(form.MYCARI->state(), MySqlQuery::State::Insert);

  sql().exec("ALTER TABLE firma DROP CONSTRAINT `no_ten`");
  boxes().clear();
  clearGauge();
  // With the check gone, the second run starts again from row 1. It writes all 20 rows beside the
  // nine already there, 29 in all, and its gauge starts again at 0.
  press(form.dxButton1);
  EXPECT_TRUE(boxes().errors().empty());
  EXPECT_THAT(boxes().messages(), ElementsAre(kDone));
  EXPECT_EQ(count("firma"), 29);
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM firma WHERE FIRKOD = '10'"), "1");
  EXPECT_EQ(progressWrites().front(), 0);
  EXPECT_EQ(lastWrite("Visible"), 0);
}

TEST_F(AccountCardTest, ErrorInTheFirstRowLeavesTheGaugeVisibleAtZero) {
  // A refusal at row 1 leaves the gauge exactly as gaugeStart() showed it.
  createFirma(sql(), firmaTextColumns(), {"CONSTRAINT `no_one` CHECK (`FIRKOD` <> '1')"});
  TForm1& form = start(accounts(20));
  press(form.dxButton1);
  EXPECT_EQ(boxes().errors().size(), 1u);
  EXPECT_EQ(count("firma"), 0);
  EXPECT_EQ(gaugeWrites(), gaugeStart());
}

TEST_F(AccountCardTest, SecondRunAppendsEveryRowAgain) {
  createFirma(sql(), firmaTextColumns());
  TForm1& form = start(accounts(3));
  press(form.dxButton1);
  // Nothing checks for rows already in firma, so each run appends the whole source again.
  press(form.dxButton1);
  EXPECT_THAT(boxes().messages(), ElementsAre(kDone, kDone));
  EXPECT_THAT(rows("SELECT FIRKOD FROM firma ORDER BY id"),
              ElementsAre(Cells{"1"}, Cells{"2"}, Cells{"3"}, Cells{"1"}, Cells{"2"}, Cells{"3"}));
}

TEST_F(AccountCardTest, UniqueKeyStopsTheSecondRunAtItsFirstRow) {
  // The first run fills the unique FIRKOD values 1 to 3. The second fails on its first row with
  // server error 1062, a duplicate key, and adds nothing.
  createFirma(sql(), firmaTextColumns(), {"UNIQUE KEY `firkod` (`FIRKOD`)"});
  TForm1& form = start(accounts(3));
  press(form.dxButton1);
  clearGauge();
  press(form.dxButton1);
  EXPECT_THAT(boxes().messages(), ElementsAre(kDone));
  ASSERT_EQ(boxes().errors().size(), 1u);
  EXPECT_THAT(boxes().errors()[0], StartsWith("mySQL Error Code: (1062)"));
  EXPECT_EQ(count("firma"), 3);
  EXPECT_EQ(gaugeWrites(), gaugeStart());
}

TEST_F(AccountCardTest, RowsFilledAfterMidnightCarryTheNewDate) {
  createFirma(sql(), firmaTextColumns());
  TForm1& form = start(accounts(3));
  // With MidnightClock(1) in place, the expected dates show the day changing after the first row.
  // So the date is read as each row is filled, not once per run.
  MidnightClock clock(1);
  press(form.dxButton1);
  EXPECT_THAT(rows("SELECT ACILISTARIHI FROM firma ORDER BY id"),
              ElementsAre(Cells{"2026-03-31"}, Cells{"2026-04-01"}, Cells{"2026-04-01"}));
}

TEST_F(AccountCardTest, SourceIsReadAfreshAtEveryRun) {
  createFirma(sql(), firmaTextColumns());
  TForm1& form = start(accounts(2));
  press(form.dxButton1);
  // The source is replaced by a single row of code 8. The second run writes only that row, so
  // nothing from the first read is reused.
  rewriteSources({account(8)});
  press(form.dxButton1);
  EXPECT_THAT(rows("SELECT FIRKOD FROM firma ORDER BY id"),
              ElementsAre(Cells{"1"}, Cells{"2"}, Cells{"8"}));
}

}  // namespace
}  // namespace korvel::test
