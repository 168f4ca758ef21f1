// Input handling: the JSON description, the mdbwrite tool, dates, and the
// errors raised for input that cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "mdb_reader.h"
#include "mdbwriter.h"
#include "test_values.h"

namespace korvel::mdb {
namespace {

using namespace testing;

// Day 0 is 1899-12-30, so 1900-03-01 is 2 + 31 + 28 = 61. Before day 0 the time of day moves away
// from zero: 1899-12-29 06:00 is day -1 plus a quarter, written -1.25, not -0.75.
TEST(MdbWriterDates, DayNumbers) {
  struct Case {
    const char* text;
    double days;
  };
  const Case cases[] = {{"1899-12-30", 0.0},
                        {"1899-12-31 12:00:00", 1.5},
                        {"1900-01-01", 2.0},
                        {"1900-03-01", 61.0},
                        {"2000-01-01", 36526.0},
                        {"2000-02-29 18:00:00", 36585.75},
                        {"2024-03-01T06:00:00", 45352.25},
                        {"1899-12-29 06:00:00", -1.25},
                        {"9999-12-31", 2958465.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(parseDate(c.text), c.days) << c.text;
  // 13:45:10 is 49510 seconds, added to day 45351 as a fraction of 86400.
  EXPECT_DOUBLE_EQ(dateToDays(2024, 2, 29, 13, 45, 10), 45351.0 + 49510.0 / 86400.0);
  // In order: 29 February in a non-leap year, month 13, an unpadded month, hour 24, missing
  // seconds, day-first order, empty text and trailing characters.
  for (const char* bad : {"2023-02-29", "2024-13-01", "2024-1-01", "2024-01-01 24:00:00",
                          "2024-01-01 10:00", "01.02.2024", "", "2024-01-01x"}) {
    EXPECT_THROW(parseDate(bad), std::runtime_error) << bad;
  }
}

// JSON numbers without a fraction become int64, strings stay strings, null becomes monostate, and
// a table with no "rows" key gets no rows.
TEST(MdbWriterJson, DescriptionBecomesTables) {
  const auto tables = tablesFromJson(R"({"tables":[
    {"name":"server","columns":[{"name":"databasename","type":"text","size":50},
                                {"name":"n","type":"long"},{"name":"d","type":"datetime"},
                                {"name":"b","type":"boolean"},{"name":"x","type":"double"}],
     "rows":[["korvel",3306,"2024-01-02",true,1.5],[null,-1,45000,false,2]]},
    {"name":"boş","columns":[{"name":"m","type":"memo"},
                             {"name":"d","type":"decimal","precision":12,"scale":3}]}]})");
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].columns[0].size, 50);
  EXPECT_EQ(tables[0].columns[2].type, ColumnType::DateTime);
  ASSERT_EQ(tables[0].rows.size(), 2u);
  EXPECT_EQ(tables[0].rows[0][0], Value(std::string("korvel")));
  EXPECT_EQ(tables[0].rows[0][1], Value(int64_t(3306)));
  EXPECT_EQ(tables[0].rows[0][3], Value(true));
  EXPECT_EQ(tables[0].rows[0][4], Value(1.5));
  EXPECT_EQ(tables[0].rows[1][0], Value(std::monostate{}));
  EXPECT_EQ(tables[1].name, "boş");
  EXPECT_TRUE(tables[1].rows.empty());
  EXPECT_EQ(tables[1].columns[1].precision, 12);
  EXPECT_EQ(tables[1].columns[1].scale, 3);
}

// Builds a one-column table for each type name, so every name maps to its enum value.
TEST(MdbWriterJson, EveryTypeNameIsKnown) {
  const std::pair<const char*, ColumnType> names[] = {{"boolean", ColumnType::Boolean},
                                                      {"byte", ColumnType::Byte},
                                                      {"integer", ColumnType::Integer},
                                                      {"long", ColumnType::LongInteger},
                                                      {"currency", ColumnType::Currency},
                                                      {"single", ColumnType::Single},
                                                      {"double", ColumnType::Double},
                                                      {"datetime", ColumnType::DateTime},
                                                      {"text", ColumnType::Text},
                                                      {"memo", ColumnType::Memo},
                                                      {"autonumber", ColumnType::AutoNumber},
                                                      {"decimal", ColumnType::Decimal}};
  for (const auto& [name, type] : names) {
    const auto tables =
        tablesFromJson(std::string(R"({"tables":[{"name":"t","columns":[{"name":"c","type":")") +
                       name + R"("}]}]})");
    EXPECT_EQ(tables.at(0).columns.at(0).type, type) << name;
  }
}

