// The four Access datasets of the start-up over fixture files: their field
// lists, binding by column name and kind, and the errors of opening.
#include "sources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace korvel::testing {
namespace {

using mdb::ColumnType;

// Writes the four fixture tables into server.mdb and datalar.mdb of a folder,
// with the table of one dataset replaced.
void writeSources(const mdb::TempDir& dir, const std::string& dataset = "",
                  const mdb::Table* replacement = nullptr) {
  // Takes the replacement only for the named dataset and only when one is given; with the
  // defaults, writeSources(dir) writes all four fixtures.
  auto table = [&](const std::string& name) {
    return name == dataset && replacement ? *replacement : sourceTable(name);
  };
  // Server goes alone into server.mdb, and the other three share datalar.mdb, as their specs say.
  mdb::writeDatabase(dir.file("server.mdb"), {table("Server")});
  mdb::writeDatabase(dir.file("datalar.mdb"),
                     {table("cariler"), table("stoklar"), table("taksit")});
}

// Success gives an empty string, so the result compares directly with the empty message of a
// BindingCase.
std::string openError(AccessDataSet& dataSet) {
  try {
    dataSet.open();
  } catch (const DataError& e) {
    return e.what();
  }
  return std::string();
}

// std::get throws bad_variant_access when the value holds another alternative, so real and whole
// also check that a column came through as double or as int64_t.
double real(const DataSet& dataSet, const std::string& column) {
  return std::get<double>(*dataSet.fieldByName(column).value());
}
int64_t whole(const DataSet& dataSet, const std::string& column) {
  return std::get<int64_t>(*dataSet.fieldByName(column).value());
}

TEST(AccessSources, OpenOnTheProgramFolderWithTheirFirstRowCurrent) {
  mdb::TempDir dir;
  writeSources(dir);
  // Given a program path inside the folder, programFolder must return the folder itself, which
  // every dataset then uses.
  const std::string folder = programFolder(dir.file("KorvelConvert"));
  ASSERT_EQ(folder, dir.path());

  auto server = makeSource("Server", folder);
  server->open();
  EXPECT_EQ(server->recordCount(), 2);
  // After open the first row is current: recNo 1 of 2.
  EXPECT_EQ(server->recNo(), 1);
  EXPECT_EQ(text(*server, "databasename"), "korvel");
  EXPECT_EQ(text(*server, "username"), "aktarim");
  EXPECT_EQ(text(*server, "password"), "gizli şifre");
  EXPECT_EQ(text(*server, "Host_IP"), "127.0.0.1");
  EXPECT_EQ(text(*server, "serverport"), "3306");

  auto cariler = makeSource("cariler", folder);
  cariler->open();
  ASSERT_EQ(cariler->fields().size(), 20u);  // the further column NOTLAR has no field
  // Field names are component names, dataset plus column.
  EXPECT_EQ(cariler->fields()[0]->name(), "carilerKODU");
  EXPECT_EQ(cariler->recordCount(), 3);
  EXPECT_EQ(whole(*cariler, "KODU"), 5);
  EXPECT_EQ(text(*cariler, "UNVANI"), "Şahin Ticaret Ltd. Şti.");
  EXPECT_EQ(text(*cariler, "ILCE"), "Kadıköy");
  EXPECT_EQ(text(*cariler, "SEHIR"), "İstanbul");
  EXPECT_EQ(text(*cariler, "YETKILI"), "Çağla Öztürk");
  EXPECT_EQ(whole(*cariler, "ALACAKBAKIYE"), 150);
  EXPECT_EQ(whole(*cariler, "HESAPTURU"), 1);
  EXPECT_FALSE(cariler->fieldByName("TELEFON2").isNull());  // an empty text is not NULL
  EXPECT_TRUE(cariler->fieldByName("FAX").isNull());
  // Moves to the second stored row, the one with KODU 3.
  cariler->next();
  EXPECT_EQ(whole(*cariler, "KODU"), 3);
  EXPECT_EQ(whole(*cariler, "BORCBAKIYE"), -250);  // a SmallInt column
  EXPECT_EQ(text(*cariler, "UNVANI"), "Işık Gıda");

  auto stoklar = makeSource("stoklar", folder);
  stoklar->open();
  EXPECT_EQ(stoklar->recordCount(), 2);
  EXPECT_EQ(text(*stoklar, "STOKADI"), "Çay 1 kg");
  EXPECT_EQ(text(*stoklar, "ALISFIYATI"), "45,50");
  EXPECT_EQ(whole(*stoklar, "MIKTARI"), 12);
  EXPECT_EQ(whole(*stoklar, "GRUPKODU2"), 10);  // a Byte column

  auto taksit = makeSource("taksit", folder);
  taksit->open();
  EXPECT_EQ(taksit->fields()[1]->name(), "taksitad");
  EXPECT_EQ(taksit->recordCount(), 3);
  EXPECT_EQ(real(*taksit, "kodu"), 7);
  EXPECT_EQ(text(*taksit, "adı"), "Gülşen Yılmaz");
  EXPECT_EQ(real(*taksit, "Vade"), mdb::dateToDays(2024, 3, 15));
  EXPECT_EQ(real(*taksit, "Tutar"), 1250.75);   // a Currency column
  EXPECT_EQ(real(*taksit, "Tahsilat"), 250.5);  // a Single column
  EXPECT_EQ(real(*taksit, "Kalan"), 1000.25);
  taksit->next();
  EXPECT_EQ(real(*taksit, "Tutar"), 0.1);
  EXPECT_EQ(real(*taksit, "Vade"), mdb::dateToDays(2024, 4, 1, 10, 30));
  // The third row is all NULL; each accessor must read it as NULL, empty text or zero, whatever
  // the field's kind.
  taksit->next();
  for (const auto& field : taksit->fields()) {
    EXPECT_TRUE(field->isNull()) << field->name();
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->asInteger(), 0);
    EXPECT_EQ(field->asFloat(), 0);
    EXPECT_EQ(field->asDateTime(), 0);
  }
}

