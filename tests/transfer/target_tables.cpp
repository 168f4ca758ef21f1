/*
 * Creates the MySQL tables the transfer tests write into. stok, stkdet, stkfis and kredistkdet
 * take their columns from the program's MySQL dataset definitions, with each field's kind mapped
 * to a column type, so these tables follow the datasets the form posts through. stok then gets a
 * DOUBLE auto-increment SIRA key, and the others get a leading id column. firma is built from
 * hand-written text or numeric column lists chosen by the caller. createTableStatement joins the
 * columns with any extra key or constraint clauses and appends a utf8mb4 Turkish collation.
 */
#include "tests/transfer/target_tables.h"

#include <stdexcept>

#include "transfer/formdef.h"

namespace korvel::test {

namespace {

// The Turkish collation makes the server compare text by Turkish rules.
constexpr const char* kTableOptions = " DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_turkish_ci";

// A string field's size becomes the VARCHAR length, and a required field adds NOT NULL. Any other
// kind throws, naming the component, so the test fails at table creation instead of guessing a
// type.
std::string sqlType(const FieldDef& field) {
  std::string type;
  switch (field.kind) {
    case FieldKind::String:
      type = "VARCHAR(" + std::to_string(field.size) + ")";
      break;
    case FieldKind::Float:
      type = "DOUBLE";
      break;
    case FieldKind::Integer:
      type = "INT";
      break;
    case FieldKind::Date:
      type = "DATE";
      break;
    case FieldKind::Time:
      type = "TIME";
      break;
    case FieldKind::Memo:
      type = "TEXT";
      break;
    case FieldKind::Blob:
      type = "BLOB";
      break;
    default:
      throw std::logic_error("no column type for field " + field.component);
  }
  if (field.required) type += " NOT NULL";
  return type;
}

}  // namespace

// The first definition with that name is used; an unknown name throws.
std::vector<SqlColumn> definitionColumns(const std::string& dataSet) {
  for (const DataSetDef& def : mySqlDataSetDefs()) {
    if (def.name != dataSet) continue;
    std::vector<SqlColumn> columns;
    for (const FieldDef& field : def.fields) columns.push_back({field.column, sqlType(field)});
    return columns;
  }
  throw std::logic_error("no MySQL dataset " + dataSet);
}

// Takes the list by value and returns it without every column of that name.
std::vector<SqlColumn> without(std::vector<SqlColumn> columns, const std::string& name) {
  std::erase_if(columns, [&](const SqlColumn& c) { return c.name == name; });
  return columns;
}

// Names are backquoted and types copied verbatim, with the extra clauses after the columns. For
// example, ("t", {{"a","INT"}}, {"PRIMARY KEY (`a`)"}) gives "CREATE TABLE `t` (`a` INT, PRIMARY
// KEY (`a`))" plus the table options.
std::string createTableStatement(const std::string& table, const std::vector<SqlColumn>& columns,
                                 const std::vector<std::string>& extra) {
  std::string sql = "CREATE TABLE `" + table + "` (";
  bool first = true;
  for (const SqlColumn& c : columns) {
    sql += (first ? "" : ", ") + ("`" + c.name + "` " + c.type);
    first = false;
  }
  // The comma operator clears first here too, so an extra clause also gets no leading comma when
  // there are no columns.
  for (const std::string& e : extra) sql += (first ? "" : ", ") + e, first = false;
  return sql + ")" + kTableOptions;
}

std::vector<SqlColumn> firmaTextColumns() {
  return {{"id", "INT NOT NULL AUTO_INCREMENT PRIMARY KEY"},
          {"SIRKOD", "VARCHAR(10)"},
          {"MUHKODU", "VARCHAR(30)"},
          {"KEFILUNVANI", "VARCHAR(60)"},
          {"FIRKOD", "VARCHAR(20)"},
          {"FIRMAADI", "VARCHAR(100)"},
          {"YETKILI", "VARCHAR(50)"},
          {"ADRES1", "VARCHAR(200)"},
          {"WEB", "VARCHAR(50)"},
          {"TELEFON1", "VARCHAR(50)"},
          {"TELEFON2", "VARCHAR(50)"},
          {"FAX", "VARCHAR(50)"},
          {"VDAIRE", "VARCHAR(50)"},
          {"VNO", "VARCHAR(30)"},
          {"FGRUP", "VARCHAR(10)"},
          {"HESAPTURU", "VARCHAR(10)"},
          {"ILCE", "VARCHAR(50)"},
          {"SEHIR", "VARCHAR(50)"},
          {"SATISSORUMLUSU", "VARCHAR(10)"},
          {"MERKEZHESAP", "VARCHAR(10)"},
          {"ACILISTARIHI", "DATE"},
          {"DOVIZCINSI", "VARCHAR(10)"},
          {"OZELKOD", "VARCHAR(10)"},
          {"HESAPTUR", "VARCHAR(10)"},
          {"SATICIKODU", "VARCHAR(10)"},
          {"FIRMAALTGRUP", "VARCHAR(10)"},
          {"FIRMAALTGRUP1", "VARCHAR(10)"},
          {"YERLESIM", "VARCHAR(10)"}};
}

// Same columns in the same order as the text variant; only the listed ones become INT or DOUBLE.
std::vector<SqlColumn> firmaNumericColumns() {
  std::vector<SqlColumn> columns = firmaTextColumns();
  for (SqlColumn& c : columns) {
    for (const char* name : {"FIRKOD", "HESAPTURU", "HESAPTUR"})
      if (c.name == name) c.type = "INT";
    for (const char* name : {"FGRUP", "SATISSORUMLUSU", "MERKEZHESAP", "OZELKOD", "SATICIKODU",
                             "FIRMAALTGRUP", "FIRMAALTGRUP1", "YERLESIM"})
      if (c.name == name) c.type = "DOUBLE";
  }
  return columns;
}

// SIRA becomes the auto-increment primary key, which gives the tests their insertion order. The
// (SIRKOD, BARKODU) key covers the barcode look-up.
void createStok(SqlClient& sql) {
  std::vector<SqlColumn> columns = definitionColumns("BARKOD");
  for (SqlColumn& c : columns)
    if (c.name == "SIRA") c.type = "DOUBLE NOT NULL AUTO_INCREMENT";
  sql.exec(createTableStatement(
      "stok", columns, {"PRIMARY KEY (`SIRA`)", "KEY `stok_barkod` (`SIRKOD`, `BARKODU`)"}));
}

void createStkdet(SqlClient& sql) {
  std::vector<SqlColumn> columns = definitionColumns("MYSTOKACILISDETAY");
  // The leading id column is not in the dataset definition; the tests order lines by it.
  columns.insert(columns.begin(), {"id", "INT NOT NULL AUTO_INCREMENT PRIMARY KEY"});
  sql.exec(createTableStatement("stkdet", columns));
}

void createStkfis(SqlClient& sql) {
  std::vector<SqlColumn> columns = definitionColumns("MYSTOKACILISFIS");
  columns.insert(columns.begin(), {"id", "INT NOT NULL AUTO_INCREMENT PRIMARY KEY"});
  sql.exec(createTableStatement("stkfis", columns));
}

void createKredistkdet(SqlClient& sql) {
  std::vector<SqlColumn> columns = definitionColumns("KREDI");
  columns.insert(columns.begin(), {"id", "INT NOT NULL AUTO_INCREMENT PRIMARY KEY"});
  sql.exec(createTableStatement("kredistkdet", columns));
}

void createFirma(SqlClient& sql, const std::vector<SqlColumn>& columns,
                 const std::vector<std::string>& extra) {
  // The caller picks the text or numeric column list and any extra clauses.
  sql.exec(createTableStatement("firma", columns, extra));
}

}  // namespace korvel::test