// In order: empty text, unclosed object, array at the top, "tables" as an object, a table without
// a name, an unknown type, a missing type, size as a string, fractional scale, a row as an object,
// and an array as a value.
TEST(MdbWriterJson, MalformedDescriptionsAreRefused) {
  for (const char* bad :
       {"", "{", "[]", R"({"tables":{}})", R"({"tables":[{"columns":[]}]})",
        R"({"tables":[{"name":"t","columns":[{"name":"c","type":"varchar"}]}]})",
        R"({"tables":[{"name":"t","columns":[{"name":"c"}]}]})",
        R"({"tables":[{"name":"t","columns":[{"name":"c","type":"text","size":"5"}]}]})",
        R"({"tables":[{"name":"t","columns":[{"name":"c","type":"decimal","scale":1.5}]}]})",
        R"({"tables":[{"name":"t","columns":[{"name":"c","type":"text"}],"rows":[{"c":1}]}]})",
        R"({"tables":[{"name":"t","columns":[{"name":"c","type":"text"}],"rows":[[[1]]]}]})"}) {
    EXPECT_THROW(tablesFromJson(bad), std::runtime_error) << bad;
  }
}

// Runs the built mdbwrite through the shell with standard error sent to err.txt, and returns its
// exit code, or -1 when it did not exit normally.
class MdbWriteTool : public ::testing::Test {
 protected:
  int run(const std::string& json, const std::string& out) {
    std::ofstream(dir_.file("in.json")) << json;
    const std::string command = std::string(MDBWRITE_PATH) + " " +
                                shellQuoted(dir_.file("in.json")) + " " + shellQuoted(out) + " 2>" +
                                shellQuoted(dir_.file("err.txt"));
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string errors() const {
    std::ifstream in(dir_.file("err.txt"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  TempDir dir_;
};

// End to end: 36526.5 reads as 2000-01-01 12:00:00, 9.99 and -1 read as currency with four
// decimals, and the NULL auto-numbers become 1, 2, 3.
TEST_F(MdbWriteTool, WritesTheDescribedFile) {
  const std::string out = dir_.file("out.mdb");
  ASSERT_EQ(run(R"({"tables":[{"name":"server","columns":[
      {"name":"databasename","type":"text","size":50},{"name":"port","type":"long"},
      {"name":"created","type":"datetime"},{"name":"price","type":"currency"},
      {"name":"id","type":"autonumber"}],
    "rows":[["korvel",3306,"2024-01-02 03:04:05",9.99,null],
            ["ğüş",null,36526.5,null,null],
            [null,-5,"1999-12-31",-1,null]]}]})",
                out),
            0)
      << errors();
  const ReadTable read = readTable(out, "server");
  ASSERT_EQ(read.rows.size(), 3u);
  const std::vector<std::vector<std::optional<std::string>>> expected = {
      {"korvel", "3306", "2024-01-02 03:04:05", "9.9900", "1"},
      {"ğüş", std::nullopt, "2000-01-01 12:00:00", std::nullopt, "2"},
      {std::nullopt, "-5", "1999-12-31 00:00:00", "-1.0000", "3"}};
  for (size_t r = 0; r < expected.size(); ++r) {
    for (size_t c = 0; c < expected[r].size(); ++c) {
      EXPECT_EQ(read.rows[r][c].text, expected[r][c]) << r << "," << c;
    }
  }
}

// main's catch turns each std::exception into exit code 1 with the message on standard error; the
// first input is cut-off JSON, the second puts 300 in a byte column.
TEST_F(MdbWriteTool, BadInputFailsWithAMessage) {
  EXPECT_EQ(run("{\"tables\":[", dir_.file("a.mdb")), 1);
  EXPECT_NE(errors().find("malformed JSON"), std::string::npos) << errors();
  EXPECT_EQ(
      run(R"({"tables":[{"name":"t","columns":[{"name":"c","type":"byte"}],"rows":[[300]]}]})",
          dir_.file("b.mdb")),
      1);
  EXPECT_NE(errors().find("out of range"), std::string::npos) << errors();
}

