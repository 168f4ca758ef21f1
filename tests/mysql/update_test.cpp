// Edit and Post: which columns find the row again, the UPDATE text, and the
// sequence copy pass of the stock-card transfer over STOKKOD.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/mysql/mysqlfixture.h"

namespace korvel::test {
namespace {

using Rows = std::vector<std::vector<std::optional<std::string>>>;

using UpdateTest = MySqlFixture;

TEST_F(UpdateTest, KeyChoice) {
  struct Case {
    std::string what, columns, values;
    std::string update;  // of V to 'new'
  };
  const std::vector<Case> cases = {
      {"primary key", "`ID` INT NOT NULL AUTO_INCREMENT PRIMARY KEY, `K` VARCHAR(5), `V` TEXT",
       "(1, 'a', 'old')", "UPDATE `t` SET `V`='new' WHERE `ID`=1"},
      {"composite primary key",
       "`A` INT NOT NULL, `B` VARCHAR(3) NOT NULL, `V` VARCHAR(9), PRIMARY KEY (`A`, `B`)",
       "(1, 'x', 'old')", "UPDATE `t` SET `V`='new' WHERE `A`=1 AND `B`='x'"},
      {"unique key only", "`K` VARCHAR(5) NOT NULL, `N` INT, `V` VARCHAR(9), UNIQUE KEY (`K`)",
       "('a', 5, 'old')", "UPDATE `t` SET `V`='new' WHERE `K`='a'"},
      {"the first of two unique keys",
       "`A` INT, `B` INT, `V` VARCHAR(9), UNIQUE KEY `ub` (`B`), UNIQUE KEY `ua` (`A`)",
       "(1, 2, 'old')", "UPDATE `t` SET `V`='new' WHERE `B`=2"},
      {"composite unique key with a NULL",
       "`A` INT, `B` VARCHAR(3), `V` VARCHAR(9), UNIQUE KEY (`A`, `B`)", "(1, NULL, 'old')",
       "UPDATE `t` SET `V`='new' WHERE `A`=1 AND `B` IS NULL"},
      {"no key: every column but memos and blobs",
       "`A` INT, `B` DOUBLE, `D` DATE, `T` TIME, `M` TEXT, `BL` BLOB, `V` VARCHAR(9)",
       "(1, 0.30000000000000004, '2024-01-02', '10:11:12', 'memo', 'blob', 'old')",
       "UPDATE `t` SET `V`='new' WHERE `A`=1 AND `B`=0.30000000000000004 AND `D`='2024-01-02' "
       "AND `T`='10:11:12' AND `V`='old'"},
      {"no key, NULLs", "`A` INT, `S` VARCHAR(3), `V` VARCHAR(9)", "(NULL, NULL, 'old')",
       "UPDATE `t` SET `V`='new' WHERE `A` IS NULL AND `S` IS NULL AND `V`='old'"},
      {"no key, zero date and float", "`D` DATE NOT NULL, `F` FLOAT, `V` VARCHAR(9)",
       "('0000-00-00', 0.5, 'old')",
       "UPDATE `t` SET `V`='new' WHERE `D`='0000-00-00' AND `F`=0.5 AND `V`='old'"},
      // The server shows 0.1 and 18.7; the columns hold the nearest floats.
      {"no key, single-precision floats", "`F` FLOAT, `P` FLOAT(7,2), `V` VARCHAR(9)",
       "(0.1, 18.7, 'old')",
       "UPDATE `t` SET `V`='new' WHERE `F`=0.10000000149011612 AND `P`=18.700000762939453 "
       "AND `V`='old'"},
  };
  for (const auto& c : cases) {
    sql().exec("DROP TABLE IF EXISTS t");
    sql().exec("CREATE TABLE t (" + c.columns + ")");
    sql().exec("INSERT INTO t VALUES " + c.values);
    MySqlQuery& q = query("MYCARI", {"select * from t"});
    q.open();
    // The key choice is the point here, not which made fields are required.
    for (const auto& f : q.fields()) f->setRequired(false);
    q.edit();
    EXPECT_EQ(q.state(), MySqlQuery::State::Edit);
    q.fieldByName("V").setText("new");
    takeSent();
    q.post();
    EXPECT_EQ(takeWrites(), std::vector<std::string>{c.update}) << c.what;
    EXPECT_EQ(sql().scalar("SELECT V FROM t"), "new") << c.what;
    EXPECT_EQ(q.fieldByName("V").text(), "new") << c.what;
    q.close();
  }
}

TEST_F(UpdateTest, SetToNullAndNothingSet) {
  sql().exec("CREATE TABLE t (`ID` INT PRIMARY KEY, `V` VARCHAR(9), `W` INT)");
  sql().exec("INSERT INTO t VALUES (1, 'old', 5)");
  MySqlQuery& q = query("MYCARI", {"select * from t"});
  q.open();
  q.edit();
  takeSent();
  q.post();  // nothing set since Edit: nothing sent
  EXPECT_EQ(takeSent(), std::vector<std::string>{});
  q.edit();
  q.fieldByName("V").clear();
  q.fieldByName("W").setText("5");  // set to the same value: still written
  q.post();
  EXPECT_EQ(takeWrites(), std::vector<std::string>{"UPDATE `t` SET `V`=NULL, `W`=5 WHERE `ID`=1"});
  EXPECT_EQ(sql().query("SELECT V, W FROM t"), (Rows{{std::nullopt, "5"}}));
}

TEST_F(UpdateTest, NoMatchingRowIsNoError) {
  sql().exec("CREATE TABLE t (`ID` INT PRIMARY KEY, `V` VARCHAR(9))");
  sql().exec("INSERT INTO t VALUES (1, 'old')");
  MySqlQuery& q = query("MYCARI", {"select * from t"});
  q.open();
  sql().exec("DELETE FROM t");
  q.edit();
  q.fieldByName("V").setText("new");
  EXPECT_NO_THROW(q.post());
  EXPECT_EQ(q.state(), MySqlQuery::State::Browse);
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM t"), "0");
}

// Floats are assigned and inserted with 15 significant digits; the row kept
// after a post holds what the server stored, so a keyless table finds it again.
TEST_F(UpdateTest, FloatsAssignedWithFifteenDigitsAndFoundAgainAsStored) {
  sql().exec("CREATE TABLE t (`F` DOUBLE, `V` VARCHAR(9))");
  sql().exec("INSERT INTO t VALUES (0.30000000000000004, 'old')");
  MySqlQuery& q = query("MYCARI", {"select * from t"});
  q.open();
  takeSent();
  q.edit();
  q.fieldByName("F").setAsFloat(3 * 4.1);
  q.post();
  q.edit();
  q.fieldByName("V").setText("one");
  q.post();
  q.append();
  q.fieldByName("F").setAsFloat(7 * 0.1);
  q.fieldByName("V").setText("new");
  q.post();
  q.edit();
  q.fieldByName("V").setText("two");
  q.post();
  EXPECT_EQ(takeWrites(), (std::vector<std::string>{
                              "UPDATE `t` SET `F`=12.3 WHERE `F`=0.30000000000000004 AND `V`='old'",
                              "UPDATE `t` SET `V`='one' WHERE `F`=12.3 AND `V`='old'",
                              "INSERT INTO `t` (`F`, `V`) VALUES (0.7, 'new')",
                              "UPDATE `t` SET `V`='two' WHERE `F`=0.7 AND `V`='new'"}));
  EXPECT_EQ(sql().query("SELECT F, V FROM t ORDER BY F DESC"),
            (Rows{{"12.3", "one"}, {"0.7", "two"}}));
  EXPECT_EQ(q.fieldByName("F").asFloat(), 0.7);
}

// A keyless table whose columns are all memos and blobs gives no condition:
// the post is refused, nothing is sent and the row stays in edit state.
TEST_F(UpdateTest, NoConditionRefusesThePost) {
  const std::vector<std::string> tables = {
      "`M` TEXT, `B` BLOB",
      "`M` MEDIUMTEXT",
      "`M` VARCHAR(300), `B` LONGBLOB",
  };
  for (const auto& columns : tables) {
    sql().exec("DROP TABLE IF EXISTS t");
    sql().exec("CREATE TABLE t (" + columns + ")");
    sql().exec("INSERT INTO t (M) VALUES ('first'), ('second')");
    MySqlQuery& q = query("MYCARI", {"select * from t"});
    q.open();
    q.edit();
    q.fieldByName("M").setText("changed");
    takeSent();
    EXPECT_EQ(messageOf([&] { q.post(); }),
              "Cannot update a row of table 't' that has no key and no comparable column")
        << columns;
    EXPECT_EQ(takeSent(), std::vector<std::string>{}) << columns;
    EXPECT_EQ(q.state(), MySqlQuery::State::Edit) << columns;
    EXPECT_EQ(q.fieldByName("M").text(), "changed") << columns;
    EXPECT_EQ(sql().query("SELECT M FROM t ORDER BY M"), (Rows{{"first"}, {"second"}})) << columns;
    q.close();  // drops the unposted row
    EXPECT_EQ(sql().query("SELECT M FROM t ORDER BY M"), (Rows{{"first"}, {"second"}})) << columns;
  }
}

// The stock-card transfer's closing pass: SIRA copied into ALAN on every row.
void sequenceCopyPass(MySqlQuery& stokkod) {
  stokkod.close();
  stokkod.open();
  stokkod.first();
  while (!stokkod.eof()) {
    stokkod.edit();
    stokkod.fieldByName("ALAN").setText(stokkod.fieldByName("SIRA").text());
    stokkod.post();
    stokkod.next();
  }
}

TEST_F(UpdateTest, SequenceCopyPassWithAutoIncrementKey) {
  createTableFor("BARKOD", {{"SIRA", "DOUBLE NOT NULL AUTO_INCREMENT PRIMARY KEY"}});
  for (int i = 0; i < 3; ++i) sql().exec("INSERT INTO stok (SIRKOD) VALUES ('1')");
  MySqlQuery& q = formQuery("STOKKOD");
  takeSent();
  sequenceCopyPass(q);
  EXPECT_EQ(takeWrites(), (std::vector<std::string>{"UPDATE `stok` SET `ALAN`=1 WHERE `SIRA`=1",
                                                    "UPDATE `stok` SET `ALAN`=2 WHERE `SIRA`=2",
                                                    "UPDATE `stok` SET `ALAN`=3 WHERE `SIRA`=3"}));
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM stok WHERE ALAN=SIRA"), "3");
  EXPECT_EQ(q.recNo(), 3);
}

// A table of more rows than any batch, with gaps in its key values: the pass
// visits every row once, in the order the server returns them, with one
// UPDATE each; a second pass does the same again.
TEST_F(UpdateTest, SequenceCopyPassVisitsEveryRowOfALargeTableOnce) {
  createTableFor("BARKOD", {{"SIRA", "DOUBLE NOT NULL AUTO_INCREMENT PRIMARY KEY"}});
  sql().exec(
      "INSERT INTO stok (SIRA, SIRKOD, ADI, KDV) SELECT seq * 7, '1', CONCAT('Ürün ', seq), 18 "
      "FROM seq_1_to_3000");
  sql().exec("DELETE FROM stok WHERE SIRA / 7 % 6 = 0 OR SIRA = 14");
  sql().exec("INSERT INTO stok (SIRA, SIRKOD) VALUES (1000000, '2'), (3, '2')");
  std::vector<std::string> expected;
  for (const auto& row : sql().query("SELECT * FROM stok")) {
    const std::string sira = row[0].value();
    expected.push_back("UPDATE `stok` SET `ALAN`=" + sira + " WHERE `SIRA`=" + sira);
  }
  ASSERT_EQ(expected.size(), 2501u);
  MySqlQuery& q = formQuery("STOKKOD");
  for (int run = 0; run < 2; ++run) {
    sql().exec("UPDATE stok SET ALAN = NULL");
    takeSent();
    sequenceCopyPass(q);
    const auto sent = takeSent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "select *  from  stok\r\n"), 1) << run;
    std::vector<std::string> writes;
    for (const auto& s : sent)
      if (s.rfind("UPDATE", 0) == 0 || s.rfind("INSERT", 0) == 0) writes.push_back(s);
    EXPECT_EQ(writes, expected) << run;
    EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM stok WHERE ALAN = SIRA"), "2501") << run;
    EXPECT_EQ(q.recNo(), 2501) << run;
  }
}