// One column of a dataset retyped or dropped, with the message open must give for it.
struct BindingCase {
  const char* dataset;
  const char* column;
  std::optional<ColumnType> type;  // empty: column left out
  const char* message;             // empty: the dataset opens
};

class AccessBinding : public ::testing::TestWithParam<BindingCase> {};

// Writes the fixtures with that one column changed, opens the dataset as the form makes it, and
// checks that the message and the active state agree.
TEST_P(AccessBinding, TakesOrRefusesTheColumn) {
  const BindingCase& c = GetParam();
  mdb::TempDir dir;
  const mdb::Table table = withColumn(sourceTable(c.dataset), c.column, c.type);
  writeSources(dir, c.dataset, &table);
  auto source = makeSource(c.dataset, dir.path());
  EXPECT_EQ(openError(*source), c.message);
  EXPECT_EQ(source->active(), std::string(c.message).empty());
  // A failed open must leave every field empty, even those whose columns did bind.
  if (!source->active()) {
    for (const auto& field : source->fields()) EXPECT_EQ(field->text(), "");
  }
}

// An Integer field takes LongInteger, AutoNumber, Integer and Byte columns; a Float field takes
// Double, Currency and Single. A message names the kind the field expects and the kind the column
// gives: Double and Single both appear as Float, Integer as SmallInt, Text as WideString.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AccessBinding,
    ::testing::Values(
        BindingCase{"cariler", "KODU", ColumnType::AutoNumber, ""},
        BindingCase{"cariler", "KODU", ColumnType::Integer, ""},
        BindingCase{"cariler", "KODU", ColumnType::Byte, ""},
        BindingCase{"cariler", "KODU", ColumnType::Double,
                    "cariler: Type mismatch for field 'KODU', expecting: Integer actual: Float"},
        BindingCase{"cariler", "KODU", ColumnType::Single,
                    "cariler: Type mismatch for field 'KODU', expecting: Integer actual: Float"},
        BindingCase{"cariler", "KODU", ColumnType::Currency,
                    "cariler: Type mismatch for field 'KODU', expecting: Integer actual: Currency"},
        BindingCase{"cariler", "KODU", ColumnType::Boolean,
                    "cariler: Type mismatch for field 'KODU', expecting: Integer actual: Boolean"},
        BindingCase{
            "cariler", "KODU", ColumnType::Text,
            "cariler: Type mismatch for field 'KODU', expecting: Integer actual: WideString"},
        BindingCase{
            "cariler", "UNVANI", ColumnType::Memo,
            "cariler: Type mismatch for field 'UNVANI', expecting: WideString actual: Memo"},
        BindingCase{"cariler", "UNVANI", ColumnType::LongInteger,
                    "cariler: Type mismatch for field 'UNVANI', expecting: WideString actual: "
                    "Integer"},
        BindingCase{"cariler", "MAIL", std::nullopt, "cariler: Field 'MAIL' not found"},
        BindingCase{"cariler", "SATICIKODU", std::nullopt, "cariler: Field 'SATICIKODU' not found"},
        BindingCase{
            "stoklar", "KDV", ColumnType::LongInteger,
            "stoklar: Type mismatch for field 'KDV', expecting: WideString actual: Integer"},
        BindingCase{"stoklar", "MIKTARI", ColumnType::Double,
                    "stoklar: Type mismatch for field 'MIKTARI', expecting: Integer actual: Float"},
        BindingCase{"stoklar", "GRUPKODU2", std::nullopt, "stoklar: Field 'GRUPKODU2' not found"},
        BindingCase{"taksit", "kodu", ColumnType::LongInteger,
                    "taksit: Type mismatch for field 'kodu', expecting: Float actual: Integer"},
        BindingCase{"taksit", "kodu", ColumnType::Integer,
                    "taksit: Type mismatch for field 'kodu', expecting: Float actual: SmallInt"},
        BindingCase{"taksit", "kodu", ColumnType::Currency, ""},
        BindingCase{"taksit", "kodu", ColumnType::Single, ""},
        BindingCase{"taksit", "Vade", ColumnType::Text,
                    "taksit: Type mismatch for field 'Vade', expecting: DateTime actual: "
                    "WideString"},
        BindingCase{"taksit", "Vade", ColumnType::Double,
                    "taksit: Type mismatch for field 'Vade', expecting: DateTime actual: Float"},
        BindingCase{"taksit", "Kalan", ColumnType::DateTime,
                    "taksit: Type mismatch for field 'Kalan', expecting: Float actual: DateTime"},
        BindingCase{"taksit", "adı", std::nullopt, "taksit: Field 'adı' not found"},
        BindingCase{"Server", "serverport", ColumnType::LongInteger,
                    "Server: Type mismatch for field 'serverport', expecting: WideString actual: "
                    "Integer"},
        BindingCase{"Server", "password", ColumnType::Memo,
                    "Server: Type mismatch for field 'password', expecting: WideString actual: "
                    "Memo"},
        BindingCase{"Server", "Host_IP", std::nullopt, "Server: Field 'Host_IP' not found"}));

