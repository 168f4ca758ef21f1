// The barcode look-up and navigation: parameters that hold SQL are looked up
// as texts whatever the sql_mode, and the cursor walks the rows of the open.
#include <gtest/gtest.h>

#include "dataset/codepage.h"
#include "tests/mysql/mysqlfixture.h"

namespace korvel::test {
namespace {

using Rows = std::vector<std::vector<std::optional<std::string>>>;

const std::vector<std::string> kHostile = {"x\\' OR 1=1 -- ",
                                           "'; DROP TABLE stok; --",
                                           "a\\",
                                           "\\",
                                           "''",
                                           "\"",
                                           std::string("a\nb\r\0c\t", 7)};

class LookupTest : public MySqlFixture, public ::testing::WithParamInterface<bool> {
 protected:
  // DATA connected, with NO_BACKSLASH_ESCAPES when the parameter says so.
  void connect() {
    data().open();
    if (GetParam())
      data().execute("SET SESSION sql_mode=CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
    const auto mode = data().query("SELECT @@SESSION.sql_mode")[0][0].value_or("");
    ASSERT_EQ(mode.find("NO_BACKSLASH_ESCAPES") != std::string::npos, GetParam()) << mode;
  }
};

TEST_P(LookupTest, HostileBarcodesAreLookedUpAsTexts) {
  createTableFor("BARKOD");
  connect();
  // Each hostile text stored as a barcode text, through the layer itself.
  MySqlQuery& stok = query("STOK", {"select *  from  stok"});
  stok.open();
  for (size_t i = 0; i < kHostile.size(); ++i) {
    stok.append();
    stok.fieldByName("SIRKOD").setText("1");
    stok.fieldByName("BARKODU").setAsFloat(static_cast<double>(100 + i));
    stok.fieldByName("BARKODU1").setAsString(kHostile[i]);
    stok.post();
  }
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM stok"), std::to_string(kHostile.size()));
  for (size_t i = 0; i < kHostile.size(); ++i)
    EXPECT_EQ(sql().scalar("SELECT BARKODU1 FROM stok WHERE BARKODU=" + std::to_string(100 + i)),
              kHostile[i])
        << i;

  // BARKOD compares the float column with the text: no hostile text is a number.
  MySqlQuery& barkod = formQuery("BARKOD");
  for (const auto& text : kHostile) {
    barkod.close();
    barkod.setParamText("XSIRKOD", "1");
    barkod.setParamText("XBARKOD", text);
    barkod.open();
    EXPECT_EQ(barkod.recordCount(), 0) << text;
  }
  // Over a text column the same texts find exactly their own row.
  MySqlQuery& byText = query(
      "BYTEXT", {"select *  from  stok", "where", "SIRKOD=:XSIRKOD AND", "BARKODU1=:XBARKOD "},
      {"XSIRKOD", "XBARKOD"});
  for (size_t i = 0; i < kHostile.size(); ++i) {
    byText.close();
    byText.setParamText("XSIRKOD", "1");
    byText.setParamText("XBARKOD", kHostile[i]);
    byText.open();
    ASSERT_EQ(byText.recordCount(), 1) << kHostile[i];
    EXPECT_EQ(byText.fieldByName("BARKODU").asFloat(), 100.0 + i);
  }
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM stok"), std::to_string(kHostile.size()));
}

TEST_P(LookupTest, NumericBarcodeTextComparesAsANumber) {
  createTableFor("BARKOD");
  connect();
  sql().exec(
      "INSERT INTO stok (SIRKOD, BARKODU, ADI) VALUES ('1', 8690000000017, 'Süt'), "
      "('1', 0, 'Sıfır'), ('2', 8690000000017, 'Başka')");
  MySqlQuery& barkod = formQuery("BARKOD");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"8690000000017", "Süt"}, {"8690000000017abc", "Süt"}, {"abc", "Sıfır"}};
  for (const auto& [text, name] : cases) {
    barkod.close();
    barkod.setParamText("XSIRKOD", "1");
    barkod.setParamText("XBARKOD", text);
    barkod.open();
    ASSERT_EQ(barkod.recordCount(), 1) << text;
    EXPECT_EQ(barkod.fieldByName("ADI").text(), name);
  }
  // A company code longer than its field goes whole into the query.
  barkod.close();
  barkod.setParamText("XSIRKOD", "1234");
  barkod.open();
  EXPECT_EQ(barkod.recordCount(), 0);
  EXPECT_NE(barkod.queryText().find("SIRKOD='1234' AND"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(SqlModes, LookupTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return info.param ? "NoBackslashEscapes" : "Default";
                         });

using NavigationTest = MySqlFixture;

TEST_F(NavigationTest, WalksEveryRowInTheServersOrder) {
  createTableFor("KREDI");
  for (int i = 1; i <= 5; ++i)
    sql().exec("INSERT INTO kredistkdet (SIRKOD, SIRA, FIRMAADI) VALUES ('1', " +
               std::to_string(i) + ", 'F" + std::to_string(i) + "')");
  MySqlQuery& q = formQuery("KREDI");
  q.open();
  EXPECT_EQ(q.recordCount(), 5);
  EXPECT_EQ(q.recNo(), 1);
  EXPECT_FALSE(q.eof());
  EXPECT_EQ(q.fieldByName("FIRMAADI").text(), "F1");
  std::string seen;
  for (q.first(); !q.eof(); q.next()) seen += q.fieldByName("FIRMAADI").text() + ",";
  EXPECT_EQ(seen, "F1,F2,F3,F4,F5,");
  EXPECT_EQ(q.recNo(), 5);
  q.next();
  EXPECT_TRUE(q.eof());
  EXPECT_EQ(q.fieldByName("FIRMAADI").text(), "F5");
}

// A posted new row is current, and counted, but not held: the walk goes over
// the rows of the open. An edited row shows its new values when it is
// current again.
TEST_F(NavigationTest, PostedRowIsCurrentButNotHeld) {
  createTableFor("KREDI");
  for (int i = 1; i <= 3; ++i)
    sql().exec("INSERT INTO kredistkdet (SIRKOD, SIRA, FIRMAADI) VALUES ('1', " +
               std::to_string(i) + ", 'F" + std::to_string(i) + "')");
  MySqlQuery& q = formQuery("KREDI");
  q.open();
  q.append();
  q.fieldByName("SIRA").setAsFloat(4);
  q.fieldByName("FIRMAADI").setAsString("F4");
  q.post();
  EXPECT_EQ(q.recordCount(), 4);
  EXPECT_EQ(q.recNo(), 4);
  EXPECT_EQ(q.fieldByName("FIRMAADI").text(), "F4");
  q.next();
  EXPECT_TRUE(q.eof());
  EXPECT_EQ(q.fieldByName("FIRMAADI").text(), "F4");
  q.first();
  EXPECT_EQ(q.fieldByName("FIRMAADI").text(), "F1");
  q.edit();
  q.fieldByName("FIRMAADI").setAsString("G1");
  q.fieldByName("SIRA").setAsFloat(11);
  q.post();
  std::string seen;
  for (q.first(); !q.eof(); q.next())
    seen += q.fieldByName("FIRMAADI").text() + "/" + q.fieldByName("SIRA").text() + ",";
  EXPECT_EQ(seen, "G1/11,F2/2,F3/3,");
  q.close();
  q.open();
  seen.clear();
  for (q.first(); !q.eof(); q.next()) seen += q.fieldByName("FIRMAADI").text() + ",";
  EXPECT_EQ(seen, "G1,F2,F3,F4,");
}

// Into an empty target: every posted row is current in turn, and the rows
// are all in the table.
TEST_F(NavigationTest, PostingIntoAnEmptyTarget) {
  createTableFor("KREDI");
  MySqlQuery& q = formQuery("KREDI");
  q.open();
  EXPECT_TRUE(q.eof());
  for (int i = 1; i <= 3; ++i) {
    q.append();
    q.fieldByName("SIRA").setAsFloat(i);
    q.post();
    EXPECT_EQ(q.recordCount(), i);
    EXPECT_EQ(q.recNo(), i);
    EXPECT_EQ(q.fieldByName("SIRA").text(), std::to_string(i));
  }
  EXPECT_EQ(takeWrites().size(), 3u);
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM kredistkdet"), "3");
}

// One select per open, however many rows the result has and however far the
// cursor goes.
TEST_F(NavigationTest, OneSelectPerOpen) {
  createTableFor("KREDI");
  sql().exec("INSERT INTO kredistkdet (SIRKOD, SIRA) SELECT '1', seq FROM seq_1_to_600");
  MySqlQuery& q = formQuery("KREDI");
  q.open();
  EXPECT_EQ(takeSent(), std::vector<std::string>{"select *  from  kredistkdet\r\n"});
  EXPECT_EQ(q.recordCount(), 600);
  int rows = 0;
  double sum = 0;
  for (q.first(); !q.eof(); q.next()) {
    ++rows;
    sum += q.fieldByName("SIRA").asFloat();
  }
  EXPECT_EQ(rows, 600);
  EXPECT_EQ(sum, 600.0 * 601 / 2);
  EXPECT_EQ(takeSent(), std::vector<std::string>{});
}

// A result larger than the memory that the rows may take: every column of
// every row comes back as fetched, in order, walked twice, and an edited row
// shows its new values when it is current again.
TEST_F(NavigationTest, LargeResultsComeBackWhole) {
  createTableFor("BARKOD", {{"SIRA", "DOUBLE NOT NULL AUTO_INCREMENT PRIMARY KEY"}});
  sql().exec(
      "INSERT INTO stok (SIRKOD, ADI, KDV, BARKODU1, BARKODU5, BARKODU9) SELECT '1', "
      "CONCAT('Ürün ', seq), seq / 4, REPEAT(CHAR(65 + seq % 26), 100), REPEAT('ş', 100), "
      "REPEAT(CHAR(97 + seq % 26), 99) FROM seq_1_to_40000");
  MySqlQuery& q = query("STOK", {"select *  from  stok"});
  q.open();
  ASSERT_EQ(q.recordCount(), 40000);
  const auto check = [&](int expectedRows, const std::string& firstName) {
    int rows = 0;
    for (q.first(); !q.eof(); q.next()) {
      ++rows;
      const int sira = q.fieldByName("SIRA").asInteger();
      ASSERT_EQ(sira, rows);
      ASSERT_EQ(q.fieldByName("ADI").text(),
                rows == 1 ? firstName : "Ürün " + std::to_string(sira));
      ASSERT_EQ(q.fieldByName("KDV").asFloat(), sira / 4.0);
      ASSERT_EQ(q.fieldByName("BARKODU1").text(), std::string(100, char('A' + sira % 26)));
      ASSERT_EQ(utf8Length(q.fieldByName("BARKODU5").text()), 100u);
      ASSERT_EQ(q.fieldByName("BARKODU9").text(), std::string(99, char('a' + sira % 26)));
      ASSERT_TRUE(q.fieldByName("BARKODU2").isNull());
    }
    EXPECT_EQ(rows, expectedRows);
  };
  check(40000, "Ürün 1");
  q.first();
  q.edit();
  q.fieldByName("ADI").setText("Yeni");
  q.post();
  check(40000, "Yeni");
  EXPECT_EQ(takeWrites(),
            std::vector<std::string>{"UPDATE `stok` SET `ADI`='Yeni' WHERE `SIRA`=1"});
}

}  // namespace
}  // namespace korvel::test
