// The stock-card button: the barcode look-up, the stok row and the pass that
// copies SIRA into ALAN.
#include <QLineEdit>

#include "dataset/format.h"
#include "tests/support/c_locale.h"
#include "tests/support/skip.h"
#include "tests/transfer/transfer_fixture.h"

namespace korvel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Message box text the tests expect after a run that writes every source row and then finishes the
// SIRA-to-ALAN pass.
const char* const kDone = "Stok Kartları Aktarıldı";
using Cells = std::vector<std::optional<std::string>>;

// The barcode is joined to the fixed text with no blank between them, so inUse("111", "Armut")
// begins "111nolu Barkod Armut".
std::string inUse(const std::string& barcode, const std::string& name) {
  return barcode + "nolu Barkod " + name + " isim li ürün için kullanılmıştır.";
}

// A stoklar row: STOKKODU, BARKODU, STOKADI, BIRIM, KDV, ALISFIYATI,
// SATISFIYATI, MIKTARI, GRUPKODU, GRUPKODU2.
struct Stock {
  // The defaults make a row that transfers cleanly. The prices use a comma, and the clean-run
  // test's stored 10.5 and 12.25 show that the default format settings read it.
  mdb::Value code = text("S");
  mdb::Value barcode = text("1");
  mdb::Value name = text("Ürün");
  mdb::Value unit = text("ADET");
  mdb::Value vat = text("18");
  mdb::Value buy = text("10,5");
  mdb::Value sell = text("12,25");
  mdb::Value quantity = integer(1);
  mdb::Value group = integer(3);
  mdb::Value group2 = integer(4);
  // The fields come out in the stoklar column order given above, which is the order start() takes
  // source rows in.
  Row row() const { return {code, barcode, name, unit, vat, buy, sell, quantity, group, group2}; }
};

// A default row with only barcode and name changed, for the tests where only the look-up and the
// stored name matter.
Row stock(const std::string& barcode, const std::string& name) {
  Stock s;
  s.barcode = text(barcode);
  s.name = text(name);
  return s.row();
}

// The stok columns that stokRows returns. Each expected Cells literal below follows this order, so
// reordering it means rewriting every expected row.
const char* const kRowColumns =
    "SIRKOD, KODU, ADI, BIRIM, GRUPKODU, GRUPKODU1, GRUPKODU2, KDV, ALISFIYAT, SFIYAT1TEMP, "
    "USER, MUHKODU, SFIYAT1, BARKODU, OZELKODU, DOVIZTURU, STOKTIPKODU, STOKTIP_ADI, "
    "URETICIKODU, ALAN";

class StockCardTest : public TransferTest {
 protected:
  // stok is created only when the base fixture has neither skipped nor failed fatally, so nothing
  // runs against the server after either.
  void SetUp() override {
    TransferTest::SetUp();
    if (!IsSkipped() && !HasFatalFailure()) createStok(sql());
  }
  // The default where "1" selects every row. SIRA is the auto-increment key, so ORDER BY SIRA
  // gives insertion order.
  SqlRows stokRows(const std::string& where = "1") {
    return rows(std::string("SELECT ") + kRowColumns + " FROM stok WHERE " + where +
                " ORDER BY SIRA");
  }
  SqlRows barcodes() { return rows("SELECT SIRKOD, BARKODU, ADI FROM stok ORDER BY SIRA"); }
  // <=> is MySQL's NULL-safe equality, so a NULL ALAN counts as differing from SIRA. A result of 0
  // means the pass reached every row, whoever wrote it.
  int rowsWithoutAlan() {
    return std::stoi(*sql().scalar("SELECT COUNT(*) FROM stok WHERE NOT (ALAN <=> SIRA)"));
  }
};