// Three faults at once: MAIL dropped, KODU made Double, SEMT dropped. KODU comes first in the
// field list, before SEMT and MAIL, so its mismatch is the one reported although two columns are
// missing.
TEST(AccessBinding, ReportsTheFirstFieldInStoredOrder) {
  mdb::TempDir dir;
  const mdb::Table table =
      withColumn(withColumn(withColumn(sourceTable("cariler"), "MAIL", std::nullopt), "KODU",
                            ColumnType::Double),
                 "SEMT", std::nullopt);
  writeSources(dir, "cariler", &table);
  auto cariler = makeSource("cariler", dir.path());
  EXPECT_EQ(openError(*cariler),
            "cariler: Type mismatch for field 'KODU', expecting: Integer actual: Float");
}

// Table and column names differ from the specs only in case, and binding still finds them, with
// the fields kept in spec order.
TEST(AccessBinding, MatchesColumnNamesWhateverTheirCase) {
  mdb::TempDir dir;
  mdb::Table server = sourceTable("Server");
  server.name = "SERVER";
  const char* names[] = {"DATABASENAME", "UserName", "Password", "HOST_IP", "ServerPort"};
  for (size_t i = 0; i < server.columns.size(); ++i) server.columns[i].name = names[i];
  mdb::Table taksit = sourceTable("taksit");
  taksit.columns[0].name = "KODU";
  writeSources(dir, "Server", &server);
  // datalar.mdb is rewritten with only taksit, whose first column is renamed KODU; only taksit is
  // opened from it.
  mdb::writeDatabase(dir.file("datalar.mdb"), {taksit});

  auto source = makeSource("Server", dir.path());
  source->open();
  EXPECT_EQ(text(*source, "Host_IP"), "127.0.0.1");
  EXPECT_EQ(source->fields()[3]->text(), "127.0.0.1");
  EXPECT_EQ(source->fields()[4]->text(), "3306");

  auto taksitSource = makeSource("taksit", dir.path());
  taksitSource->open();
  // The kodu value of the first row, read through the renamed column.
  EXPECT_EQ(taksitSource->fields()[0]->asFloat(), 7);
  EXPECT_EQ(taksitSource->fields()[1]->text(), "Gülşen Yılmaz");  // the column "adı"
}

