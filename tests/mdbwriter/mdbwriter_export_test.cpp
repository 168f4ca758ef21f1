// mdbtools' own programs (mdb-tables, mdb-export, mdb-schema) agree with the
// written file and with what libmdb reads from it.
#include <gtest/gtest.h>

#include "mdb_reader.h"
#include "mdbwriter.h"
#include "test_values.h"

namespace korvel::mdb {
namespace {

using namespace testing;

// Covers a row of all NULLs, an empty text and memo, a date given as day number 45000.5, a
// currency given as a whole number, the largest 32-bit long, and a memo of 4200 copies of an
// 11-character pattern.
std::vector<Table> sampleTables() {
  Table server{"server",
               {{"databasename", ColumnType::Text, 50},
                {"port", ColumnType::LongInteger},
                {"kayit", ColumnType::DateTime},
                {"aktif", ColumnType::Boolean},
                {"ücret", ColumnType::Currency},
                {"oran", ColumnType::Double},
                {"notlar", ColumnType::Memo}},
               {}};
  server.rows = {{text("korvel"), whole(3306), text("2024-01-02 03:04:05"), true, 12.5, -0.75,
                  text("satır 1\nsatır 2, \"tırnaklı\"")},
                 {kNull, kNull, kNull, false, kNull, kNull, kNull},
                 {text(""), whole(-1), 45000.5, true, whole(-3), 1e-5,
                  text(repeatChars(U"uzun not Ω ", 4200))},
                 {text("ğüşıöçĞÜŞİÖÇ 中"), whole(2147483647), text("1999-12-31"), false, 0.0001,
                  6.02e23, text("")}};
  Table staff{"çalışan",
              {{"kimlik", ColumnType::AutoNumber},
               {"adı", ColumnType::Text, 30},
               {"yaş", ColumnType::Byte},
               {"kat", ColumnType::Integer},
               {"boy", ColumnType::Single}},
              {{kNull, text("Ayşe"), whole(34), whole(-2), 1.75},
               {kNull, text("Ömer"), kNull, kNull, kNull}}};
  return {server, staff};
}

// Builds a field as mdb-export prints it: missing values as the -0 text, numbers bare, and values
// of type codes 0x0A, 0x0C and 0x08 (text, memo and date in the type test) in double quotes with
// each quote doubled, so "tırnaklı" in quotes becomes ""tırnaklı"" inside the field.
std::string csvField(const ReadColumn& column, const ReadCell& cell) {
  if (!cell.text) return "NULL";
  const bool quoted = column.type == 0x0A || column.type == 0x0C || column.type == 0x08;
  // mdb-export 1.0 prints an empty text like NULL (mdbtools issue 148), though
  // libmdb reads it as a present, empty value.
  if (quoted && cell.text->empty()) return "NULL";
  if (!quoted) return *cell.text;
  std::string out = "\"";
  for (char c : *cell.text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

class ExportAgreement : public ::testing::Test {
 protected:
  // Every test gets its own fixture, so its own TempDir and a freshly written file.
  void SetUp() override { writeDatabase(path(), sampleTables()); }
  std::string path() const { return dir_.file("sample.mdb"); }
  // -0 NULL prints missing values as NULL and -T prints dates the way readTable returns them, so
  // the output can be compared as text; path and table name both go through shellQuoted.
  std::string exportTable(const std::string& table) const {
    return runCommand(std::string(MDB_EXPORT_PATH) + " -0 NULL -T '%Y-%m-%d %H:%M:%S' " +
                      shellQuoted(path()) + " " + shellQuoted(table));
  }

  TempDir dir_;
};

// The expected CSV comes only from libmdb's reading (column names, then csvField for each cell),
// so this checks that the two readers agree, not the values themselves.
TEST_F(ExportAgreement, MdbExportPrintsWhatLibmdbReads) {
  for (const Table& table : sampleTables()) {
    SCOPED_TRACE(table.name);
    const ReadTable read = readTable(path(), table.name);
    ASSERT_EQ(read.rows.size(), table.rows.size());
    std::string expected;
    for (size_t i = 0; i < read.columns.size(); ++i) {
      expected += (i ? "," : "") + read.columns[i].name;
    }
    expected += "\n";
    for (const auto& row : read.rows) {
      for (size_t i = 0; i < row.size(); ++i) {
        expected += (i ? "," : "") + csvField(read.columns[i], row[i]);
      }
      expected += "\n";
    }
    EXPECT_EQ(exportTable(table.name), expected);
  }
}

TEST_F(ExportAgreement, MdbExportShowsTheWrittenValues) {
  const std::string out = exportTable("server");
  EXPECT_NE(out.find("\"korvel\",3306,\"2024-01-02 03:04:05\",1,12.5000,-0.75,"
                     "\"satır 1\nsatır 2, \"\"tırnaklı\"\"\"\n"),
            std::string::npos)
      << out.substr(0, 300);
  EXPECT_NE(out.find("NULL,NULL,NULL,0,NULL,NULL,NULL\n"), std::string::npos);
  EXPECT_NE(out.find("NULL,-1,\"2023-03-15 12:00:00\",1,-3.0000,1e-05,\"uzun not Ω uzun"),
            std::string::npos);
  EXPECT_NE(out.find("\"ğüşıöçĞÜŞİÖÇ 中\",2147483647,\"1999-12-31 00:00:00\",0,0.0001,"),
            std::string::npos);
  const std::string staff = exportTable("çalışan");
  EXPECT_EQ(staff, "kimlik,adı,yaş,kat,boy\n1,\"Ayşe\",34,-2,1.75\n2,\"Ömer\",NULL,NULL,NULL\n");
}

// -1 prints one name per line; -S adds the system tables, listed first because writeDatabase gives
// them the first catalog rows.
TEST_F(ExportAgreement, MdbTablesListsUserTablesAndTheCatalog) {
  const std::string tables = std::string(MDB_TABLES_PATH) + " -1 " + shellQuoted(path());
  EXPECT_EQ(runCommand(tables), "server\nçalışan\n");
  const std::string all =
      runCommand(std::string(MDB_TABLES_PATH) + " -S -1 " + shellQuoted(path()));
  EXPECT_EQ(all, "MSysObjects\nMSysRelationships\nserver\nçalışan\n");
}

// Yes/No columns show NOT NULL since NULL is written as No; the mysql form shows the auto-number
// flag as auto_increment.
TEST_F(ExportAgreement, MdbSchemaDescribesEveryColumn) {
  const std::string schema = runCommand(std::string(MDB_SCHEMA_PATH) + " " + shellQuoted(path()));
  for (const char* part :
       {"CREATE TABLE [server]", "[databasename]\t\t\tText (50)", "[port]\t\t\tLong Integer",
        "[kayit]\t\t\tDateTime", "[aktif]\t\t\tBoolean NOT NULL", "[ücret]\t\t\tCurrency",
        "[oran]\t\t\tDouble", "[notlar]\t\t\tMemo/Hyperlink", "CREATE TABLE [çalışan]",
        "[kimlik]\t\t\tLong Integer", "[adı]\t\t\tText (30)", "[yaş]\t\t\tByte",
        "[kat]\t\t\tInteger", "[boy]\t\t\tSingle"}) {
    EXPECT_NE(schema.find(part), std::string::npos) << part;
  }
  const std::string mysql =
      runCommand(std::string(MDB_SCHEMA_PATH) + " " + shellQuoted(path()) + " mysql");
  EXPECT_NE(mysql.find("`kimlik`\t\t\tint not null auto_increment unique"), std::string::npos)
      << mysql;
}

}  // namespace
}  // namespace korvel::mdb
