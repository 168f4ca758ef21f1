// A dataset without persistent fields (MYCARI over firma): the fields made
// from the result's columns, their kinds and sizes, and which are required.
#include <gtest/gtest.h>

#include <functional>

#include "tests/mysql/mysqlfixture.h"

namespace korvel::test {
namespace {

using TypesTest = MySqlFixture;

TEST_F(TypesTest, EveryColumnTypeToItsKind) {
  struct Case {
    std::string type;
    FieldKind kind;
    int size = 0;
  };
  // Unsigned TINYINT and SMALLINT become Word, but unsigned INT stays Integer. AUTO_INCREMENT
  // gives AutoInc only for signed INT and MEDIUMINT. Text and binary types up to 255 are String
  // with their length, and longer ones are Memo whatever the character set. A two-value Y/N or T/F
  // ENUM in either letter case is Boolean, and other ENUMs are String sized to their longest
  // value. SET('a','b') is sized 3, the length of a,b. DECIMAL and BIT give no field.
  const std::vector<Case> cases = {
      {"FLOAT", FieldKind::Float},
      {"DOUBLE", FieldKind::Float},
      {"DECIMAL(10,2)", FieldKind::Unknown},
      {"TINYINT", FieldKind::SmallInt},
      {"TINYINT UNSIGNED", FieldKind::Word},
      {"SMALLINT", FieldKind::SmallInt},
      {"SMALLINT UNSIGNED", FieldKind::Word},
      {"MEDIUMINT", FieldKind::Integer},
      {"INT", FieldKind::Integer},
      {"INT UNSIGNED", FieldKind::Integer},
      {"YEAR", FieldKind::Integer},
      {"INT NOT NULL AUTO_INCREMENT PRIMARY KEY", FieldKind::AutoInc},
      {"MEDIUMINT NOT NULL AUTO_INCREMENT PRIMARY KEY", FieldKind::AutoInc},
      {"INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY", FieldKind::Integer},
      {"BIGINT", FieldKind::LargeInt},
      {"BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY", FieldKind::LargeInt},
      {"DATE", FieldKind::Date},
      {"TIME", FieldKind::Time},
      {"DATETIME", FieldKind::DateTime},
      {"TIMESTAMP NULL", FieldKind::DateTime},
      {"CHAR(3)", FieldKind::String, 3},
      {"VARCHAR(64)", FieldKind::String, 64},
      {"VARCHAR(255)", FieldKind::String, 255},
      {"VARCHAR(256)", FieldKind::Memo},
      {"CHAR(10) CHARACTER SET latin5", FieldKind::String, 10},
      {"VARCHAR(255) CHARACTER SET latin5", FieldKind::String, 255},
      {"VARCHAR(300) CHARACTER SET latin5", FieldKind::Memo},
      {"VARCHAR(20) CHARACTER SET utf8mb3", FieldKind::String, 20},
      {"BINARY(4)", FieldKind::String, 4},
      {"VARBINARY(300)", FieldKind::Memo},
      {"TINYTEXT", FieldKind::Memo},
      {"TEXT", FieldKind::Memo},
      {"MEDIUMTEXT", FieldKind::Memo},
      {"LONGTEXT", FieldKind::Memo},
      {"TEXT CHARACTER SET latin5", FieldKind::Memo},
      {"TINYBLOB", FieldKind::Blob},
      {"BLOB", FieldKind::Blob},
      {"MEDIUMBLOB", FieldKind::Blob},
      {"LONGBLOB", FieldKind::Blob},
      {"ENUM('Y','N')", FieldKind::Boolean},
      {"ENUM('n','y')", FieldKind::Boolean},
      {"ENUM('T','F')", FieldKind::Boolean},
      {"ENUM('Y','N') CHARACTER SET latin5", FieldKind::Boolean},
      {"ENUM('Y','N','T')", FieldKind::String, 1},
      {"ENUM('YES','NO')", FieldKind::String, 3},
      {"ENUM('A','B')", FieldKind::String, 1},
      {"SET('a','b')", FieldKind::String, 3},
      {"BIT(1)", FieldKind::Unknown},
      {"BIT(8)", FieldKind::Unknown},
  };
  // `C` holds the type under test. `X` is a plain INT that must give a field in every case, even
  // when `C` gives none.
  for (size_t i = 0; i < cases.size(); ++i)
    sql().exec("CREATE TABLE t" + std::to_string(i) + " (`C` " + cases[i].type + ", `X` INT)");
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    MySqlQuery& q = query("MYCARI", {"select * from  t" + std::to_string(i)});
    q.open();
    const Field* f = q.findField("C");
    // Unknown means no field is made for the column. findField gives null, and fieldByName throws
    // with the dataset's name in the message.
    if (c.kind == FieldKind::Unknown) {
      EXPECT_EQ(f, nullptr) << c.type;
      EXPECT_EQ(messageOf([&] { q.fieldByName("C"); }), "MYCARI: Field 'C' not found");
    } else if (f == nullptr) {
      ADD_FAILURE() << c.type << ": no field";
    } else {
      EXPECT_EQ(kindName(f->kind()), std::string(kindName(c.kind))) << c.type;
      // Sizes are checked only for String cases.
      if (c.kind == FieldKind::String) {
        EXPECT_EQ(f->size(), c.size) << c.type;
      }
    }
    EXPECT_NE(q.findField("X"), nullptr);
  }
}

// A NOT NULL column without a default is required. Auto-increment and TIMESTAMP columns never are.
// A nullable column in a unique key is required even with a default, but a NOT NULL key column
// with a default is not.
TEST_F(TypesTest, RequiredRuleOnFirmaVariants) {
  struct Case {
    std::string columns;
    std::vector<std::pair<std::string, bool>> required;
  };
  const std::vector<Case> cases = {
      {"`A` VARCHAR(10) NOT NULL, `B` VARCHAR(10) NOT NULL DEFAULT 'x', `C` VARCHAR(10) NULL",
       {{"A", true}, {"B", false}, {"C", false}}},
      {"`N` INT NOT NULL DEFAULT 0, `D` DATE NOT NULL, `E` DOUBLE NOT NULL DEFAULT 1.5",
       {{"N", false}, {"D", true}, {"E", false}}},
      {"`ID` INT NOT NULL AUTO_INCREMENT PRIMARY KEY, `A` VARCHAR(3)",
       {{"ID", false}, {"A", false}}},
      {"`ID` BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY", {{"ID", false}}},
      {"`ID` MEDIUMINT NOT NULL AUTO_INCREMENT, KEY (`ID`)", {{"ID", false}}},
      // The server fills every auto-increment column, unsigned and small ones too.
      {"`ID` INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY", {{"ID", false}}},
      {"`ID` SMALLINT NOT NULL AUTO_INCREMENT PRIMARY KEY", {{"ID", false}}},
      {"`K` VARCHAR(5) NOT NULL PRIMARY KEY, `A` INT", {{"K", true}, {"A", false}}},
      // Nullable key columns: no default is looked up for them.
      {"`A` VARCHAR(5) NULL, `B` INT NULL, `C` INT NULL, UNIQUE KEY (`A`, `B`)",
       {{"A", true}, {"B", true}, {"C", false}}},
      {"`A` VARCHAR(5) NULL DEFAULT 'q', UNIQUE KEY (`A`)", {{"A", true}}},
      {"`U` INT NOT NULL DEFAULT 0, UNIQUE KEY (`U`)", {{"U", false}}},
      {"`U` INT NOT NULL, UNIQUE KEY (`U`)", {{"U", true}}},
      {"`T` TIMESTAMP NOT NULL, `T2` TIMESTAMP NULL", {{"T", false}, {"T2", false}}},
      {"`S` VARCHAR(3) NOT NULL DEFAULT '', `M` TEXT NOT NULL", {{"S", false}, {"M", true}}},
  };
  // The query text stays the same for every case, so firma is dropped and made anew with the
  // case's columns.
  for (const auto& c : cases) {
    sql().exec("DROP TABLE IF EXISTS firma");
    sql().exec("CREATE TABLE firma (" + c.columns + ")");
    MySqlQuery& q = query("MYCARI", {"select * from  firma"});
    q.open();
    for (const auto& [column, required] : c.required)
      EXPECT_EQ(q.fieldByName(column).required(), required) << c.columns << ": " << column;
    // Closing drops the fields made from the result, so the next open makes them from the new
    // table's columns.
    q.close();
  }
}

// A required column left null stops post before anything is sent. The dataset stays in Insert
// state, so the value can be set and post tried again. The INSERT then leaves out the null ID and
// VNO, and the server fills them with 1 and the empty default.
TEST_F(TypesTest, RequiredColumnLeftNullStopsThePost) {
  sql().exec(
      "CREATE TABLE firma (`ID` INT NOT NULL AUTO_INCREMENT PRIMARY KEY, `SIRKOD` VARCHAR(3), "
      "`FIRMAADI` VARCHAR(50) NOT NULL, `VNO` VARCHAR(20) NOT NULL DEFAULT '')");
  MySqlQuery& q = query("MYCARI", {"select * from  firma"});
  q.open();
  q.append();
  q.fieldByName("SIRKOD").setText("1");
  // This clears what opening and appending sent, so the check after post sees only what post sent.
  takeSent();
  EXPECT_EQ(messageOf([&] { q.post(); }), "Field 'FIRMAADI' must have a value");
  EXPECT_EQ(takeSent(), std::vector<std::string>{});
  EXPECT_EQ(q.state(), MySqlQuery::State::Insert);
  q.fieldByName("FIRMAADI").setText("Korvel");
  q.post();
  EXPECT_EQ(takeWrites(), std::vector<std::string>{
                              "INSERT INTO `firma` (`SIRKOD`, `FIRMAADI`) VALUES ('1', 'Korvel')"});
  EXPECT_EQ(sql().query("SELECT ID, SIRKOD, FIRMAADI, VNO FROM firma"),
            (std::vector<std::vector<std::optional<std::string>>>{{"1", "1", "Korvel", ""}}));
}

// Names are looked up whatever their letter case. After the ALTER the new open shows three fields
// and FIRKOD's new size 30, so no field of the first open remains.
TEST_F(TypesTest, MadeFieldsAreDroppedOnCloseAndMadeAnew) {
  sql().exec("CREATE TABLE firma (`SIRKOD` VARCHAR(3), `FIRKOD` VARCHAR(20))");
  MySqlQuery& q = query("MYCARI", {"select * from  firma"});
  q.open();
  EXPECT_EQ(q.fields().size(), 2u);
  EXPECT_EQ(q.fieldByName("firkod").size(), 20);
  q.close();
  EXPECT_TRUE(q.fields().empty());
  sql().exec("ALTER TABLE firma ADD `WEB` VARCHAR(50), MODIFY `FIRKOD` VARCHAR(30)");
  q.open();
  EXPECT_EQ(q.fields().size(), 3u);
  EXPECT_EQ(q.fieldByName("FIRKOD").size(), 30);
  EXPECT_EQ(messageOf([&] { q.fieldByName("YOK"); }), "MYCARI: Field 'YOK' not found");
}

// Of these two enums only the t/f one becomes Boolean; E/H stays String. A stored 'f' reads as the
// text False, and setting True stores 't'.
TEST_F(TypesTest, BooleanEnumColumnTakesAndGivesItsLetters) {
  sql().exec("CREATE TABLE firma (`K` INT, `AKTIF` ENUM('E','H'), `ONAY` ENUM('t','f'))");
  sql().exec("INSERT INTO firma VALUES (1, 'E', 'f')");
  MySqlQuery& q = query("MYCARI", {"select * from  firma"});
  q.open();
  EXPECT_EQ(q.fieldByName("AKTIF").kind(), FieldKind::String);
  EXPECT_EQ(q.fieldByName("ONAY").kind(), FieldKind::Boolean);
  EXPECT_EQ(q.fieldByName("ONAY").text(), "False");
  q.append();
  q.fieldByName("K").setText("2");
  q.fieldByName("ONAY").setText("True");
  q.post();
  EXPECT_EQ(sql().scalar("SELECT ONAY FROM firma WHERE K=2"), "t");
}

}  // namespace
}  // namespace korvel::test