TEST_F(StockCardTest, CleanRunWritesEveryRowAndCopiesSiraIntoAlanEverywhere) {
  // Rows of another company code and of this one, written by someone else.
  sql().exec("INSERT INTO stok (SIRKOD, ADI, BARKODU) VALUES ('2', 'Eski', 5), ('1', 'Eski1', 6)");
  // The first pre-inserted row gets SIRA 1 and the second gets 2, so the three transferred rows
  // get 3, 4 and 5. That is the value their ALAN cell must show.
  Stock full;
  full.code = text("S01");
  full.barcode = text("8690000000011");
  full.name = text("Çay 1 kg");
  full.unit = text("PAKET");
  Stock noGroup = full;  // NULL GRUPKODU: all three group columns 0
  noGroup.barcode = text("8690000000028");
  noGroup.group = null;
  noGroup.group2 = integer(9);
  noGroup.sell = text("");  // empty sale price: SFIYAT1TEMP NULL, SFIYAT1 0
  Stock zeroGroup = full;   // GRUPKODU 0 is a value: the first branch
  zeroGroup.barcode = text("8690000000035");
  zeroGroup.group = integer(0);
  zeroGroup.group2 = null;
  zeroGroup.sell = null;

  // The second list holds the stoklar source rows; these tests leave the first one empty.
  TForm1& form = start({}, {full.row(), noGroup.row(), zeroGroup.row()});
  press(form.dxButton2);

  EXPECT_THAT(boxes().messages(), ElementsAre(kDone));
  EXPECT_THAT(boxes().errors(), IsEmpty());
  // Read against kRowColumns, source GRUPKODU goes to GRUPKODU and GRUPKODU2 goes to GRUPKODU1,
  // while target GRUPKODU2 stays 0. A NULL GRUPKODU zeroes all three even with GRUPKODU2 9, but a
  // 0 keeps GRUPKODU1 as the source holds it, NULL here. KODU comes out empty although the source
  // code is S01.
  EXPECT_THAT(
      stokRows("ADI = 'Çay 1 kg'"),
      ElementsAre(
          Cells{"1",  "",     "Çay 1 kg", "PAKET", "3",          "4",     "0",
                "18", "10.5", "12.25",    "1",     "1",          "12.25", "8690000000011",
                "1",  "TL",   "0",        "MAMÜL", std::nullopt, "3"},
          Cells{"1",  "",     "Çay 1 kg",   "PAKET", "0",          "0", "0",
                "18", "10.5", std::nullopt, "1",     "1",          "0", "8690000000028",
                "1",  "TL",   "0",          "MAMÜL", std::nullopt, "4"},
          Cells{"1",  "",     "Çay 1 kg",   "PAKET", "0",          std::nullopt, "0",
                "18", "10.5", std::nullopt, "1",     "1",          "0",          "8690000000035",
                "1",  "TL",   "0",          "MAMÜL", std::nullopt, "5"}));
  // Two rows written beforehand plus three transferred rows.
  EXPECT_EQ(count("stok"), 5);
  EXPECT_EQ(rowsWithoutAlan(), 0);  // the rows of company 2 too
  // The progress value is truncated per posted row of three: 100/3 gives 33 and 200/3 gives 66.
  // The gauge is then hidden.
  std::vector<GaugeWrite> expected = gaugeStart();
  for (int p : {33, 66, 100}) expected.push_back({"Progress", p});
  expected.push_back({"Visible", 0});
  EXPECT_EQ(gaugeWrites(), expected);
  EXPECT_TRUE(form.STOKKOD->active());
}