// Each broken or missing file must give its own message and leave the dataset closed, with its
// field empty.
TEST(AccessSources, ReportEachFailureOfTheFile) {
  mdb::TempDir dir;
  std::ofstream(dir.file("notes.mdb")) << "This is a text file, not an Access database.\n";
  {
    // A real page 0 without the rest of the file.
    mdb::writeDatabase(dir.file("whole.mdb"), {sourceTable("Server")});
    std::ifstream whole(dir.file("whole.mdb"), std::ios::binary);
    // Only the first 4096 bytes, one page, are kept, so the file starts like a database but holds
    // no tables.
    std::string page(4096, '\0');
    whole.read(page.data(), std::streamsize(page.size()));
    std::ofstream(dir.file("cut.mdb"), std::ios::binary) << page;
  }
  // A file of zero bytes.
  std::ofstream(dir.file("empty.mdb")).close();
  {
    // Copies of a good file with one structure damaged, each of which would
    // lead the reader into memory that holds no such thing.
    std::ifstream whole(dir.file("whole.mdb"), std::ios::binary);
    // The whole good file as bytes; each damaged version starts from a copy of it.
    const std::string good{std::istreambuf_iterator<char>(whole), {}};
    const size_t pageSize = 4096;
    // The byte at the start of a page gives its type: 2 for a table definition, 1 for a data page
    // in the loops below.
    auto pageType = [&](size_t page) { return good[page * pageSize]; };
    auto write = [&](const char* name, const std::string& bytes) {
      std::ofstream(dir.file(name), std::ios::binary) << bytes;
    };
    // A table definition names its usage map by page and row (offset 55);
    // row 199 holds nothing, so the map would be read from a null pointer.
    std::string catalog = good, table = good;
    // catalog.mdb damages only page 2, while table.mdb, in the loop below, damages every later
    // table definition.
    catalog[2 * pageSize + 55] = char(199);  // page 2: the catalog's own table
    for (size_t page = 3; page < good.size() / pageSize; ++page)
      if (pageType(page) == 2) table[page * pageSize + 55] = char(199);
    write("catalog.mdb", catalog);
    write("table.mdb", table);
    // The first row of the table's data page ends the page; before its
    // variable-column count lies its offset table, here made to point past
    // the page.
    std::string row = good;
    for (size_t page = 3; page < good.size() / pageSize; ++page) {
      // The page number held in bytes 4 and 5 of the page, read as little-endian.
      const size_t owner = size_t(uint8_t(good[page * pageSize + 4])) |
                           size_t(uint8_t(good[page * pageSize + 5])) << 8;
      // Only data pages whose owner is not page 2, the catalog, and which do not carry "LVAL" at
      // offset 4 are damaged, so only pages of the fixture table change.
      if (pageType(page) == 1 && owner != 2 && good.compare(page * pageSize + 4, 4, "LVAL") != 0) {
        row[(page + 1) * pageSize - 5] = char(0xFF);
        row[(page + 1) * pageSize - 4] = char(0x0F);
      }
    }
    write("row.mdb", row);
  }
  // A directory named like a database, to reach the message for a directory.
  ASSERT_EQ(::mkdir(dir.file("folder.mdb").c_str(), 0755), 0);
  // A valid file that has no server table.
  mdb::writeDatabase(dir.file("other.mdb"), {sourceTable("stoklar")});

  const struct {
    const char* file;
    std::string message;
  } cases[] = {
      {"missing.mdb", "Could not find file '" + dir.file("missing.mdb") + "'."},
      {"nofolder/server.mdb", "Could not find file '" + dir.file("nofolder/server.mdb") + "'."},
      {"notes.mdb", "Unrecognized database format '" + dir.file("notes.mdb") + "'."},
      {"cut.mdb", "Unrecognized database format '" + dir.file("cut.mdb") + "'."},
      {"empty.mdb", "Unrecognized database format '" + dir.file("empty.mdb") + "'."},
      {"catalog.mdb", "Unrecognized database format '" + dir.file("catalog.mdb") + "'."},
      {"table.mdb", "Unrecognized database format '" + dir.file("table.mdb") + "'."},
      {"row.mdb", "Unrecognized database format '" + dir.file("row.mdb") + "'."},
      {"folder.mdb", "Cannot open the file '" + dir.file("folder.mdb") + "': Is a directory."},
      {"other.mdb",
       "The Microsoft Jet database engine cannot find the input table or query 'server'.  Make "
       "sure it exists and that its name is spelled correctly."},
  };
  // The Server dataset is built by hand so each case can point its connection string at another
  // file; nofolder/server.mdb names a folder that does not exist.
  for (const auto& c : cases) {
    AccessDataSet server("Server");
    server.setTableName("server");
    server.addField("Serverdatabasename", "databasename", FieldKind::WideString, 50);
    server.setConnectionString(jetConnectionString(dir.path(), c.file));
    EXPECT_EQ(openError(server), c.message) << c.file;
    EXPECT_FALSE(server.active());
    // Even after a failed open, the field can be read and gives empty text.
    EXPECT_EQ(server.fields()[0]->text(), "");
  }
}

