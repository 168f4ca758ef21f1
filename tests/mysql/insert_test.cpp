// Append and Post: the INSERT that reaches the server, the value forms, the
// cut of strings to their columns, and a failed post.
#include <gtest/gtest.h>

#include <functional>

#include "dataset/dates.h"
#include "tests/mysql/mysqlfixture.h"

namespace korvel::test {
namespace {

using Rows = std::vector<std::vector<std::optional<std::string>>>;

using InsertTest = MySqlFixture;

// The INSERT names only the columns that were given a value: TUTAR, set to empty text, is left out
// along with every unset field.
TEST_F(InsertTest, LineRowOfTheStockQuantityTransfer) {
  createTableFor("MYSTOKACILISDETAY");
  MySqlQuery& q = formQuery("MYSTOKACILISDETAY");
  q.open();
  q.append();
  EXPECT_EQ(q.state(), MySqlQuery::State::Insert);
  q.fieldByName("SIRKOD").setText("1");
  q.fieldByName("FISTUR").setAsFloat(1);
  // Adding 0.5 to the day gives noon, but FISTAR is a date, so the statement carries only
  // '2024-03-01'.
  q.fieldByName("FISTAR").setAsDateTime(encodeDate(2024, 3, 1) + 0.5);
  q.fieldByName("MALKODU").setAsString("K-1");
  // Each single quote and the backslash are escaped with a backslash in the statement, and the
  // server stores the text as it was given.
  q.fieldByName("MALADI").setText("Çay 'Rize' \\ 1kg");
  // As a double, 0.1 + 0.2 is not exactly 0.3, yet the statement carries 0.3.
  q.fieldByName("MIKTAR").setAsFloat(0.1 + 0.2);
  // 1e20 goes out as 1E20 and reads back from the server as 1e20.
  q.fieldByName("FIYATI").setAsFloat(1e20);
  // Empty text in a string field is an empty string, sent as '', unlike TUTAR.
  q.fieldByName("ACIKLAMA").setText("");
  q.fieldByName("TUTAR").setText("");  // empty text in a float field is NULL
  q.post();
  EXPECT_EQ(q.state(), MySqlQuery::State::Browse);
  EXPECT_EQ(takeWrites(),
            std::vector<std::string>{
                "INSERT INTO `stkdet` (`SIRKOD`, `FISTUR`, `FISTAR`, `MALKODU`, `MALADI`, "
                "`MIKTAR`, `FIYATI`, `ACIKLAMA`) VALUES ('1', 1, '2024-03-01', 'K-1', "
                "'Çay \\'Rize\\' \\\\ 1kg', 0.3, 1E20, '')"});
  // TUTAR was never in the INSERT, so it reads back as NULL.
  EXPECT_EQ(sql().query("SELECT SIRKOD, FISTAR, MALADI, MIKTAR, FIYATI, ACIKLAMA, TUTAR "
                        "FROM stkdet"),
            (Rows{{"1", "2024-03-01", "Çay 'Rize' \\ 1kg", "0.3", "1e20", "", std::nullopt}}));
  // After the post the row stays current.
  EXPECT_EQ(q.fieldByName("MALADI").text(), "Çay 'Rize' \\ 1kg");
  // The posted row is counted and is the current record.
  EXPECT_EQ(q.recordCount(), 1);
  EXPECT_EQ(q.recNo(), 1);
}

// Date fields keep only the date part, so day 0 and encodeDate(1899, 12, 30) with a time are both
// stored as the zero date. Time fields keep only the time part, so 2024-01-01 07:08:09 is stored
// as 07:08:09.
TEST_F(InsertTest, DayZeroTimesAndDates) {
  createTableFor("MYSTOKACILISFIS");
  MySqlQuery& q = formQuery("MYSTOKACILISFIS");
  q.open();
  struct Case {
    double fistar;
    double saat;
    std::string storedDate, storedTime;
  };
  const std::vector<Case> cases = {
      {0, 0, "0000-00-00", "00:00:00"},
      {encodeDate(1899, 12, 30) + encodeTime(12, 0, 0), encodeTime(13, 5, 9), "0000-00-00",
       "13:05:09"},
      {encodeDate(2024, 2, 29), encodeTime(23, 59, 59), "2024-02-29", "23:59:59"},
      {encodeDate(1900, 1, 1), encodeDate(2024, 1, 1) + encodeTime(7, 8, 9), "1900-01-01",
       "07:08:09"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    q.append();
    // FISNO i lets each check find its own row.
    q.fieldByName("FISNO").setAsFloat(static_cast<double>(i));
    q.fieldByName("FISTAR").setAsDateTime(cases[i].fistar);
    q.fieldByName("SAAT").setAsDateTime(cases[i].saat);
    q.post();
    EXPECT_EQ(sql().query("SELECT FISTAR, SAAT FROM stkfis WHERE FISNO=" + std::to_string(i)),
              (Rows{{cases[i].storedDate, cases[i].storedTime}}))
        << i;
  }
  const auto writes = takeWrites();
  ASSERT_EQ(writes.size(), 4u);
  // The zero value goes out quoted, as '0000-00-00' and '00:00:00'.
  EXPECT_EQ(
      writes[0],
      "INSERT INTO `stkfis` (`FISNO`, `FISTAR`, `SAAT`) VALUES (0, '0000-00-00', '00:00:00')");
  // Read back, a zero date is the day 0 again.
  q.close();
  // Reopening reads the rows back from the server, and the current row's zero date becomes 0.0
  // again.
  q.open();
  EXPECT_EQ(q.fieldByName("FISTAR").asDateTime(), 0.0);
  EXPECT_EQ(q.recordCount(), 4);
}

// Cuts count characters, not bytes. ADI keeps five two-byte letters (10 bytes) of ten, and the
// latin5 CHAR(3) keeps 'ŞİŞ' of 'ŞİŞE'.
TEST_F(InsertTest, StringsAreCutToTheirColumnsByCharacters) {
  // The map gives ADI and BIRIM their own types, and every other column takes the type of its
  // field kind.
  createTableFor("MYSTOK", {{"ADI", "VARCHAR(5)"}, {"BIRIM", "CHAR(3) CHARACTER SET latin5"}});
  MySqlQuery& q = formQuery("MYSTOK");
  q.open();
  q.append();
  q.fieldByName("SIRKOD").setText("12345");  // the field keeps 3
  q.fieldByName("ADI").setText("ĞÜŞİÖÇğüşı");
  q.fieldByName("BIRIM").setText("ŞİŞE");
  q.post();
  // The statement already carries the cut texts, so the server never sees the longer ones.
  EXPECT_EQ(takeWrites(), std::vector<std::string>{"INSERT INTO `stok` (`SIRKOD`, `ADI`, `BIRIM`) "
                                                   "VALUES ('123', 'ĞÜŞİÖ', 'ŞİŞ')"});
  EXPECT_EQ(sql().query("SELECT SIRKOD, ADI, BIRIM FROM stok"), (Rows{{"123", "ĞÜŞİÖ", "ŞİŞ"}}));
}

// Backticks quote every name: ORDER stays a plain column, and the backtick inside a`b is doubled.
// The table name comes from the hand-made SQL despite its double space.
TEST_F(InsertTest, ColumnNamesAreQuoted) {
  sql().exec("CREATE TABLE firma (`SIRKOD` VARCHAR(3), `ORDER` INT, `a``b` VARCHAR(3))");
  MySqlQuery& q = query("MYCARI", {"select * from  firma"});
  q.open();
  q.append();
  q.fieldByName("SIRKOD").setText("1");
  q.fieldByName("ORDER").setText("7");
  q.fieldByName("a`b").setText("x");
  q.post();
  // The INT column gets 7 unquoted, while the string columns are quoted.
  EXPECT_EQ(takeWrites(), std::vector<std::string>{"INSERT INTO `firma` (`SIRKOD`, `ORDER`, "
                                                   "`a``b`) VALUES ('1', 7, 'x')"});
  EXPECT_EQ(sql().query("SELECT * FROM firma"), (Rows{{"1", "7", "x"}}));
}

TEST_F(InsertTest, FailedPostLeavesTheRowUnposted) {
  sql().exec(
      "CREATE TABLE firma (`SIRKOD` VARCHAR(3), `FIRKOD` VARCHAR(20), UNIQUE KEY `firkod` "
      "(`SIRKOD`, `FIRKOD`))");
  sql().exec("INSERT INTO firma VALUES ('1', 'K1')");
  MySqlQuery& q = query("MYCARI", {"select * from  firma"});
  q.open();
  q.append();
  q.fieldByName("SIRKOD").setText("1");
  q.fieldByName("FIRKOD").setText("K1");
  // The server's error code and message are joined by CR LF.
  EXPECT_EQ(messageOf([&] { q.post(); }),
            "mySQL Error Code: (1062)\r\nDuplicate entry '1-K1' for key 'firkod'");
  // The row stays in Insert with its values, so only the bad value needs changing before the next
  // post.
  EXPECT_EQ(q.state(), MySqlQuery::State::Insert);
  EXPECT_EQ(q.fieldByName("FIRKOD").text(), "K1");
  EXPECT_EQ(q.recordCount(), 1);
  q.fieldByName("FIRKOD").setText("K2");
  q.post();
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM firma"), "2");
}

// Cancel, a second append, a post of an all-NULL row and a close send no write and leave the table
// empty.
TEST_F(InsertTest, CloseAndCancelDropTheUnpostedRow) {
  sql().exec("CREATE TABLE firma (`SIRKOD` VARCHAR(3))");
  MySqlQuery& q = query("MYCARI", {"select * from  firma"});
  q.open();
  q.append();
  q.fieldByName("SIRKOD").setText("1");
  q.cancel();
  EXPECT_EQ(q.state(), MySqlQuery::State::Browse);
  q.append();
  q.fieldByName("SIRKOD").setText("2");
  q.append();  // drops the row before
  q.post();    // every column NULL: nothing to send
  q.append();
  q.fieldByName("SIRKOD").setText("3");
  // Close drops the unposted row without an INSERT.
  q.close();
  EXPECT_EQ(takeWrites(), std::vector<std::string>{});
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM firma"), "0");
}

TEST_F(InsertTest, ClosedAndReadOnlyDatasets) {
  sql().exec("CREATE TABLE beyanfis (`FISNO` DOUBLE, `FATNO` DOUBLE, `FIRKOD` DOUBLE)");
  MySqlQuery& q = formQuery("beyanfis");
  // Messages start with the dataset's name, and a closed dataset reads as empty and at eof.
  EXPECT_EQ(messageOf([&] { q.append(); }),
            "beyanfis: Cannot perform this operation on a closed dataset");
  EXPECT_EQ(q.recordCount(), 0);
  EXPECT_TRUE(q.eof());
  q.open();
  // formQuery applies the definition's live flag, and for this dataset append is refused as
  // read-only.
  EXPECT_EQ(messageOf([&] { q.append(); }), "beyanfis: Cannot modify a read-only dataset");
}

// The server's general log shows the exact text DATA sent. The INSERT lists ADI before BARKODU
// even though the values were set in the other order. The parameters go in as quoted texts, with
// the SQL lines joined by CR LF.
TEST_F(InsertTest, ServerReceivesTheStatementsAsBuilt) {
  createTableFor("BARKOD");
  data().open();
  // The log is filtered to DATA's own thread, since sql() uses another connection.
  const std::string thread = *data().query("SELECT CONNECTION_ID()")[0][0];
  sql().exec("SET GLOBAL log_output='TABLE'");
  sql().exec("SET GLOBAL general_log=1");
  MySqlQuery& stok = formQuery("MYSTOK");
  stok.open();
  stok.append();
  stok.fieldByName("SIRKOD").setText("1");
  // The 13-digit barcode goes out as plain digits, not in exponent form.
  stok.fieldByName("BARKODU").setAsFloat(8690000000017);
  stok.fieldByName("ADI").setText("Süt");
  stok.post();
  MySqlQuery& barkod = formQuery("BARKOD");
  barkod.setParamText("XSIRKOD", "1");
  barkod.setParamText("XBARKOD", "8690000000017");
  barkod.open();
  sql().exec("SET GLOBAL general_log=0");
  EXPECT_EQ(barkod.recordCount(), 1);
  // Only the INSERT and the parameterised select match, because 'SELECT CONNECTION_ID()' has no
  // WHERE.
  const Rows logged = sql().query(
      "SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log WHERE thread_id=" + thread +
      " AND command_type='Query' AND (argument LIKE 'INSERT%' OR argument LIKE 'select%where%')");
  EXPECT_EQ(logged, (Rows{{"INSERT INTO `stok` (`SIRKOD`, `ADI`, `BARKODU`) VALUES ('1', 'Süt', "
                           "8690000000017)"},
                          {"select * from stok\r\nwhere\r\nSIRKOD='1' AND\r\n"
                           "BARKODU='8690000000017'"}}));
}

}  // namespace
}  // namespace korvel::test
