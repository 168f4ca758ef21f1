// Opening the form's datasets: binding persistent fields by column name and
// kind, and the messages of a missing column or a column of another kind.
#include <gtest/gtest.h>

#include <functional>

#include "tests/mysql/mysqlfixture.h"

namespace korvel::test {
namespace {

using BindTest = MySqlFixture;

// Opens each of six datasets over tables made for it and checks the state and field count; then
// BARKOD is checked for its values, sizes and final query text.
TEST_F(BindTest, EveryUsedDatasetOpensOverTablesOfItsLists) {
  createTableFor("BARKOD", {{"SIRA", "DOUBLE NOT NULL AUTO_INCREMENT PRIMARY KEY"}});
  createTableFor("MYSTOKACILISFIS");
  createTableFor("MYSTOKACILISDETAY");
  createTableFor("KREDI");
  sql().exec("INSERT INTO stok (SIRKOD, KODU, ADI, BARKODU) VALUES ('1', 'K1', 'Çay', 123)");
  for (const char* name :
       {"MYSTOK", "BARKOD", "STOKKOD", "MYSTOKACILISFIS", "MYSTOKACILISDETAY", "KREDI"}) {
    MySqlQuery& q = formQuery(name);
    // Only BARKOD takes parameters, and only when it has query text.
    if (!q.sql().empty() && name == std::string("BARKOD")) {
      q.setParamText("XSIRKOD", "1");
      q.setParamText("xbarkod", "123");
    }
    ASSERT_NO_THROW(q.open()) << name;
    EXPECT_TRUE(q.active()) << name;
    EXPECT_EQ(q.state(), MySqlQuery::State::Browse);
    // After an open, the dataset has exactly as many fields as its definition lists.
    EXPECT_EQ(q.fields().size(), def(name).fields.size()) << name;
  }
  MySqlQuery& barkod = formQuery("BARKOD");
  barkod.setParamText("XSIRKOD", "1");
  // The name differs in letter case from the one set in the loop, and no error is expected.
  barkod.setParamText("XBARKOD", "123");
  barkod.open();
  // One row matches, the one inserted with SIRKOD '1' and BARKODU 123.
  EXPECT_EQ(barkod.recordCount(), 1);
  EXPECT_EQ(barkod.fieldByName("ADI").text(), "Çay");
  // The lookup by "2birim" finds the field whose name is the longer designer name shown here.
  EXPECT_EQ(barkod.fieldByName("2birim").name(), "BARKODDSDesigner2BIRIM");
  // The memo and the blob take the column's size instead of their stored 4.
  EXPECT_EQ(barkod.fieldByName("STOKOZELIK").size(), 65535);
  EXPECT_EQ(barkod.fieldByName("RESIM").size(), 65535);
  // The parameter values appear inside the SQL text, and lines are joined with CRLF.
  EXPECT_EQ(barkod.queryText(), "select * from stok\r\nwhere\r\nSIRKOD='1' AND\r\nBARKODU='123'");
}

// Each case rebuilds stok with the given column types and checks either the exact open error or a
// successful open. A column given an empty type is absent, so it is reported as not found.
TEST_F(BindTest, FailuresOfMystok) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> types;
    std::string message;  // empty: the open succeeds
  };
  const std::vector<Case> cases = {
      {"a column missing", {{"ALAN", ""}}, "MYSTOK: Field 'ALAN' not found"},
      {"the first missing in list order",
       {{"ALAN", ""}, {"KODU", ""}, {"USER", ""}},
       "MYSTOK: Field 'KODU' not found"},
      {"float over INT",
       {{"KDV", "INT"}},
       "MYSTOK: Type mismatch for field 'KDV', expecting: Float actual: Integer"},
      {"float over BIGINT",
       {{"KDV", "BIGINT"}},
       "MYSTOK: Type mismatch for field 'KDV', expecting: Float actual: LargeInt"},
      {"float over VARCHAR",
       {{"KDV", "VARCHAR(10)"}},
       "MYSTOK: Type mismatch for field 'KDV', expecting: Float actual: String"},
      {"float over DECIMAL",
       {{"KDV", "DECIMAL(10,2)"}},
       "MYSTOK: Type mismatch for field 'KDV', expecting: Float actual: Unknown"},
      {"float over SMALLINT",
       {{"KDV", "SMALLINT"}},
       "MYSTOK: Type mismatch for field 'KDV', expecting: Float actual: SmallInt"},
      {"string over TEXT",
       {{"ADI", "TEXT"}},
       "MYSTOK: Type mismatch for field 'ADI', expecting: String actual: Memo"},
      {"string over VARCHAR(256)",
       {{"ADI", "VARCHAR(256)"}},
       "MYSTOK: Type mismatch for field 'ADI', expecting: String actual: Memo"},
      {"string over DATE",
       {{"ADI", "DATE"}},
       "MYSTOK: Type mismatch for field 'ADI', expecting: String actual: Date"},
      {"float over FLOAT", {{"KDV", "FLOAT"}}, ""},
      {"string over a shorter VARCHAR", {{"ADI", "VARCHAR(5)"}}, ""},
      {"string over VARCHAR(255)", {{"ADI", "VARCHAR(255)"}}, ""},
      {"string over CHAR latin5", {{"ADI", "CHAR(40) CHARACTER SET latin5"}}, ""},
      {"names in other letter case", {{"KDV", ""}, {"ALAN", ""}}, ""},
  };
  for (const auto& c : cases) {
    sql().exec("DROP TABLE IF EXISTS stok");
    std::string extra;
    // Only this case adds lower-case columns in place of the absent ones, so binding must match
    // names regardless of letter case.
    if (c.what == std::string("names in other letter case")) extra = "`kdv` DOUBLE, `alan` DOUBLE";
    createTableFor("MYSTOK", c.types, extra);
    MySqlQuery& q = formQuery("MYSTOK");
    // messageOf yields "(no error)" when the action throws nothing.
    const std::string message = messageOf([&] { q.open(); });
    if (c.message.empty()) {
      EXPECT_EQ(message, "(no error)") << c.what;
      EXPECT_TRUE(q.active()) << c.what;
    } else {
      EXPECT_EQ(message, c.message) << c.what;
      EXPECT_FALSE(q.active()) << c.what;
    }
  }
  // Across all the cases, no open sent any write.
  EXPECT_EQ(takeWrites(), std::vector<std::string>{});
}