// The pass over persistent fields that do not hold the key: the columns that
// find each row again are kept from the open all the same.
TEST_F(UpdateTest, SequenceCopyPassFindsRowsByKeysOutsideItsFields) {
  struct Case {
    std::string what, extra, where;
  };
  const std::vector<Case> cases = {
      {"primary key", "PRIMARY KEY (`SIRA`)", "WHERE `SIRA`=1"},
      {"unique key", "UNIQUE KEY (`KODU`)", "WHERE `KODU`='a1'"},
      {"composite unique key", "UNIQUE KEY (`SIRKOD`, `KODU`), KEY (`ADI`)",
       "WHERE `SIRKOD`='1' AND `KODU`='a1'"},
      {"ordinary index only", "KEY (`KODU`)", "WHERE `SIRA`=1 AND `SIRKOD`='1' AND `KODU`='a1'"},
  };
  for (const auto& c : cases) {
    sql().exec("DROP TABLE IF EXISTS stok");
    createTableFor("BARKOD", {}, c.extra);
    sql().exec(
        "INSERT INTO stok (SIRA, SIRKOD, KODU, ADI) SELECT seq, '1', CONCAT('a', seq), 'x' "
        "FROM seq_1_to_300");
    MySqlQuery& q = formQuery("STOKKOD");
    takeSent();
    sequenceCopyPass(q);
    const auto writes = takeWrites();
    ASSERT_EQ(writes.size(), 300u) << c.what;
    EXPECT_TRUE(writes[0].starts_with("UPDATE `stok` SET `ALAN`=1 " + c.where)) << writes[0];
    EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM stok WHERE ALAN = SIRA"), "300") << c.what;
    q.close();
  }
}

