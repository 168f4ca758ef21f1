// The stock-quantity button: opening lines into stkdet for the positive
// quantities, then one stkfis header, and no message at the end.

#include <QLineEdit>

#include "dataset/ascii.h"
#include "tests/transfer/transfer_fixture.h"

namespace korvel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Expected both for zero and for one source row; the double blank is part of the text.
const char* const kTooFew = "Aktarılacak Stok Miktarları  Yok";
using Cells = std::vector<std::optional<std::string>>;

// A stoklar row: STOKKODU, BARKODU, STOKADI, BIRIM, KDV, ALISFIYATI,
// SATISFIYATI, MIKTARI, GRUPKODU, GRUPKODU2.
Row stock(const std::string& code, mdb::Value quantity, mdb::Value price = text("2,5"),
          mdb::Value vat = text("8"), mdb::Value group = integer(4)) {
  // The barcode, sale price and second group are fixed. The name carries the code so MALADI can be
  // matched to its row, and the price given becomes the purchase price ALISFIYATI.
  return {text(code), text("869"), text("Ürün " + code), text("ADET"),
          vat,        price,       text("99,9"),         quantity,
          group,      integer(7)};
}

// The stkdet columns that lines() returns, in the order of the Cells literals in
// LineHoldsEveryColumnInItsKind.
const char* const kLineColumns =
    "SIRKOD, FISTUR, FISNO, FATNO, FISTAR, FIRKOD, MALKODU, MALADI, BIRIMI, KDV, MIKTAR, FIYATI, "
    "TUTAR, SATICIKODU, DEPOKODU, STOKGRUPKODU, STOKGRUPKODU1, STOKGRUPKODU2, DOVIZTURU, "
    "DOVIZKURU, HESAPTURU, MERKEZHESAP, FIRMAGRUPKODU, FIRMAALTGRUPKODU, FIRMAALTGRUPKODU1, "
    "FIRMAALTGRUPKODU2, BARKODU, ACIKLAMA";
const char* const kHeaderColumns =
    "SIRKOD, FISTUR, FISNO, FATNO, FISTAR, FIRKOD, USER, DOVIZTURU, DOVIZKUR, ACIKLAMA";

class StockQuantityTest : public TransferTest {
 protected:
  // The two target tables are created only when the base fixture neither skipped nor failed
  // fatally.
  void SetUp() override {
    TransferTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    createStkdet(sql());
    createStkfis(sql());
  }
  SqlRows lines() {
    return rows(std::string("SELECT ") + kLineColumns + " FROM stkdet ORDER BY id");
  }
  SqlRows headers() {
    return rows(std::string("SELECT ") + kHeaderColumns + " FROM stkfis ORDER BY id");
  }
  SqlRows codes() { return rows("SELECT MALKODU FROM stkdet ORDER BY id"); }
  // The stkfis row that each complete run writes: company code (default 1), FISTUR 224, FISNO and
  // FATNO 1, today, FIRKOD 0, USER 1, TL at rate 1, and no ACIKLAMA.
  static Cells header(const std::string& company = "1") {
    return {company, "224", "1", "1", todayText(), "0", "1", "TL", "1", std::nullopt};
  }
};

// The parameter is the number of source rows.
class TooFewRowsTest : public StockQuantityTest, public ::testing::WithParamInterface<int> {};