TEST_F(StockCardTest, BarcodeTwiceInTheSourceStopsAtTheSecondAndNamesTheStoredProduct) {
  // 45 characters, which ADI holds only up to 40, so the message names the stored, cut name rather
  // than the source's.
  const std::string longName(45, 'K');
  TForm1& form = start({}, {stock("111", longName), stock("222", "İkinci"), stock("111", "Armut"),
                            stock("333", "Sonra")});
  press(form.dxButton2);

  // The third row repeats 111, so it and the fourth row are never written, and the message names
  // the first product rather than Armut.
  EXPECT_THAT(boxes().messages(), ElementsAre(inUse("111", std::string(40, 'K'))));
  EXPECT_THAT(barcodes(),
              ElementsAre(Cells{"1", "111", std::string(40, 'K')}, Cells{"1", "222", "İkinci"}));
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM stok WHERE ALAN IS NOT NULL"), "0");  // no pass
  std::vector<GaugeWrite> expected = gaugeStart();
  // With four source rows, only the two posted rows move the gauge: 100/4 gives 25 and 200/4 gives
  // 50. No hide follows.
  expected.push_back({"Progress", 25});
  expected.push_back({"Progress", 50});
  EXPECT_EQ(gaugeWrites(), expected);  // left visible at the last posted row
  // The repeated row is not left half-inserted in MYSTOK.
  EXPECT_EQ(form.MYSTOK->state(), MySqlQuery::State::Browse);
}

TEST_F(StockCardTest, SecondRunStopsAtItsFirstRow) {
  TForm1& form = start({}, {stock("100", "Birinci"), stock("200", "İkinci")});
  press(form.dxButton2);
  clearGauge();
  // The first row's barcode 100 is already stored under company 1, so the run stops before any
  // progress write.
  press(form.dxButton2);
  EXPECT_THAT(boxes().messages(), ElementsAre(kDone, inUse("100", "Birinci")));
  EXPECT_EQ(count("stok"), 2);
  EXPECT_EQ(gaugeWrites(), gaugeStart());
}

TEST_F(StockCardTest, SameBarcodeUnderAnotherCompanyCodeDoesNotStop) {
  // The look-up is restricted to SIRKOD, so a 111 stored under company 2 does not count as in use.
  sql().exec("INSERT INTO stok (SIRKOD, ADI, BARKODU) VALUES ('2', 'Başka', 111)");
  TForm1& form = start({}, {stock("111", "Bizim")});
  press(form.dxButton2);
  EXPECT_THAT(boxes().messages(), ElementsAre(kDone));
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM stok WHERE BARKODU = 111"), "2");
}

// The look-up and the new row take the barcode trimmed; the message shows it
// as the source holds it.
TEST_F(StockCardTest, BarcodeWithBlanksAroundIsTrimmedForLookUpAndRow) {
  // Both barcodes trim to 444, so the second row stops the run. The message quotes the second
  // row's untrimmed text with the stored row's name.
  TForm1& form = start({}, {stock(" \t444  ", "Dört"), stock("  444 ", "Tekrar")});
  press(form.dxButton2);
  EXPECT_THAT(boxes().messages(), ElementsAre(inUse("  444 ", "Dört")));
  EXPECT_THAT(barcodes(), ElementsAre(Cells{"1", "444", "Dört"}));
}

TEST_F(StockCardTest, EmptyOrBlankBarcodeGivesNull) {
  // Empty and blank barcodes both store NULL and are not taken as repeats of one another, so all
  // three rows are written.
  TForm1& form = start({}, {stock("", "Boş"), stock("   ", "Boşluk"), stock("", "Yine")});
  press(form.dxButton2);
  EXPECT_THAT(boxes().messages(), ElementsAre(kDone));
  EXPECT_THAT(barcodes(),
              ElementsAre(Cells{"1", std::nullopt, "Boş"}, Cells{"1", std::nullopt, "Boşluk"},
                          Cells{"1", std::nullopt, "Yine"}));
}

TEST_F(StockCardTest, LeadingZerosCountAsTheSameBarcode) {
  // BARKODU is a float column, so 0123 is stored as 123. The look-up BARKODU='123' for the second
  // row then matches it.
  TForm1& form = start({}, {stock("0123", "Sıfırlı"), stock("123", "Sıfırsız")});
  press(form.dxButton2);
  EXPECT_THAT(boxes().messages(), ElementsAre(inUse("123", "Sıfırlı")));
  EXPECT_THAT(barcodes(), ElementsAre(Cells{"1", "123", "Sıfırlı"}));
}