// ENUM('Y','N') is seen as Boolean and refuses a String field; ENUM('E','H') is not seen as
// Boolean, so the same field binds.
TEST_F(BindTest, BooleanEnumRefusesAStringField) {
  createTableFor("BARKOD", {{"SATIS", "ENUM('Y','N')"}});
  MySqlQuery& q = formQuery("BARKOD");
  q.setParamText("XSIRKOD", "1");
  q.setParamText("XBARKOD", "1");
  EXPECT_EQ(messageOf([&] { q.open(); }),
            "BARKOD: Type mismatch for field 'SATIS', expecting: String actual: Boolean");
  sql().exec("ALTER TABLE stok MODIFY SATIS ENUM('E','H')");
  // The failed open left the dataset inactive, so this open runs again over the altered column.
  EXPECT_EQ(messageOf([&] { q.open(); }), "(no error)");
}

// Columns outside the field list get no field and are left out of the INSERT. The server then
// fills SIRA by auto-increment, EXTRA by its default and NOTE with NULL.
TEST_F(BindTest, ExtraColumnsAreNeitherReadNorWritten) {
  createTableFor("MYSTOK", {},
                 "`SIRA` DOUBLE NOT NULL AUTO_INCREMENT PRIMARY KEY, "
                 "`EXTRA` VARCHAR(10) NOT NULL DEFAULT 'd', `NOTE` TEXT");
  MySqlQuery& q = formQuery("MYSTOK");
  q.open();
  EXPECT_EQ(q.findField("EXTRA"), nullptr);
  q.append();
  q.fieldByName("ALAN").setAsFloat(2.5);
  q.post();
  EXPECT_EQ(takeWrites(), std::vector<std::string>{"INSERT INTO `stok` (`ALAN`) VALUES (2.5)"});
  const auto rows = sql().query("SELECT SIRA, ALAN, EXTRA, NOTE FROM stok");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "1");
  EXPECT_EQ(rows[0][1], "2.5");
  EXPECT_EQ(rows[0][2], "d");
  EXPECT_EQ(rows[0][3], std::nullopt);
}

// No table was made, so the server's 1146 text comes through after its code and a CRLF.
TEST_F(BindTest, MissingTableIsTheServersError) {
  MySqlQuery& q = formQuery("KREDI");
  EXPECT_EQ(messageOf([&] { q.open(); }),
            "mySQL Error Code: (1146)\r\nTable '" + databaseName() + ".kredistkdet' doesn't exist");
  EXPECT_FALSE(q.active());
}

TEST_F(BindTest, OpenOnAnOpenDatasetDoesNothing) {
  // Shows that open on an active dataset does nothing, and that only close and a new open see new
  // rows.
  createTableFor("KREDI");
  sql().exec("INSERT INTO kredistkdet (SIRKOD, SIRA) VALUES ('1', 1)");
  MySqlQuery& q = formQuery("KREDI");
  q.open();
  EXPECT_EQ(q.recordCount(), 1);
  sql().exec("INSERT INTO kredistkdet (SIRKOD, SIRA) VALUES ('1', 2)");
  // Clears the log of sent statements, so the check below sees only what the second open sends.
  takeSent();
  q.open();
  EXPECT_EQ(takeSent(), std::vector<std::string>{});
  EXPECT_EQ(q.recordCount(), 1);
  q.close();
  q.open();
  EXPECT_EQ(q.recordCount(), 2);
}

TEST_F(BindTest, ParameterNotFound) {
  // The unknown parameter is reported at once, without opening the dataset.
  MySqlQuery& q = formQuery("BARKOD");
  EXPECT_EQ(messageOf([&] { q.setParamText("XKODU", "1"); }),
            "BARKOD: Parameter 'XKODU' not found");
}

}  // namespace
}  // namespace korvel::test