TEST_P(TooFewRowsTest, StopsWithItsMessageAndLeavesBothTargetsOpen) {
  std::vector<Row> source;
  for (int i = 0; i < GetParam(); ++i) source.push_back(stock("A", integer(5)));
  TForm1& form = start({}, source);
  press(form.dxButton4);
  EXPECT_THAT(boxes().messages(), ElementsAre(kTooFew));
  EXPECT_THAT(boxes().errors(), IsEmpty());
  EXPECT_EQ(count("stkdet"), 0);
  EXPECT_EQ(count("stkfis"), 0);
  // The guard stops after both targets are opened but before anything is written or the gauge is
  // shown.
  EXPECT_TRUE(form.MYSTOKACILISDETAY->active());
  EXPECT_TRUE(form.MYSTOKACILISFIS->active());
  EXPECT_TRUE(gaugeWrites().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, TooFewRowsTest, ::testing::Values(0, 1));

TEST_F(StockQuantityTest, OnlyPositiveQuantitiesGetALineButEveryRowCountsForProgress) {
  // Only the quantities 3 and 1 are positive, so only A and E get lines. All five rows still move
  // the gauge in steps of 20.
  TForm1& form = start({}, {stock("A", integer(3)), stock("B", null), stock("C", integer(0)),
                            stock("D", integer(-2)), stock("E", integer(1))});
  press(form.dxButton4);
  EXPECT_THAT(boxes().boxes(), IsEmpty());  // no message at the end
  EXPECT_THAT(codes(), ElementsAre(Cells{"A"}, Cells{"E"}));
  EXPECT_THAT(headers(), ElementsAre(header()));
  std::vector<GaugeWrite> expected = gaugeStart();
  for (int p : {20, 40, 60, 80, 100}) expected.push_back({"Progress", p});
  expected.push_back({"Visible", 0});
  EXPECT_EQ(gaugeWrites(), expected);
}

TEST_F(StockQuantityTest, LinesAndHeaderFilledAfterMidnightCarryTheNewDate) {
  TForm1& form = start({}, {stock("A", integer(1)), stock("B", integer(2))});
  // The first line carries the earlier day, while the second line and the header carry the next
  // one. The date is read as each row is filled, not once per run.
  MidnightClock clock(1);
  press(form.dxButton4);
  EXPECT_THAT(rows("SELECT FISTAR FROM stkdet ORDER BY id"),
              ElementsAre(Cells{"2026-03-31"}, Cells{"2026-04-01"}));
  EXPECT_THAT(rows("SELECT FISTAR FROM stkfis"), ElementsAre(Cells{"2026-04-01"}));
}

TEST_F(StockQuantityTest, LostConnectionEndsTheRunAndTheNextRunConnectsAgain) {
  TForm1& form =
      start({}, {stock("A", integer(1)), stock("B", integer(2)), stock("C", integer(3))});
  int inserts = 0;
  form.DATA->setStatementHook([&](const std::string& s) {
    // The second INSERT, row B's line, triggers the lost connection. Only A's line survives, and
    // no header is written.
    if (s.starts_with("INSERT") && ++inserts == 2) killOtherConnections();
  });
  press(form.dxButton4);
  form.DATA->setStatementHook(nullptr);
  ASSERT_EQ(boxes().errors().size(), 1u);
  EXPECT_THAT(boxes().errors()[0], StartsWith("mySQL Error Code: (20"));  // gone away or lost
  EXPECT_THAT(codes(), ElementsAre(Cells{"A"}));
  EXPECT_EQ(count("stkfis"), 0);

  // Once the server answers again, the next run connects anew and completes.
  boxes().clear();
  // The rerun adds A, B and C after the first run's A, and writes one header.
  press(form.dxButton4);
  EXPECT_THAT(boxes().errors(), IsEmpty());
  EXPECT_THAT(codes(), ElementsAre(Cells{"A"}, Cells{"A"}, Cells{"B"}, Cells{"C"}));
  EXPECT_EQ(count("stkfis"), 1);
}

TEST_F(StockQuantityTest, NoPositiveQuantityStillWritesTheHeader) {
  TForm1& form = start({}, {stock("A", integer(0)), stock("B", null)});
  press(form.dxButton4);
  EXPECT_EQ(count("stkdet"), 0);
  EXPECT_THAT(headers(), ElementsAre(header()));
  // The header is written even with no line. The two rows move the gauge to 50 and 100 after the
  // starting 0, and the gauge is then hidden.
  EXPECT_EQ(progressWrites(), (std::vector<int>{0, 50, 100}));
  EXPECT_EQ(lastWrite("Visible"), 0);
  EXPECT_THAT(boxes().boxes(), IsEmpty());
}

TEST_F(StockQuantityTest, LineHoldsEveryColumnInItsKind) {
  TForm1& form = start({}, {stock("S1", integer(3), text("2,5"), text("8"), integer(4)),
                            stock("S2", integer(2), text(""), text(""), null),
                            stock("S3", integer(1), null, null, integer(0))});
  press(form.dxButton4);
  const std::string today = todayText();
  // TUTAR is MIKTAR times FIYATI (3 × 2,5 gives 7.5). An empty or NULL price or VAT leaves FIYATI
  // and KDV NULL and TUTAR 0, and a NULL or 0 group gives STOKGRUPKODU 0. BARKODU stays NULL
  // although the source has 869.
  EXPECT_THAT(
      lines(),
      ElementsAre(
          Cells{"1", "224", "1",   "1", today, "0", "S1",         "Ürün S1",   "ADET", "8",
                "3", "2.5", "7.5", "0", "0",   "4", "0",          "0",         "TL",   "1",
                "0", "0",   "0",   "0", "0",   "0", std::nullopt, std::nullopt},
          Cells{"1",       "224",  "1",          "1", today,        "0",          "S2",
                "Ürün S2", "ADET", std::nullopt, "2", std::nullopt, "0",          "0",
                "0",       "0",    "0",          "0", "TL",         "1",          "0",
                "0",       "0",    "0",          "0", "0",          std::nullopt, std::nullopt},
          Cells{"1",       "224",  "1",          "1", today,        "0",          "S3",
                "Ürün S3", "ADET", std::nullopt, "1", std::nullopt, "0",          "0",
                "0",       "0",    "0",          "0", "TL",         "1",          "0",
                "0",       "0",    "0",          "0", "0",          std::nullopt, std::nullopt}));
  EXPECT_THAT(headers(), ElementsAre(header()));
}

// Price and amount reach the server with at most 15 significant digits: the
// statement and the stored value say 12.3 for 3 × 4,1, where the double of the
// product is 12.299999999999999. (The amount is formed in the extended format
// first; the transfer's progress tests check that arithmetic.)
TEST_F(StockQuantityTest, PriceAndAmountAreWrittenWithFifteenDigits) {
  // fiyati and tutar are the texts expected both in the INSERT statement and back from the server.
  struct Case {
    int quantity;
    const char* price;
    const char* fiyati;
    const char* tutar;
  };
  // The amount is formed from the unrounded source price. 3 × 0,333333333333333333 is
  // 0.999999999999999999, which rounds to 1 at 15 digits, while the price itself keeps 15 digits.
  const std::vector<Case> cases = {
      {3, "4,1", "4.1", "12.3"},
      {7, "0,1", "0.1", "0.7"},
      {2073, "0,995", "0.995", "2062.635"},
      {3, "2,5", "2.5", "7.5"},
      {3, "0,333333333333333333", "0.333333333333333", "1"},
      {100000, "1,23456789", "1.23456789", "123456.789"},
  };
  std::vector<Row> source;
  for (size_t i = 0; i < cases.size(); ++i)
    source.push_back(
        stock("A" + std::to_string(i), integer(cases[i].quantity), text(cases[i].price)));
  TForm1& form = start({}, source);
  std::vector<std::map<std::string, std::string>> inserts;
  form.DATA->setStatementHook([&](const std::string& s) {
    // insertedValues maps each column of the INSERT to the value text it carries.
    if (s.starts_with("INSERT INTO `stkdet`")) inserts.push_back(insertedValues(s));
  });
  press(form.dxButton4);
  form.DATA->setStatementHook(nullptr);
  EXPECT_THAT(boxes().errors(), IsEmpty());
  ASSERT_EQ(inserts.size(), cases.size());
  // The third column compares the stored TUTAR with the double of 12.3, not with its text.
  const SqlRows stored = rows("SELECT FIYATI, TUTAR, TUTAR = 12.3e0 FROM stkdet ORDER BY id");
  ASSERT_EQ(stored.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(inserts[i]["FIYATI"], c.fiyati) << c.price;
    EXPECT_EQ(inserts[i]["TUTAR"], c.tutar) << c.price;
    EXPECT_EQ(stored[i][0], c.fiyati) << c.price;
    EXPECT_EQ(stored[i][1], c.tutar) << c.price;
  }
  EXPECT_EQ(stored[0][2], "1");  // the double 12.3 itself, not the one next to it
}

TEST_F(StockQuantityTest, TextsAreCutToTheirFieldSizes) {
  Row longTexts = stock("A", integer(1));
  // The name is 45 characters and MALADI holds 40; the unit is cut to the 5 characters of BIRIMI.
  longTexts[2] = text("Ğ" + std::string(44, 'x'));  // 45 characters
  longTexts[3] = text("KİLOGRAM");
  TForm1& form = start({}, {longTexts, stock("B", integer(0))});
  // The five-character company code is cut to the three characters of SIRKOD, both in the line and
  // in the header.
  form.Edit1->setText("ABCDE");
  press(form.dxButton4);
  EXPECT_THAT(rows("SELECT SIRKOD, MALADI, BIRIMI FROM stkdet"),
              ElementsAre(Cells{"ABC", "Ğ" + std::string(39, 'x'), "KİLOG"}));
  EXPECT_THAT(headers(), ElementsAre(header("ABC")));
}

TEST_F(StockQuantityTest, BadPriceStopsTheRunAndTheNextRunLeavesNoStrayRow) {
  TForm1& form = start(
      {}, {stock("A", integer(1)), stock("B", integer(2), text("12.5")), stock("C", integer(3))});
  press(form.dxButton4);
  EXPECT_THAT(boxes().errors(),
              ElementsAre("'12.5' is not a valid floating point value for field 'FIYATI'"));
  EXPECT_THAT(codes(), ElementsAre(Cells{"A"}));
  EXPECT_EQ(count("stkfis"), 0);
  EXPECT_EQ(lastWrite("Progress"), 33);
  EXPECT_EQ(lastWrite("Visible"), 1);
  EXPECT_EQ(form.MYSTOKACILISDETAY->state(), MySqlQuery::State::Insert);

  // Even a run that stops at the guard drops the line left unposted.
  rewriteSources({}, {stock("X", integer(1))});
  // A single source row hits the too-few guard, yet the refused line is still dropped from the
  // detail dataset.
  press(form.dxButton4);
  EXPECT_EQ(form.MYSTOKACILISDETAY->state(), MySqlQuery::State::Browse);

  rewriteSources({}, {stock("D", integer(4)), stock("E", integer(5))});
  // The earlier stopped run wrote no header, so after this run there is exactly one.
  press(form.dxButton4);
  EXPECT_THAT(codes(), ElementsAre(Cells{"A"}, Cells{"D"}, Cells{"E"}));
  EXPECT_THAT(headers(), ElementsAre(header()));
}

TEST_F(StockQuantityTest, RefusedHeaderIsDroppedAtTheNextRun) {
  // The server refuses any stkfis row whose SIRKOD is X; stkdet has no such rule, so the lines
  // still go in.
  sql().exec("ALTER TABLE stkfis ADD CONSTRAINT `not_x` CHECK (`SIRKOD` <> 'X')");
  TForm1& form = start({}, {stock("A", integer(1)), stock("B", integer(2))});
  form.Edit1->setText("X");
  press(form.dxButton4);
  ASSERT_EQ(boxes().errors().size(), 1u);
  EXPECT_THAT(codes(), ElementsAre(Cells{"A"}, Cells{"B"}));  // lines without a header
  EXPECT_EQ(count("stkfis"), 0);
  // The gauge is hidden before the header is posted, so the refusal leaves it hidden. The header
  // dataset stays in Insert.
  EXPECT_EQ(lastWrite("Visible"), 0);  // hidden before the header
  EXPECT_EQ(form.MYSTOKACILISFIS->state(), MySqlQuery::State::Insert);

  form.Edit1->setText("1");
  // The refused header is dropped rather than posted: no new error appears, only the company-1
  // header is stored, and stkdet holds two runs of two lines.
  press(form.dxButton4);
  EXPECT_EQ(boxes().errors().size(), 1u);
  EXPECT_THAT(rows("SELECT SIRKOD FROM stkfis"), ElementsAre(Cells{"1"}));
  EXPECT_EQ(count("stkdet"), 4);
}

TEST_F(StockQuantityTest, TwoRunsGiveTwoHeadersAndTwoSetsOfLinesWithoutRequerying) {
  TForm1& form = start({}, {stock("A", integer(1)), stock("B", integer(2))});
  press(form.dxButton4);
  std::vector<std::string> statements;
  form.DATA->setStatementHook([&](const std::string& s) { statements.push_back(s); });
  press(form.dxButton4);
  form.DATA->setStatementHook(nullptr);

  EXPECT_THAT(codes(), ElementsAre(Cells{"A"}, Cells{"B"}, Cells{"A"}, Cells{"B"}));
  EXPECT_THAT(headers(), ElementsAre(header(), header()));
  // FISNO and FATNO stay 1 on the second run, so all four lines share the same FISTUR, FISNO and
  // FATNO.
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM stkdet WHERE FISTUR = 224 AND FISNO = 1 AND "
                         "FATNO = 1"),
            "4");
  // The second run only inserts: the two targets stay as the first run opened them.
  int inserts = 0;
  for (const std::string& statement : statements) {
    // Lowered so that the check does not depend on the case of the SQL keywords.
    const std::string s = asciiLowered(statement);
    EXPECT_THAT(s, Not(HasSubstr("select")));
    if (s.starts_with("insert into")) ++inserts;
  }
  // Two lines and one header.
  EXPECT_EQ(inserts, 3);
}

}  // namespace
}  // namespace korvel::test