// A failed open leaves the object usable: once the file exists, the same dataset opens.
TEST(AccessSources, OpenAgainAfterAFailure) {
  mdb::TempDir dir;
  auto cariler = makeSource("cariler", dir.path());
  EXPECT_EQ(openError(*cariler), "Could not find file '" + dir.file("datalar.mdb") + "'.");
  writeSources(dir);
  cariler->open();
  EXPECT_TRUE(cariler->active());
  EXPECT_EQ(cariler->recordCount(), 3);
}

// Two ways to fail before any file is read: no connection string at all, and an unsupported
// provider.
TEST(AccessSources, WithoutAConnectionStringFailToOpen) {
  mdb::TempDir dir;
  writeSources(dir);
  auto stoklar = makeSource("stoklar", dir.path());
  stoklar->setConnectionString("");
  EXPECT_EQ(openError(*stoklar), "Missing Connection or ConnectionString");
  EXPECT_FALSE(stoklar->active());
  // This provider is refused by name even though Data Source points at a real file.
  stoklar->setConnectionString("Provider=MSDASQL;Data Source=" + dir.file("datalar.mdb"));
  EXPECT_EQ(openError(*stoklar),
            "Provider 'MSDASQL' is not supported; the Access files need Microsoft.Jet.OLEDB.4.0");
  EXPECT_FALSE(stoklar->active());
}

TEST(AccessSources, OpenThroughADoubledSeparator) {
  mdb::TempDir dir;
  writeSources(dir);
  // A folder that ends in its separator, as the root does, gives "//server.mdb".
  const std::string folder = dir.path() + "/";
  auto server = makeSource("Server", folder);
  // dataSourceOf reads back the Data Source, and the doubled separator is kept as given; the file
  // still opens through it.
  EXPECT_EQ(dataSourceOf(server->connectionString()), dir.path() + "//server.mdb");
  server->open();
  EXPECT_EQ(text(*server, "databasename"), "korvel");
}

}  // namespace
}  // namespace korvel::testing