// Each case must throw a runtime_error whose text contains the given phrase; one builds a table of
// a single column and a single row.
TEST(MdbWriterErrors, UnwritableInputIsRefused) {
  const auto one = [](Column column, Value value) {
    return std::vector<Table>{{"t", {column}, {{value}}}};
  };
  struct Case {
    const char* what;
    std::vector<Table> tables;
    const char* message;
  };
  // "dört" is 4 characters for size 3; scale 6 above precision 5 gets the precision message;
  // "1234.5" needs six digits at scale 2 (1234.50) where precision is 5; the row-too-large case
  // holds nine texts of 255 "中", stored at two bytes a character as in the type test, 4590 bytes
  // in all.
  const Case cases[] = {
      {"text too long", one({"c", ColumnType::Text, 3}, text("dört")), "longer than the column"},
      {"byte range", one({"c", ColumnType::Byte}, whole(256)), "out of range"},
      {"integer range", one({"c", ColumnType::Integer}, whole(40000)), "out of range"},
      {"long range", one({"c", ColumnType::LongInteger}, whole(1LL << 31)), "out of range"},
      {"fraction for long", one({"c", ColumnType::LongInteger}, 1.5), "whole number"},
      {"text for double", one({"c", ColumnType::Double}, text("1.5")), "takes a number"},
      {"number for text", one({"c", ColumnType::Text}, whole(1)), "takes text"},
      {"text for yes/no", one({"c", ColumnType::Boolean}, text("yes")), "yes/no"},
      {"bad date", one({"c", ColumnType::DateTime}, text("31.12.1999")), "not a date"},
      {"currency range", one({"c", ColumnType::Currency}, 1e18), "out of range"},
      {"text size", one({"c", ColumnType::Text, 256}, text("a")), "size must be 1..255"},
      {"decimal precision", one({"c", ColumnType::Decimal, 0, 29, 0}, whole(1)), "precision 1..28"},
      {"decimal scale", one({"c", ColumnType::Decimal, 0, 5, 6}, whole(1)), "precision 1..28"},
      {"decimal digits", one({"c", ColumnType::Decimal, 0, 5, 2}, text("1234.5")), "out of range"},
      {"decimal places", one({"c", ColumnType::Decimal, 0, 5, 2}, text("1.234")), "more decimals"},
      {"decimal text", one({"c", ColumnType::Decimal, 0, 5, 2}, text("1,5")), "not a decimal"},
      {"bad UTF-8", one({"c", ColumnType::Text}, text("\xC3")), "malformed UTF-8"},
      {"short row",
       {{"t", {{"a", ColumnType::Text}, {"b", ColumnType::Text}}, {{text("x")}}}},
       "has 1 values for 2 columns"},
      {"same column twice",
       {{"t", {{"Ad", ColumnType::Text}, {"ad", ColumnType::Text}}, {}}},
       "two columns named"},
      {"same table twice",
       {{"t", {{"a", ColumnType::Text}}, {}}, {"T", {{"a", ColumnType::Text}}, {}}},
       "two tables named"},
      {"system name", {{"MSysThing", {{"a", ColumnType::Text}}, {}}}, "reserved"},
      {"no columns", {{"t", {}, {}}}, "no columns"},
      {"empty name", {{"", {{"a", ColumnType::Text}}, {}}}, "1 to 64 characters"},
      {"row too large",
       {{"t",
         {{"a", ColumnType::Text},
          {"b", ColumnType::Text},
          {"c", ColumnType::Text},
          {"d", ColumnType::Text},
          {"e", ColumnType::Text},
          {"f", ColumnType::Text},
          {"g", ColumnType::Text},
          {"h", ColumnType::Text},
          {"i", ColumnType::Text}},
         {std::vector<Value>(9, text(repeatChars(U"中", 255)))}}},
       "too large for a page"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    try {
      writeDatabase(dir.file("x.mdb"), c.tables);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
  // A folder that does not exist makes the file write fail, which also comes out as runtime_error.
  EXPECT_THROW(
      writeDatabase(dir.path() + "/no/such/folder/x.mdb", one({"c", ColumnType::Byte}, whole(1))),
      std::runtime_error);
}

// Two TempDirs get distinct paths, and leaving the scope removes the folder along with the file
// written in it.
TEST(MdbWriterSupport, TempDirIsFreshAndRemoved) {
  std::string path;
  {
    TempDir a;
    TempDir b;
    path = a.path();
    EXPECT_NE(a.path(), b.path());
    std::ofstream(a.file("f.txt")) << "x";
    EXPECT_TRUE(std::ifstream(a.file("f.txt")).good());
  }
  EXPECT_FALSE(std::ifstream(path + "/f.txt").good());
}

}  // namespace
}  // namespace korvel::mdb