TEST_F(UpdateTest, SequenceCopyPassWithoutKeys) {
  createTableFor("BARKOD");
  // Values that 15 significant digits would not find again; two equal rows.
  sql().exec(
      "INSERT INTO stok (SIRKOD, SIRA, KDV) VALUES ('1', 0.30000000000000004, 0.1), "
      "('1', 1234567.8901234567, 18), ('2', 5, 8), ('2', 5, 8)");
  MySqlQuery& q = formQuery("STOKKOD");
  sequenceCopyPass(q);
  // Every row was found again; the copy goes through the text of SIRA (15 digits).
  EXPECT_EQ(sql().query("SELECT ALAN FROM stok"),
            (Rows{{"0.3"}, {"1234567.89012346"}, {"5"}, {"5"}}));
}

TEST_F(UpdateTest, RequiredSiraNullStopsThePass) {
  createTableFor("BARKOD");
  sql().exec("INSERT INTO stok (SIRKOD, SIRA) VALUES ('1', 1), ('1', NULL), ('1', 3)");
  MySqlQuery& q = formQuery("STOKKOD");
  EXPECT_EQ(messageOf([&] { sequenceCopyPass(q); }), "Field 'SIRA' must have a value");
  EXPECT_EQ(q.state(), MySqlQuery::State::Edit);
  EXPECT_EQ(q.recNo(), 2);
  EXPECT_EQ(sql().query("SELECT ALAN FROM stok ORDER BY SIRA IS NULL, SIRA"),
            (Rows{{"1"}, {std::nullopt}, {std::nullopt}}));
}

}  // namespace
}  // namespace korvel::test