TEST_F(StockCardTest, BarcodeHoldingQuotesAndBackslashesIsLookedUpAsOneText) {
  // The server reads the text by its leading number, 12, which is in use.
  sql().exec("INSERT INTO stok (SIRKOD, ADI, BARKODU) VALUES ('1', 'On iki', 12)");
  // Quotes and the backslash are escaped in the look-up, so the whole text stays one literal. No
  // error is raised, and the only row in stok stays the one inserted above.
  const std::string odd = "12'3\\4\" OR 1=1 -- ";
  TForm1& form = start({}, {stock(odd, "Tırnak")});
  press(form.dxButton2);
  EXPECT_THAT(boxes().errors(), IsEmpty());
  EXPECT_THAT(boxes().messages(), ElementsAre(inUse(odd, "On iki")));
  EXPECT_EQ(count("stok"), 1);
}

// Texts that a float column does not take end the run at that row.
struct BadText {
  // Used both as the test-name suffix and by PrintTo.
  const char* name;
  Stock stock;
  std::string message;
};
// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const BadText& bad, std::ostream* out) { *out << bad.name; }

class StockCardBadTextTest : public StockCardTest, public ::testing::WithParamInterface<BadText> {};

TEST_P(StockCardBadTextTest, EndsTheRunAtTheRowWithTheFloatError) {
  // The bad row sits between two good ones, so the run is shown to stop at it.
  TForm1& form = start({}, {stock("1", "İlk"), GetParam().stock.row(), stock("3", "Son")});
  press(form.dxButton2);
  EXPECT_THAT(boxes().errors(), ElementsAre(GetParam().message));
  EXPECT_THAT(boxes().messages(), IsEmpty());
  EXPECT_THAT(barcodes(), ElementsAre(Cells{"1", "1", "İlk"}));
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM stok WHERE ALAN IS NOT NULL"), "0");
  // One of three rows was posted (100/3 gives 33). The gauge stays visible, and MYSTOK is left in
  // Insert holding the refused row.
  EXPECT_EQ(lastWrite("Progress"), 33);
  EXPECT_EQ(lastWrite("Visible"), 1);
  EXPECT_EQ(form.MYSTOK->state(), MySqlQuery::State::Insert);
}

// Barcode 2 keeps the row distinct from its neighbours 1 and 3, so only the changed field can end
// the run.
Stock with(void (*change)(Stock&)) {
  Stock s;
  s.barcode = text("2");
  change(s);
  return s;
}

