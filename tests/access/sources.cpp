/*
 * Describes the four datasets the start-up opens and builds fixture tables that match them.
 * makeSpecs fills a list of SourceSpec once, on the first call of sourceSpec. makeSource turns a
 * spec into a closed AccessDataSet with its table name or SQL, its persistent fields and a
 * connection string. sourceTable gives the rows those datasets expect, and withColumn derives a
 * changed copy for the binding tests. Field lists in makeSpecs and columns in sourceTable must
 * stay in step, since binding goes by column name and kind.
 */
#include "sources.h"

#include <cctype>
#include <stdexcept>

namespace korvel::testing {

namespace {

using mdb::ColumnType;
using mdb::Value;

// One-letter aliases that keep the field lists of makeSpecs short; nothing else in the file uses
// them.
const FieldKind W = FieldKind::WideString;
const FieldKind I = FieldKind::Integer;
const FieldKind F = FieldKind::Float;
const FieldKind D = FieldKind::DateTime;

// Each spec gives dataset, file, table, TableName, SQL and fields, in that order. Server opens by
// table name with no SQL; the other three open by SQL with no table name.
std::vector<SourceSpec> makeSpecs() {
  std::vector<SourceSpec> specs;
  // The text sizes, 50 each, match the Text columns that sourceTable writes for server.
  specs.push_back({"Server",
                   "server.mdb",
                   "server",
                   "server",
                   "",
                   {{"databasename", W, 50},
                    {"username", W, 50},
                    {"password", W, 50},
                    {"Host_IP", W, 50},
                    {"serverport", W, 50}}});
  // Twenty fields; the table from sourceTable has a twenty-first column, NOTLAR, which no field
  // names.
  specs.push_back({"cariler",
                   "datalar.mdb",
                   "carikartlar",
                   "",
                   "select  *  from carikartlar",
                   {{"KODU", I},
                    {"UNVANI", W, 100},
                    {"ADRES", W, 200},
                    {"SEMT", W, 50},
                    {"ILCE", W, 50},
                    {"SEHIR", W, 50},
                    {"VERGIDAIRESI", W, 50},
                    {"VERGINO", W, 50},
                    {"YETKILI", W, 50},
                    {"TELEFON1", W, 50},
                    {"TELEFON2", W, 50},
                    {"FAX", W, 50},
                    {"WEBADRESI", W, 50},
                    {"MAIL", W, 50},
                    {"BORCBAKIYE", I},
                    {"ALACAKBAKIYE", I},
                    {"SIRKOD", W, 50},
                    {"ESKIKODU", W, 50},
                    {"HESAPTURU", I},
                    {"SATICIKODU", W, 50}}});
  specs.push_back({"stoklar",
                   "datalar.mdb",
                   "stoklar",
                   "",
                   "select *  from  stoklar",
                   {{"STOKKODU", W, 20},
                    {"BARKODU", W, 20},
                    {"STOKADI", W, 100},
                    {"BIRIM", W, 10},
                    {"KDV", W, 3},
                    {"ALISFIYATI", W, 20},
                    {"SATISFIYATI", W, 20},
                    {"MIKTARI", I},
                    {"GRUPKODU", I},
                    {"GRUPKODU2", I}}});
  // kodu is a Float field here, though KODU of cariler is Integer; its fixture column is Double.
  specs.push_back(
      {"taksit",
       "datalar.mdb",
       "taksit",
       "",
       "select  *  from taksit",
       {{"kodu", F}, {"adı", W, 255}, {"Vade", D}, {"Tutar", F}, {"Tahsilat", F}, {"Kalan", F}}});
  return specs;
}

// Builders for the row values of sourceTable: text, whole number, real number, and NULL as the
// variant's monostate.
Value t(const char* text) { return std::string(text); }
Value n(int64_t number) { return number; }
Value r(double number) { return number; }
const Value null = std::monostate();

// A Text column of the given size; columns of other types are written in brace form without a
// size.
mdb::Column textColumn(const std::string& name, int size) { return {name, ColumnType::Text, size}; }

}  // namespace

// The four datasets in the order makeSpecs builds them.
const std::vector<std::string>& sourceNames() {
  static const std::vector<std::string> names = {"Server", "cariler", "stoklar", "taksit"};
  return names;
}

const SourceSpec& sourceSpec(const std::string& dataset) {
  // Built once, on the first call, as a function-local static; the returned reference stays valid
  // for the rest of the program.
  static const std::vector<SourceSpec> specs = makeSpecs();
  for (const auto& spec : specs)
    if (spec.dataset == dataset) return spec;
  // An unknown name throws instead of falling back to some spec.
  throw std::invalid_argument("no dataset " + dataset);
}

// The column is tested one byte at a time, cast to unsigned char so that bytes of multi-byte
// letters never reach isalnum as negative values; the underscore is kept, so "Server" + "Host_IP"
// gives "ServerHost_IP".
std::string componentName(const std::string& dataset, const std::string& column) {
  std::string name = dataset;
  for (const char c : column)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') name += c;
  return name;
}

// Sets TableName and SQL only when the spec has them, then adds one field per spec entry in spec
// order, then the connection string from folder and the spec's file. The dataset is returned
// unopened.
std::unique_ptr<AccessDataSet> makeSource(const std::string& dataset, const std::string& folder) {
  const SourceSpec& spec = sourceSpec(dataset);
  auto source = std::make_unique<AccessDataSet>(spec.dataset);
  if (!spec.tableName.empty()) source->setTableName(spec.tableName);
  if (!spec.sql.empty()) source->setSql(spec.sql);
  // The field's name and its column differ: "cariler" + "KODU" names the field "carilerKODU",
  // while binding goes by "KODU".
  for (const auto& field : spec.fields)
    source->addField(componentName(spec.dataset, field.column), field.column, field.kind,
                     field.size);
  source->setConnectionString(jetConnectionString(folder, spec.file));
  return source;
}

// Each branch names the table as the spec's table does and gives every row as many values as there
// are columns.
mdb::Table sourceTable(const std::string& dataset) {
  mdb::Table table;
  if (dataset == "Server") {
    table.name = "server";
    table.columns = {textColumn("databasename", 50), textColumn("username", 50),
                     textColumn("password", 50), textColumn("Host_IP", 50),
                     textColumn("serverport", 50)};
    // Two rows, so recordCount is 2 while the tests read only the first.
    table.rows = {{t("korvel"), t("aktarim"), t("gizli şifre"), t("127.0.0.1"), t("3306")},
                  {t("ikinci"), t("satir"), t("yok"), t("10.0.0.1"), t("3307")}};
  } else if (dataset == "cariler") {
    table.name = "carikartlar";
    // Three integer column types feed Integer fields: KODU LongInteger, BORCBAKIYE Integer (a
    // SmallInt) and HESAPTURU Byte.
    table.columns = {{"KODU", ColumnType::LongInteger},
                     textColumn("UNVANI", 100),
                     textColumn("ADRES", 200),
                     textColumn("SEMT", 50),
                     textColumn("ILCE", 50),
                     textColumn("SEHIR", 50),
                     textColumn("VERGIDAIRESI", 50),
                     textColumn("VERGINO", 50),
                     textColumn("YETKILI", 50),
                     textColumn("TELEFON1", 50),
                     textColumn("TELEFON2", 50),
                     textColumn("FAX", 50),
                     textColumn("WEBADRESI", 50),
                     textColumn("MAIL", 50),
                     {"BORCBAKIYE", ColumnType::Integer},
                     {"ALACAKBAKIYE", ColumnType::LongInteger},
                     textColumn("SIRKOD", 50),
                     textColumn("ESKIKODU", 50),
                     {"HESAPTURU", ColumnType::Byte},
                     textColumn("SATICIKODU", 50),
                     {"NOTLAR", ColumnType::Memo}};  // a further column, ignored
    // Rows are stored with KODU 5, 3 and 9 in that order, and select_test expects its filtered
    // lists in this same order. Each row carries 21 values, NOTLAR included.
    table.rows = {{n(5),
                   t("Şahin Ticaret Ltd. Şti."),
                   t("Atatürk Cad. No:12"),
                   t("Moda"),
                   t("Kadıköy"),
                   t("İstanbul"),
                   t("Göztepe"),
                   t("1234567890"),
                   t("Çağla Öztürk"),
                   t("0216 555 11 22"),
                   t(""),
                   null,
                   t("www.sahin.com.tr"),
                   t("info@sahin.com.tr"),
                   n(0),
                   n(150),
                   t("1"),
                   t("C-005"),
                   n(1),
                   null,
                   t("not")},
                  {n(3),
                   t("Işık Gıda"),
                   t("Cumhuriyet Mah."),
                   null,
                   t("Çankaya"),
                   t("Ankara"),
                   t("Kavaklıdere"),
                   t("9876543210"),
                   t("Ömer Işık"),
                   t("0312 444 00 00"),
                   t("0312 444 00 01"),
                   t("0312 444 00 02"),
                   null,
                   null,
                   n(-250),
                   n(0),
                   t("1"),
                   null,
                   n(2),
                   t("S1"),
                   null},
                  {n(9), t("Ege Yapı"), null, null, null, t("İzmir"), null, null, null, null, null,
                   null, null,          null, null, null, null,       null, null, null, null}};
  } else if (dataset == "stoklar") {
    table.name = "stoklar";
    table.columns = {textColumn("STOKKODU", 20),
                     textColumn("BARKODU", 20),
                     textColumn("STOKADI", 100),
                     textColumn("BIRIM", 10),
                     textColumn("KDV", 3),
                     textColumn("ALISFIYATI", 20),
                     textColumn("SATISFIYATI", 20),
                     {"MIKTARI", ColumnType::LongInteger},
                     {"GRUPKODU", ColumnType::Integer},
                     {"GRUPKODU2", ColumnType::Byte}};
    // Prices are texts kept as written, with a comma or a dot; GRUPKODU2 of the second row is
    // NULL.
    table.rows = {{t("S001"), t("8690000000011"), t("Çay 1 kg"), t("ADET"), t("8"), t("45,50"),
                   t("60,00"), n(12), n(1), n(10)},
                  {t("S002"), t("8690000000028"), t("Şeker"), t("KG"), t("18"), t("20"), t("25.5"),
                   n(0), n(2), null}};
  } else if (dataset == "taksit") {
    table.name = "taksit";
    // Six columns of five types, all bound to Float fields except Vade, a DateTime column bound to
    // a DateTime field; Tutar is Currency and Tahsilat Single.
    table.columns = {{"kodu", ColumnType::Double},     textColumn("adı", 255),
                     {"Vade", ColumnType::DateTime},   {"Tutar", ColumnType::Currency},
                     {"Tahsilat", ColumnType::Single}, {"Kalan", ColumnType::Double}};
    // Vade is stored as the real day count from mdb::dateToDays; the third row is all NULL, for
    // the tests of reading NULL.
    table.rows = {
        {r(7), t("Gülşen Yılmaz"), r(mdb::dateToDays(2024, 3, 15)), r(1250.75), r(250.5),
         r(1000.25)},
        {r(12.5), t("Ümit Çelik"), r(mdb::dateToDays(2024, 4, 1, 10, 30)), r(0.1), r(0), r(0.1)},
        {null, null, null, null, null, null}};
  } else {
    // The same rule for an unknown name as in sourceSpec.
    throw std::invalid_argument("no dataset " + dataset);
  }
  return table;
}

// Takes the table by value and returns the changed copy, so the caller's table stays as it was.
// Only the first column whose name matches exactly, case included, is changed.
mdb::Table withColumn(mdb::Table table, const std::string& column,
                      std::optional<mdb::ColumnType> type) {
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].name != column) continue;
    if (type) {
      table.columns[i].type = *type;
      // Every value of the retyped column becomes NULL, so no row holds a value written for the
      // old type.
      for (auto& row : table.rows) row[i] = std::monostate();
    } else {
      // The value at the same index is removed from every row, keeping each row as wide as the
      // column list.
      table.columns.erase(table.columns.begin() + long(i));
      for (auto& row : table.rows) row.erase(row.begin() + long(i));
    }
    return table;
  }
  // A name that matches no column throws, so a misspelled binding case fails instead of testing
  // the table unchanged.
  throw std::invalid_argument("no column " + column);
}

// Looks the field up by its column name through fieldByName, not by its component name.
std::string text(const DataSet& dataSet, const std::string& column) {
  return dataSet.fieldByName(column).text();
}

}  // namespace korvel::testing
