/*
 * Builds what the form tests stand on. Column lists and tables shaped like the program's Access
 * sources are defined here, together with sample rows for them and writers that put server.mdb and
 * datalar.mdb into a temporary program folder. A recorder hooks ui::MessageBoxes so that boxes are
 * collected instead of shown. FormTest makes the folder and the recorder only after the test
 * database is ready. It builds the form lazily and tears everything down in reverse order.
 */
#include "tests/transfer/formfixture.h"

#include <QCoreApplication>

namespace korvel::test {

using mdb::Column;
using mdb::ColumnType;
using mdb::Value;
using Rows = std::vector<std::vector<Value>>;

ServerSettings settingsFor(const ServerAddress& server, const std::string& database) {
  // The fields follow ServerSettings' order: databasename, username, password, Host_IP,
  // serverport. The port becomes text, matching the Text column that holds it.
  return {database, server.user, server.password, server.host, std::to_string(server.port)};
}

std::vector<Column> serverColumns() {
  return {{"databasename", ColumnType::Text, 50},
          {"username", ColumnType::Text, 50},
          {"password", ColumnType::Text, 50},
          {"Host_IP", ColumnType::Text, 50},
          {"serverport", ColumnType::Text, 50}};
}

std::vector<Column> carikartlarColumns() {
  // The columns are 3 here, 11 from the loop and 6 appended after it, 20 in all. Rows are
  // positional, so this order is the order of every row's values.
  std::vector<Column> c = {{"KODU", ColumnType::LongInteger},
                           {"UNVANI", ColumnType::Text, 100},
                           {"ADRES", ColumnType::Text, 200}};
  for (const char* name : {"SEMT", "ILCE", "SEHIR", "VERGIDAIRESI", "VERGINO", "YETKILI",
                           "TELEFON1", "TELEFON2", "FAX", "WEBADRESI", "MAIL"})
    c.push_back({name, ColumnType::Text, 50});
  c.push_back({"BORCBAKIYE", ColumnType::LongInteger});
  c.push_back({"ALACAKBAKIYE", ColumnType::LongInteger});
  c.push_back({"SIRKOD", ColumnType::Text, 50});
  c.push_back({"ESKIKODU", ColumnType::Text, 50});
  c.push_back({"HESAPTURU", ColumnType::LongInteger});
  c.push_back({"SATICIKODU", ColumnType::Text, 50});
  return c;
}

std::vector<Column> stoklarColumns() {
  // Prices are Text columns, so the samples keep them as written, with a decimal comma such as
  // "95,50".
  return {{"STOKKODU", ColumnType::Text, 20},    {"BARKODU", ColumnType::Text, 20},
          {"STOKADI", ColumnType::Text, 100},    {"BIRIM", ColumnType::Text, 10},
          {"KDV", ColumnType::Text, 3},          {"ALISFIYATI", ColumnType::Text, 20},
          {"SATISFIYATI", ColumnType::Text, 20}, {"MIKTARI", ColumnType::LongInteger},
          {"GRUPKODU", ColumnType::LongInteger}, {"GRUPKODU2", ColumnType::LongInteger}};
}

std::vector<Column> taksitColumns() {
  // The second column is named "adı" with the Turkish dotless i, and kodu is a Double.
  return {{"kodu", ColumnType::Double},     {"adı", ColumnType::Text, 255},
          {"Vade", ColumnType::DateTime},   {"Tutar", ColumnType::Double},
          {"Tahsilat", ColumnType::Double}, {"Kalan", ColumnType::Double}};
}

namespace {

Value optionalText(const std::optional<std::string>& text) {
  // An absent value becomes std::monostate, the cell value used for NULL.
  if (!text) return std::monostate{};
  return *text;
}

}  // namespace

mdb::Table serverTable(const std::vector<ServerSettings>& rows) {
  // One row per settings entry, its five values in serverColumns order.
  mdb::Table t{"server", serverColumns(), {}};
  for (const ServerSettings& s : rows)
    t.rows.push_back({optionalText(s.databasename), optionalText(s.username),
                      optionalText(s.password), optionalText(s.Host_IP),
                      optionalText(s.serverport)});
  return t;
}

mdb::Table carikartlarTable(Rows rows) {
  // The rows are moved in unchanged; each must list 20 values in carikartlarColumns order.
  return {"carikartlar", carikartlarColumns(), std::move(rows)};
}

mdb::Table stoklarTable(Rows rows) { return {"stoklar", stoklarColumns(), std::move(rows)}; }

mdb::Table taksitTable(Rows rows) { return {"taksit", taksitColumns(), std::move(rows)}; }

Rows sampleCarikartlarRows() {
  // std::monostate marks the NULL cells in these sample rows.
  const Value null = std::monostate{};
  return {
      {int64_t(1),
       std::string("Yılmaz Gıda Ltd. Şti."),
       std::string("Atatürk Cad. No: 12"),
       std::string("Kızılay"),
       std::string("Çankaya"),
       std::string("Ankara"),
       std::string("Çankaya"),
       std::string("9870012345"),
       std::string("Ayşe Yılmaz"),
       std::string("0312 444 12 12"),
       null,
       std::string("0312 444 12 13"),
       std::string("www.yilmazgida.com.tr"),
       std::string("info@yilmazgida.com.tr"),
       int64_t(0),
       int64_t(0),
       std::string("1"),
       std::string("C001"),
       int64_t(1),
       std::string("5")},
      {int64_t(2),
       std::string("Öztürk İnşaat A.Ş."),
       std::string("İstiklal Mah. Gül Sok. 4/2"),
       null,
       std::string("Osmangazi"),
       std::string("Bursa"),
       std::string("Nilüfer"),
       std::string("6540098765"),
       std::string("Mehmet Öztürk"),
       std::string("0224 223 45 67"),
       std::string("0532 111 22 33"),
       null,
       null,
       null,
       int64_t(1500),
       int64_t(0),
       std::string("1"),
       std::string("C002"),
       int64_t(2),
       null},
      {int64_t(3),
       std::string("Şahin Tekstil"),
       std::string("Organize Sanayi 3. Cadde"),
       std::string("Merkez"),
       std::string("Merkezefendi"),
       std::string("Denizli"),
       std::string("Pamukkale"),
       std::string("1112223334"),
       std::string("Çağla Şahin"),
       std::string("0258 211 00 00"),
       null,
       null,
       null,
       null,
       int64_t(0),
       int64_t(250),
       std::string("1"),
       null,
       int64_t(1),
       null},
  };
}

Rows sampleStoklarRows() {
  return {
      {std::string("S001"), std::string("8690000000011"), std::string("Çay 1 kg"),
       std::string("ADET"), std::string("8"), std::string("95,50"), std::string("120,75"),
       int64_t(40), int64_t(1), int64_t(10)},
      {std::string("S002"), std::string("8690000000028"), std::string("Şeker 5 kg"),
       std::string("ADET"), std::string("8"), std::string("150"), std::string("189,90"), int64_t(0),
       int64_t(1), int64_t(11)},
      {std::string("S003"), std::string("8690000000035"), std::string("Zeytinyağı 1 lt"),
       std::string("ŞİŞE"), std::string("18"), std::string("210,25"), std::string("265"),
       int64_t(12), int64_t(2), int64_t(20)},
  };
}

Rows sampleTaksitRows() {
  return {
      {1.0, std::string("Gülşen Kaya"), std::string("2024-03-15"), 1200.0, 400.0, 800.0},
      {2.0, std::string("İbrahim Çelik"), std::string("2024-04-01"), 750.5, 0.0, 750.5},
  };
}

void ProgramFolder::writeServer(const std::vector<mdb::Table>& tables) const {
  // Each overload ends here, with every table written into <folder>/server.mdb.
  mdb::writeDatabase(file("server.mdb"), tables);
}

void ProgramFolder::writeServer(const std::vector<ServerSettings>& rows) const {
  // Wraps the rows in a single `server` table.
  writeServer(std::vector<mdb::Table>{serverTable(rows)});
}

void ProgramFolder::writeServer(const ServerSettings& row) const {
  // A single row becomes a one-row list.
  writeServer(std::vector<ServerSettings>{row});
}

void ProgramFolder::writeDatalar(const std::vector<mdb::Table>& tables) const {
  mdb::writeDatabase(file("datalar.mdb"), tables);
}

void ProgramFolder::writeStandardDatalar(bool withSamples) const {
  // Without samples, the three tables are written with their columns and no rows, through the
  // default empty row lists.
  if (withSamples)
    writeDatalar({carikartlarTable(sampleCarikartlarRows()), stoklarTable(sampleStoklarRows()),
                  taksitTable(sampleTaksitRows())});
  else
    writeDatalar({carikartlarTable(), stoklarTable(), taksitTable()});
}

BoxRecorder::BoxRecorder() {
  // The lambda captures this, so each box is appended to this object's list. The hook stays in
  // place until the destructor clears it, and copying is deleted so that no second object owns it.
  ui::MessageBoxes::setRecorder([this](ui::BoxKind kind, const std::string& text) {
    boxes_.push_back({kind, text});
  });
}

BoxRecorder::~BoxRecorder() { ui::MessageBoxes::clearRecorder(); }

std::vector<std::string> BoxRecorder::messages() const {
  std::vector<std::string> texts;
  // Keeps only message boxes, in the order they were shown.
  for (const Box& b : boxes_)
    if (b.kind == ui::BoxKind::Message) texts.push_back(b.text);
  return texts;
}

std::vector<std::string> BoxRecorder::errors() const {
  std::vector<std::string> texts;
  // Keeps only error boxes, in the order they were shown.
  for (const Box& b : boxes_)
    if (b.kind == ui::BoxKind::Error) texts.push_back(b.text);
  return texts;
}

void FormTest::SetUp() {
  // The Qt application must exist before any widget is made.
  application();
  TestDatabase::SetUp();
  // When the database setup skips or fails fatally, the folder and recorder are not made and the
  // test body does not run.
  if (IsSkipped() || HasFatalFailure()) return;
  folder_ = std::make_unique<ProgramFolder>();
  boxes_ = std::make_unique<BoxRecorder>();
}

void FormTest::TearDown() {
  // The form goes first, while the recorder still catches any box and the folder still exists. The
  // recorder is removed next, which clears the hook, and then the folder.
  form_.reset();
  boxes_.reset();
  folder_.reset();
  TestDatabase::TearDown();
}

void FormTest::writeStandardFiles(bool withSamples) {
  // The settings row points at this test's database.
  folder().writeServer(settings());
  folder().writeStandardDatalar(withSamples);
}

TForm1& FormTest::form() {
  // The form is made on first use for <folder>/KorvelConvert; that file itself is not created.
  if (!form_) form_ = std::make_unique<TForm1>(folder().programPath());
  return *form_;
}

TForm1& FormTest::showForm() {
  TForm1& f = form();
  f.show();
  // Handles the events pending from show() before the test looks at the form.
  QCoreApplication::processEvents();
  return f;
}

}  // namespace korvel::test