// Each message quotes the source text and the target field. 1.5 fails because the default settings
// take the comma as decimal separator, and the sale price is checked under SFIYAT1TEMP.
INSTANTIATE_TEST_SUITE_P(
    Texts, StockCardBadTextTest,
    ::testing::Values(BadText{"BarcodeNotANumber", with([](Stock& s) { s.barcode = text("12A4"); }),
                              "'12A4' is not a valid floating point value for field 'BARKODU'"},
                      BadText{"VatWithPoint", with([](Stock& s) { s.vat = text("1.5"); }),
                              "'1.5' is not a valid floating point value for field 'KDV'"},
                      BadText{
                          "PriceWithUnit", with([](Stock& s) { s.buy = text("12,5 TL"); }),
                          "'12,5 TL' is not a valid floating point value for field 'ALISFIYAT'"},
                      BadText{"SalePriceWithLetters", with([](Stock& s) { s.sell = text("on"); }),
                              "'on' is not a valid floating point value for field 'SFIYAT1TEMP'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StockCardTest, NameAndUnitAreCutToTheirFieldSizes) {
  Stock s;
  // The cut counts characters, not bytes: 42 characters become 40 and keep "ğü", and the 8-letter
  // unit becomes the 5 characters of BIRIM.
  s.name = text(std::string(38, 'a') + "ğüşİ");  // 42 characters
  s.unit = text("KİLOGRAM");
  TForm1& form = start({}, {s.row()});
  press(form.dxButton2);
  EXPECT_THAT(rows("SELECT ADI, BIRIM FROM stok"),
              ElementsAre(Cells{std::string(38, 'a') + "ğü", "KİLOG"}));
}

// The look-up searches for the company code as the rows hold it in SIRKOD,
// cut to that field's three characters: a repeated barcode stops the run
// whatever the code's length, and a second run stops at its first row.
struct CompanyCode {
  // Used as the test-name suffix and by PrintTo.
  const char* name;
  std::string code;
  std::string stored;   // SIRKOD of the rows
  std::string literal;  // XSIRKOD in the look-up's text
};
void PrintTo(const CompanyCode& c, std::ostream* out) { *out << c.name; }

class StockCardCompanyCodeTest : public StockCardTest,
                                 public ::testing::WithParamInterface<CompanyCode> {};

TEST_P(StockCardCompanyCodeTest, LookUpFindsTheRowsWrittenUnderTheCode) {
  const CompanyCode& c = GetParam();
  TForm1& form = start({}, {stock("555", "Bir"), stock("666", "İki"), stock("555", "Tekrar")});
  // Edit1 holds the company code that the rows take in SIRKOD and that the look-up searches for.
  form.Edit1->setText(QString::fromStdString(c.code));
  std::vector<std::string> lookUps;
  // Only the look-up statements are recorded; the lines of each statement are joined by CR LF.
  form.DATA->setStatementHook([&](const std::string& s) {
    if (s.starts_with("select * from stok\r\nwhere")) lookUps.push_back(s);
  });
  press(form.dxButton2);
  EXPECT_THAT(boxes().messages(), ElementsAre(inUse("555", "Bir")));
  EXPECT_THAT(barcodes(),
              ElementsAre(Cells{c.stored, "555", "Bir"}, Cells{c.stored, "666", "İki"}));
  // Each look-up has the form "select * from stok", "where", "SIRKOD=<literal> AND",
  // "BARKODU='<barcode>'", joined by CR LF.
  const std::string where = "select * from stok\r\nwhere\r\nSIRKOD=" + c.literal + " AND\r\n";
  EXPECT_THAT(lookUps, ElementsAre(where + "BARKODU='555'", where + "BARKODU='666'",
                                   where + "BARKODU='555'"));

  // The second run's first look-up finds 555 already stored, so exactly one look-up runs and stok
  // keeps two rows.
  boxes().clear();
  lookUps.clear();
  press(form.dxButton2);
  // The hook is cleared before the end of the test because it appends to lookUps, a local that
  // goes out of scope.
  form.DATA->setStatementHook(nullptr);
  EXPECT_THAT(boxes().messages(), ElementsAre(inUse("555", "Bir")));
  EXPECT_THAT(lookUps, ElementsAre(where + "BARKODU='555'"));
  EXPECT_EQ(count("stok"), 2);
}

// The code is cut to three characters, so blanks are kept as they stand, even leading ones ("  X
// " gives "  X"). Turkish letters count as one character each, and a quote is escaped with a
// backslash in the literal ("A'BCD" gives 'A\'B').
INSTANTIATE_TEST_SUITE_P(Codes, StockCardCompanyCodeTest,
                         ::testing::Values(CompanyCode{"One", "1", "1", "'1'"},
                                           CompanyCode{"Three", "ABC", "ABC", "'ABC'"},
                                           CompanyCode{"ThreeBlanks", "   ", "   ", "'   '"},
                                           CompanyCode{"Five", "ABCDE", "ABC", "'ABC'"},
                                           CompanyCode{"FiveTurkish", "ĞÜŞİÖ", "ĞÜŞ", "'ĞÜŞ'"},
                                           CompanyCode{"FiveWithQuote", "A'BCD", "A'B", "'A\\'B'"},
                                           CompanyCode{"FiveBlanksAround", "  X  ", "  X",
                                                       "'  X'"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Prices are read with the decimal separator of the locale that the C library
// has, as the program's start-up takes it: the comma in a Turkish or German
// setting, the point in an English or the C one.
struct SeparatorCase {
  const char* locale;
  char decimal;
};
void PrintTo(const SeparatorCase& c, std::ostream* out) { *out << c.locale; }

class StockCardSeparatorTest : public StockCardTest,
                               public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(StockCardSeparatorTest, PricesAreReadWithTheLocalesDecimalSeparator) {
  const SeparatorCase& c = GetParam();
  // The test is skipped where the locale cannot be set. The format settings are then read from it,
  // as the program's start-up would.
  ScopedCLocale locale(c.locale);
  if (!locale.ok()) KORVEL_SKIP("the locale " << c.locale << " is not installed");
  FormatSettings::current() = FormatSettings::fromLocale();
  const auto priced = [](const std::string& barcode, const std::string& price) {
    Stock s;
    s.barcode = text(barcode);
    s.buy = text(price);
    s.sell = text(price);
    return s.row();
  };
  // ours uses the separator the locale expects, and other uses the opposite one.
  const std::string ours = c.decimal == ',' ? "2,5" : "2.5";
  const std::string other = c.decimal == ',' ? "2.5" : "2,5";

  TForm1& form = start({}, {priced("1", ours)});
  press(form.dxButton2);
  EXPECT_THAT(boxes().errors(), IsEmpty());
  EXPECT_THAT(boxes().messages(), ElementsAre(kDone));
  EXPECT_THAT(rows("SELECT ALISFIYAT, SFIYAT1TEMP, SFIYAT1 FROM stok"),
              ElementsAre(Cells{"2.5", "2.5", "2.5"}));

  boxes().clear();
  // The second source uses the other separator and a new barcode, so only the price can fail.
  // ALISFIYAT is named because it is checked before SFIYAT1TEMP, and stok keeps its one row.
  rewriteSources({}, {priced("2", other)});
  press(form.dxButton2);
  EXPECT_THAT(boxes().errors(), ElementsAre("'" + other +
                                            "' is not a valid floating point value for field "
                                            "'ALISFIYAT'"));
  EXPECT_EQ(count("stok"), 1);
}

INSTANTIATE_TEST_SUITE_P(Locales, StockCardSeparatorTest,
                         ::testing::Values(SeparatorCase{"tr_TR.UTF-8", ','},
                                           SeparatorCase{"de_DE.UTF-8", ','},
                                           SeparatorCase{"en_US.UTF-8", '.'},
                                           SeparatorCase{"C.UTF-8", '.'}),
                         [](const auto& info) {
                           std::string name;
                           // The test name is the locale up to its first dot (tr_TR, de_DE, en_US,
                           // C). Every locale listed has a dot, which the loop relies on to stop.
                           for (const char* p = info.param.locale; *p != '.'; ++p) name += *p;
                           return name;
                         });

TEST_F(StockCardTest, EmptySourceStopsWithItsMessage) {
  // With no source rows, the run stops before opening MYSTOK and before touching the gauge.
  TForm1& form = start();
  press(form.dxButton2);
  EXPECT_THAT(boxes().messages(), ElementsAre("Aktarılacak Bilgi Yok"));
  EXPECT_FALSE(form.MYSTOK->active());
  EXPECT_TRUE(gaugeWrites().empty());
}

TEST_F(StockCardTest, AStopLeavesAlanEmptyUntilALaterRunEndsNormally) {
  // The first run stops at the repeated barcode 1, so one row is stored and the ALAN pass does not
  // run.
  TForm1& form = start({}, {stock("1", "A"), stock("1", "B")});
  press(form.dxButton2);
  EXPECT_EQ(rowsWithoutAlan(), 1);
  rewriteSources({}, {stock("2", "C")});
  // The later complete run fills ALAN for every row, including the one left by the stopped run.
  press(form.dxButton2);
  EXPECT_THAT(boxes().messages(), ElementsAre(inUse("1", "A"), kDone));
  EXPECT_EQ(rowsWithoutAlan(), 0);
}

}  // namespace
}  // namespace korvel::test
