// The start-up connection against real Access files and the test server: a
// good start, and every failing step with its error box and what stays open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mysql.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QPushButton>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "access/mdbtable.h"
#include "dataset/format.h"
#include "definitions.h"
#include "mysql/handles.h"
#include "tests/support/lockhammer.h"
#include "tests/transfer/formfixture.h"

namespace {

using korvel::test::FormTest;
using korvel::test::ServerSettings;
using ::testing::ElementsAre;

// What Connector/C itself says to a TCP connect with these settings, as the
// error box shows it.
std::string connectError(const std::string& host, int port, const std::string& user,
                         const std::string& password, const std::string& database) {
  // The handle wraps a fresh client object, and the error code and text are read from it after the
  // failed connect, so it has to stay alive until the return.
  const korvel::ConnectionHandle m(mysql_init(nullptr));
  const unsigned int protocol = MYSQL_PROTOCOL_TCP;
  // Forcing TCP keeps Connector/C from taking the local socket when the host is "localhost", so
  // the text is what a TCP connect with these settings reports.
  mysql_optionsv(m.get(), MYSQL_OPT_PROTOCOL, &protocol);
  // A successful connect leaves nothing to report, and the empty string comes back.
  if (mysql_real_connect(m.get(), host.c_str(), user.c_str(), password.c_str(), database.c_str(),
                         port, nullptr, 0))
    return "";
  // The box text is built from two parts: the numeric code in brackets, then CR LF, then the
  // client's own message. For code 1045 it starts "mySQL Error Code: (1045)\r\n".
  return "mySQL Error Code: (" + std::to_string(mysql_errno(m.get())) + ")\r\n" +
         mysql_error(m.get());
}

// A port on 127.0.0.1 where nothing listens.
int closedPort() {
  // A stream socket is opened only to borrow a free port number from the system.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  // `a{}` zeroes the struct, so `sin_port` is 0 and the bind asks the system to pick any free port
  // on the loopback address.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  // The chosen port is known only after the bind, so it is read back into `a`.
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  // The socket never listens and is closed here, so a connect to that port finds nothing there.
  close(s);
  return ntohs(a.sin_port);
}

// The using-declarations make inherited helpers public, so the lambdas in the failure table, which
// get a `Startup&`, can call them.
class Startup : public FormTest {
 public:
  // For the case table's functions.
  using FormTest::folder;
  using FormTest::settings;
  using TestDatabase::databaseName;
  using TestDatabase::server;

 protected:
  // Which of Server, cariler, stoklar, taksit are open.
  std::vector<bool> openSources() {
    // The order Server, cariler, stoklar, taksit is the order of the `open` vectors in the failure
    // table, which are compared element by element.
    TForm1& f = form();
    return {f.Server->active(), f.cariler->active(), f.stoklar->active(), f.taksit->active()};
  }
  // Which of them have a connection string.
  std::vector<bool> withConnectionString() {
    // An empty connection string counts as none given, so false here marks a source that start-up
    // never reached.
    TForm1& f = form();
    return {!f.Server->connectionString().empty(), !f.cariler->connectionString().empty(),
            !f.stoklar->connectionString().empty(), !f.taksit->connectionString().empty()};
  }
};

// The DATA checks read back the first settings row's server values, and the current-row checks use
// the sample rows in datalar.mdb.
TEST_F(Startup, GoodStartOpensEverySourceAndConnects) {
  // Two settings rows: only the first counts.
  ServerSettings second{"yok", "yok", "yok", "10.255.255.1", "1"};
  // The second row differs from the first in every field, so any value taken from it would fail
  // the DATA checks below.
  folder().writeServer(std::vector<ServerSettings>{settings(), second});
  folder().writeStandardDatalar(true);
  TForm1& f = showForm();
  // The streamed text is only evaluated when the check fails, that is when the list is not empty,
  // so `front()` is safe to reach there.
  EXPECT_TRUE(boxes().boxes().empty()) << boxes().boxes().front().text;
  EXPECT_THAT(openSources(), ElementsAre(true, true, true, true));
  EXPECT_TRUE(f.DATA->connected());
  EXPECT_EQ(f.DATA->databaseName(), databaseName());
  EXPECT_EQ(f.DATA->userName(), server().user);
  EXPECT_EQ(f.DATA->host(), server().host);
  EXPECT_EQ(f.DATA->port(), server().port);
  // The port also goes into the first connection parameter as "Port=" followed by its number.
  EXPECT_EQ(f.DATA->params()[0], "Port=" + std::to_string(server().port));
  EXPECT_EQ(f.focusWidget(), static_cast<QWidget*>(f.dxButton1));
  // The first rows are current.
  EXPECT_EQ(f.Server->recNo(), 1);
  EXPECT_EQ(f.cariler->recNo(), 1);
  EXPECT_EQ(f.carilerUNVANI->text(), "Yılmaz Gıda Ltd. Şti.");
  // The standard stock table written above holds three rows.
  EXPECT_EQ(f.stoklar->recordCount(), 3);
  EXPECT_EQ(f.taksitad->text(), "Gülşen Kaya");
  // Each source has the string for datalar.mdb in the program folder.
  const std::string expected = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder().path() +
                               "/datalar.mdb;Persist Security Info=False";
  // cariler and taksit both read datalar.mdb, while Server reads server.mdb in the same folder.
  EXPECT_EQ(f.cariler->connectionString(), expected);
  EXPECT_EQ(f.taksit->connectionString(), expected);
  EXPECT_EQ(f.Server->connectionString(),
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder().path() +
                "/server.mdb;Persist Security Info=False");
  // The connection works in the settings row's database.
  f.MYCARI->close();
  // MYCARI is closed first and only reopened once a firma table exists in the connected database.
  // The open succeeding shows that it reaches the database named in the settings row.
  sql().exec("CREATE TABLE firma (SIRKOD VARCHAR(3))");
  f.MYCARI->open();
  EXPECT_TRUE(f.MYCARI->active());
}

TEST_F(Startup, SettingsThatStillConnect) {
  // Port texts that the integer conversion reads as the port, an empty host
  // (localhost), and an empty database name (no default database).
  const std::string port = std::to_string(server().port);
  // Sixteen bytes hold "$", up to eight hex digits and the terminator.
  char hex[16];
  // The port is written in hex after a "$". For example, port 3306 becomes "$CEA".
  std::snprintf(hex, sizeof hex, "$%X", server().port);
  // The "0" case requires that a leading zero is still read as decimal, for example "03306" gives
  // 3306. The "   " case requires that leading blanks are accepted.
  struct Case {
    std::string host, port, database;
  } cases[] = {{server().host, "+" + port, databaseName()},
               {server().host, "   " + port, databaseName()},
               {server().host, "0" + port, databaseName()},
               {server().host, hex, databaseName()},
               {"", port, databaseName()},
               {server().host, port, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE("host '" + c.host + "' port '" + c.port + "' database '" + c.database + "'");
    // The form is destroyed and the boxes are cleared before each case, so every start-up begins
    // without the last case's window or messages.
    destroyForm();
    boxes().clear();
    folder().writeServer(
        ServerSettings{c.database, server().user, server().password, c.host, c.port});
    folder().writeStandardDatalar();
    TForm1& f = showForm();
    // An empty list means the whole start-up raised no box for this spelling of the settings.
    EXPECT_TRUE(boxes().boxes().empty());
    EXPECT_TRUE(f.DATA->connected());
    EXPECT_EQ(f.DATA->port(), server().port);
    // The host is kept as written, so the empty-host case leaves DATA's host empty rather than
    // filled in.
    EXPECT_EQ(f.DATA->host(), c.host);
  }
}

// A failing step: how the files are written, the error box's text, and what
// is left open afterwards.
struct Failure {
  // The name shows in the scoped trace and is also compared directly for the empty-server-table
  // case.
  const char* name;
  std::function<void(Startup&)> write;
  // The message is left null when the text depends on a value known only after start-up, as with
  // the closed port.
  std::function<std::string(Startup&)> message;
  // Both vectors follow the order Server, cariler, stoklar, taksit. In `open`, a true value
  // followed by false ones shows how far start-up got before the failing step.
  std::vector<bool> open, withString;
  // What DATA holds afterwards: nothing of the row, the row without its port, or all of it.
  enum { FormOnly, RowButPort, WholeRow } data;
};

// The columns are taken by value and the copy is returned, so the shared column lists are
// untouched. A name that is not present leaves the list as it was.
std::vector<korvel::mdb::Column> without(std::vector<korvel::mdb::Column> columns,
                                         const std::string& name) {
  std::erase_if(columns, [&](const korvel::mdb::Column& c) { return c.name == name; });
  return columns;
}

// A matching entry is rebuilt from only the name, the new type and 0, so any other setting of the
// old column is dropped.
std::vector<korvel::mdb::Column> retyped(std::vector<korvel::mdb::Column> columns,
                                         const std::string& name, korvel::mdb::ColumnType type) {
  // Every column with that name is replaced, not just the first.
  for (auto& c : columns)
    if (c.name == name) c = {name, type, 0};
  return columns;
}

// The file's bytes with `change` applied.
void rewrite(const std::string& path, const std::function<void(std::string&)>& change) {
  // The whole file is read as raw bytes, with no newline translation.
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  change(bytes);
  // The file is reopened with truncation, and the temporary stream writes the changed bytes and
  // closes at the end of the statement, so a shortened buffer also shortens the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

// The page of the catalog's rows: a data page owned by MSysObjects (page 2).
size_t catalogDataPage(const std::string& bytes) {
  // Pages are 4096 bytes. The scan starts at page 3 and only takes pages that lie fully inside the
  // file. A match needs type byte 1 at the page start and the little-endian owner page number 2 at
  // offset 4. When nothing matches, 0 is returned.
  for (size_t page = 3; (page + 1) * 4096 <= bytes.size(); ++page)
    if (bytes[page * 4096] == 1 &&
        bytes.compare(page * 4096 + 4, 4, std::string("\2\0\0\0", 4)) == 0)
      return page;
  return 0;
}

// 2,000 account cards: the sample rows again and again with their own codes.
std::vector<std::vector<korvel::mdb::Value>> manyAccountCards() {
  // The sample rows are cycled. With three samples, for instance, index 3 reuses sample 0 and gets
  // code 4.
  const auto samples = korvel::test::sampleCarikartlarRows();
  std::vector<std::vector<korvel::mdb::Value>> rows;
  for (int i = 0; i < 2000; ++i) {
    rows.push_back(samples[i % samples.size()]);
    // Column 0 is overwritten with i + 1, so the 2,000 rows carry the unique codes 1 to 2000.
    rows.back()[0] = int64_t(i + 1);
  }
  return rows;
}

// Each entry lists its setup, its expected box text, which sources end up open, which have a
// connection string, and how much of the settings row DATA holds.
const Failure kFailures[] = {
    {"ServerCatalogByteSetTo0x80",
     [](Startup& t) {
       // Valid files are written first, and only then is the catalog page damaged, so the failure
       // comes from this one byte.
       t.folder().writeServer(t.settings());
       t.folder().writeStandardDatalar();
       // The high byte of the row count of the catalog's page.
       rewrite(t.folder().file("server.mdb"),
               [](std::string& bytes) { bytes[catalogDataPage(bytes) * 4096 + 13] = char(0x80); });
     },
     [](Startup& t) {
       // Nothing opens, because the failure is in server.mdb, which the first source reads.
       return "Unrecognized database format '" + t.folder().file("server.mdb") + "'.";
     },
     {false, false, false, false},
     {true, false, false, false},
     Failure::FormOnly},
    {"DataFileCutInHalf",
     [](Startup& t) {
       t.folder().writeServer(t.settings());
       // Two thousand account cards make the file large enough that cutting it in half removes
       // table data rather than only free space.
       t.folder().writeDatalar({korvel::test::carikartlarTable(manyAccountCards()),
                                korvel::test::stoklarTable(), korvel::test::taksitTable()});
       // Cutting the file in half happens after server.mdb is already complete, so Server opens
       // and cariler fails with the format error.
       rewrite(t.folder().file("datalar.mdb"),
               [](std::string& bytes) { bytes.resize(bytes.size() / 2); });
     },
     [](Startup& t) {
       return "Unrecognized database format '" + t.folder().file("datalar.mdb") + "'.";
     },
     {true, false, false, false},
     {true, true, false, false},
     Failure::FormOnly},
    {"AccountFaxEntryBitFlipped",
     [](Startup& t) {
       t.folder().writeServer(t.settings());
       std::vector<std::vector<korvel::mdb::Value>> cards = manyAccountCards();
       // Only the first 300 cards are kept, so the file stays small while FAX still has its entry
       // in the table definition.
       cards.resize(300);
       t.folder().writeDatalar({korvel::test::carikartlarTable(cards), korvel::test::stoklarTable(),
                                korvel::test::taksitTable()});
       // Bit 0x80 of FAX's variable-column slot: 10 becomes 138, of 16 slots.
       rewrite(t.folder().file("datalar.mdb"), [](std::string& bytes) {
         // `definitionWith` finds the table definition holding FAX, and `columnEntry` gives the
         // byte offset of that column's entry within the file.
         const auto all = korvel::mdb::definitions(bytes);
         const size_t fax =
             korvel::mdb::columnEntry(korvel::mdb::definitionWith(all, "FAX"), "FAX").offset;
         // The XOR flips only bit 7, so applying it a second time would restore the byte.
         bytes[fax + korvel::mdb::entry::kVarIndex] ^= char(0x80);
       });
     },
     [](Startup& t) {
       return "Unrecognized database format '" + t.folder().file("datalar.mdb") + "'.";
     },
     {true, false, false, false},
     {true, true, false, false},
     Failure::FormOnly},
    {"NoAccessReader",
     [](Startup& t) {
       t.folder().writeServer(t.settings());
       t.folder().writeStandardDatalar();
       // The folder holds no file of that name, so starting the reader fails before server.mdb can
       // be read.
       korvel::access::useReaderProgram(t.folder().file("korvel-mdbread"));
     },
     [](Startup& t) {
       return "Cannot start the Access reader '" + t.folder().file("korvel-mdbread") +
              "': No such file or directory.";
     },
     {false, false, false, false},
     {true, false, false, false},
     Failure::FormOnly},
    {"NoServerFile",
     [](Startup& t) { t.folder().writeStandardDatalar(); },
     [](Startup& t) { return "Could not find file '" + t.folder().file("server.mdb") + "'."; },
     {false, false, false, false},
     {true, false, false, false},
     Failure::FormOnly},
    {"ServerColumnMissing",
     [](Startup& t) {
       // The row has four values, one for each remaining column, because Host_IP was removed from
       // the column list.
       auto table = korvel::test::serverTable({});
       table.columns = without(korvel::test::serverColumns(), "Host_IP");
       table.rows = {{std::string("a"), std::string("b"), std::string("c"), std::string("3306")}};
       t.folder().writeServer(std::vector<korvel::mdb::Table>{table});
       t.folder().writeStandardDatalar();
     },
     [](Startup&) { return std::string("Server: Field 'Host_IP' not found."); },
     {false, false, false, false},
     {true, false, false, false},
     Failure::FormOnly},
    {"ServerPortAsNumber",
     [](Startup& t) {
       auto table = korvel::test::serverTable({});
       // serverport is stored as a long integer while the form expects text, and the error box
       // names both types.
       table.columns = retyped(korvel::test::serverColumns(), "serverport",
                               korvel::mdb::ColumnType::LongInteger);
       // The row has five values, the last being the port as a number to match the retyped column.
       table.rows = {
           {std::string("a"), std::string("b"), std::string("c"), std::string("d"), int64_t(3306)}};
       t.folder().writeServer(std::vector<korvel::mdb::Table>{table});
       t.folder().writeStandardDatalar();
     },
     [](Startup&) {
       return std::string(
           "Server: Type mismatch for field 'serverport', expecting: WideString actual: Integer.");
     },
     {false, false, false, false},
     {true, false, false, false},
     Failure::FormOnly},
    {"NoDataFile",
     [](Startup& t) { t.folder().writeServer(t.settings()); },
     [](Startup& t) { return "Could not find file '" + t.folder().file("datalar.mdb") + "'."; },
     {true, false, false, false},
     {true, true, false, false},
     Failure::FormOnly},
    {"AccountColumnMissing",
     [](Startup& t) {
       // The carikartlar table has no rows and lacks MAIL, so the failure comes from the column
       // check, not from the data.
       t.folder().writeServer(t.settings());
       t.folder().writeDatalar(
           {{"carikartlar", without(korvel::test::carikartlarColumns(), "MAIL"), {}},
            korvel::test::stoklarTable(),
            korvel::test::taksitTable()});
     },
     [](Startup&) { return std::string("cariler: Field 'MAIL' not found."); },
     {true, false, false, false},
     {true, true, false, false},
     Failure::FormOnly},
    {"AccountCodeAsDouble",
     [](Startup& t) {
       t.folder().writeServer(t.settings());
       // KODU becomes a double, and the error box reports that Integer was expected and Float was
       // found.
       t.folder().writeDatalar(
           {{"carikartlar",
             retyped(korvel::test::carikartlarColumns(), "KODU", korvel::mdb::ColumnType::Double),
             {}},
            korvel::test::stoklarTable(),
            korvel::test::taksitTable()});
     },
     [](Startup&) {
       return std::string(
           "cariler: Type mismatch for field 'KODU', expecting: Integer actual: Float.");
     },
     {true, false, false, false},
     {true, true, false, false},
     Failure::FormOnly},
    {"StockTableMissing",
     [](Startup& t) {
       t.folder().writeServer(t.settings());
       // With no stoklar table, cariler is already open when stoklar fails, and its text is the
       // database engine's own message.
       t.folder().writeDatalar({korvel::test::carikartlarTable(), korvel::test::taksitTable()});
     },
     [](Startup&) {
       return std::string(
           "The Microsoft Jet database engine cannot find the input table or query 'stoklar'.  "
           "Make sure it exists and that its name is spelled correctly.");
     },
     {true, true, false, false},
     {true, true, true, false},
     Failure::FormOnly},
    {"StockColumnMissing",
     [](Startup& t) {
       t.folder().writeServer(t.settings());
       // Only GRUPKODU2 is removed, so cariler opens and stoklar reports the missing field.
       t.folder().writeDatalar(
           {korvel::test::carikartlarTable(),
            {"stoklar", without(korvel::test::stoklarColumns(), "GRUPKODU2"), {}},
            korvel::test::taksitTable()});
     },
     [](Startup&) { return std::string("stoklar: Field 'GRUPKODU2' not found."); },
     {true, true, false, false},
     {true, true, true, false},
     Failure::FormOnly},
    {"InstalmentCodeAsInteger",
     [](Startup& t) {
       t.folder().writeServer(t.settings());
       // taksit's kodu is written as a long integer where the form expects Float, so the three
       // earlier sources are open.
       t.folder().writeDatalar(
           {korvel::test::carikartlarTable(),
            korvel::test::stoklarTable(),
            {"taksit",
             retyped(korvel::test::taksitColumns(), "kodu", korvel::mdb::ColumnType::LongInteger),
             {}}});
     },
     [](Startup&) {
       return std::string(
           "taksit: Type mismatch for field 'kodu', expecting: Float actual: Integer.");
     },
     {true, true, true, false},
     {true, true, true, true},
     Failure::FormOnly},
    {"EmptyServerTable",
     [](Startup& t) {
       // An empty table leaves no row, so the port text is empty. All four sources are open
       // because the failure comes after them.
       t.folder().writeServer(std::vector<ServerSettings>{});
       t.folder().writeStandardDatalar();
     },
     [](Startup&) { return std::string("'' is not a valid integer value."); },
     {true, true, true, true},
     {true, true, true, true},
     Failure::RowButPort},
    {"NullPort",
     [](Startup& t) {
       ServerSettings s = t.settings();
       // A null port gives the same empty-text error as a missing row.
       s.serverport.reset();
       t.folder().writeServer(s);
       t.folder().writeStandardDatalar();
     },
     [](Startup&) { return std::string("'' is not a valid integer value."); },
     {true, true, true, true},
     {true, true, true, true},
     Failure::RowButPort},
    {"PortWithTrailingBlank",
     [](Startup& t) {
       ServerSettings s = t.settings();
       *s.serverport += " ";
       t.folder().writeServer(s);
       t.folder().writeStandardDatalar();
     },
     [](Startup& t) {
       return "'" + std::to_string(t.server().port) + " ' is not a valid integer value.";
     },
     {true, true, true, true},
     {true, true, true, true},
     Failure::RowButPort},
    {"RefusedLogin",
     [](Startup& t) {
       ServerSettings s = t.settings();
       // Only the password differs from the good settings, so DATA holds the whole row and only
       // the login fails.
       s.password = "yanlis-sifre";
       t.folder().writeServer(s);
       t.folder().writeStandardDatalar();
     },
     [](Startup& t) {
       // Ends in ")": no full stop.
       return connectError(t.server().host, t.server().port, t.server().user, "yanlis-sifre",
                           t.databaseName());
     },
     {true, true, true, true},
     {true, true, true, true},
     Failure::WholeRow},
    {"UnreachablePort",
     [](Startup& t) {
       ServerSettings s = t.settings();
       // The closed port is not stored here, so the loop reads it back from DATA to build the
       // expected text.
       s.serverport = std::to_string(closedPort());
       t.folder().writeServer(s);
       t.folder().writeStandardDatalar();
     },
     nullptr,
     {true, true, true, true},
     {true, true, true, true},
     Failure::WholeRow},
};

TEST_F(Startup, EachFailingStepShowsItsErrorBeforeTheWindowAndLeavesItsState) {
  for (const Failure& c : kFailures) {
    SCOPED_TRACE(c.name);
    // Both files are removed before each case, so a case that writes only one file never finds the
    // other left over from an earlier case.
    destroyForm();
    boxes().clear();
    for (const char* file : {"server.mdb", "datalar.mdb"}) std::remove(folder().file(file).c_str());
    // The reader goes back beside the program after each case.
    struct ReaderBack {
      // The destructor also runs when an ASSERT leaves the test early, so a missing reader never
      // carries over into later cases or tests.
      ~ReaderBack() { korvel::access::useReaderProgram(""); }
    } readerBack;
    c.write(*this);

    // Whether the window was on the screen when the box came.
    TForm1& f = form();
    std::vector<bool> windowUp;
    std::optional<std::string> recorded;
    korvel::ui::MessageBoxes::setRecorder([&](korvel::ui::BoxKind kind, const std::string& text) {
      // The window handle can still be null before the window first shows, and it is checked
      // before asking whether it is visible.
      windowUp.push_back(f.windowHandle() && f.windowHandle()->isVisible());
      EXPECT_EQ(kind, korvel::ui::BoxKind::Error);
      // Only the last text is kept. The visibility list has one entry per box, and a single entry
      // is expected below.
      recorded = text;
    });
    showForm();
    ASSERT_TRUE(recorded.has_value()) << "no error box";
    if (c.message) {
      EXPECT_EQ(*recorded, c.message(*this));
    } else {
      // The unreachable port: Connector/C's own refusal, ending in ")" (no full stop).
      const int port = f.DATA->port();
      EXPECT_EQ(*recorded, connectError(server().host, port, server().user, server().password,
                                        databaseName()));
      EXPECT_EQ(recorded->back(), ')');
    }
    // Exactly one box came, and the window was not yet up when it did.
    EXPECT_THAT(windowUp, ElementsAre(false));
    EXPECT_TRUE(f.isVisible());  // shown after the box
    EXPECT_EQ(openSources(), c.open);
    EXPECT_EQ(withConnectionString(), c.withString);
    EXPECT_FALSE(f.DATA->connected());
    switch (c.data) {
      case Failure::FormOnly:
        EXPECT_EQ(f.DATA->databaseName(), "");
        EXPECT_EQ(f.DATA->userName(), "");
        EXPECT_FALSE(f.DATA->hasPassword());
        EXPECT_EQ(f.DATA->host(), "");
        // 3306 is what DATA holds when no port from the row was applied.
        EXPECT_EQ(f.DATA->port(), 3306);
        break;
      case Failure::RowButPort:
        // Only the empty table has no row at all, so its database and host stay empty. The null
        // and blank-port cases carry every other value of the row.
        if (std::string(c.name) == "EmptyServerTable") {
          EXPECT_EQ(f.DATA->databaseName(), "");
          EXPECT_EQ(f.DATA->host(), "");
        } else {
          EXPECT_EQ(f.DATA->databaseName(), databaseName());
          EXPECT_EQ(f.DATA->userName(), server().user);
          EXPECT_TRUE(f.DATA->hasPassword());
          EXPECT_EQ(f.DATA->host(), server().host);
        }
        EXPECT_EQ(f.DATA->port(), 3306);
        break;
      case Failure::WholeRow:
        EXPECT_EQ(f.DATA->databaseName(), databaseName());
        EXPECT_EQ(f.DATA->userName(), server().user);
        EXPECT_TRUE(f.DATA->hasPassword());
        EXPECT_EQ(f.DATA->host(), server().host);
        // This check relies on the row's port differing from 3306, which shows that the port text
        // was applied.
        EXPECT_NE(f.DATA->port(), 3306);
        break;
    }
    // The window is usable afterwards: the focus is on the first button.
    EXPECT_EQ(f.focusWidget(), static_cast<QWidget*>(f.dxButton1));
  }
}

TEST_F(Startup, StartsCleanlyWhileOtherThreadsTakeLibraryLocks) {
  folder().writeServer(settings());
  folder().writeStandardDatalar(true);
  // The hammer is created once, before the loop, so all 12 start-ups run while it exists.
  korvel::test::LockHammer hammer;
  for (int run = 0; run < 12; ++run) {
    SCOPED_TRACE("start-up " + std::to_string(run + 1));
    destroyForm();
    boxes().clear();
    const auto start = std::chrono::steady_clock::now();
    TForm1& f = showForm();
    // A reader stuck on an inherited lock would hold the start-up until the
    // stream's silence limit ran out, then report the format error.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // As above, the text of the first box is only streamed when the list is not empty.
    EXPECT_TRUE(boxes().boxes().empty()) << boxes().boxes().front().text;
    EXPECT_THAT(openSources(), ElementsAre(true, true, true, true));
    EXPECT_TRUE(f.DATA->connected());
  }
}

TEST_F(Startup, LaterOpensMeetWhatTheFailureLeft) {
  // No datalar.mdb: re-running cariler meets the same error, stoklar and
  // taksit have no connection string.
  folder().writeServer(settings());
  TForm1& f = showForm();
  // Start-up stops at cariler's missing file with exactly one error.
  ASSERT_EQ(boxes().errors().size(), 1u);
  try {
    // Closing first makes the following open run again rather than find cariler already active.
    f.cariler->close();
    f.cariler->open();
    // Reaching this line means no exception was thrown, which is reported as a failure.
    ADD_FAILURE() << "cariler opened";
  } catch (const korvel::DataError& e) {
    EXPECT_EQ(std::string(e.what()), "Could not find file '" + folder().file("datalar.mdb") + "'.");
  }
  // Start-up never got as far as stoklar and taksit, so opening them fails for lack of a
  // connection string.
  for (korvel::AccessDataSet* d : {f.stoklar, f.taksit}) {
    try {
      d->open();
      ADD_FAILURE() << d->name() << " opened";
    } catch (const korvel::DataError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr("Missing Connection or ConnectionString"));
    }
  }
  // The files come later: the same open now works.
  folder().writeStandardDatalar();
  f.cariler->open();
  EXPECT_TRUE(f.cariler->active());
}

}  // namespace

namespace {

// The statements of an SQL file: comments dropped, split at ";" ending a line.
std::vector<std::string> statements(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> result;
  std::string current, line;
  while (std::getline(in, line)) {
    // Only lines that begin with "--" are dropped. A comment after code on the same line stays in
    // the statement.
    if (line.rfind("--", 0) == 0) continue;
    current += line + "\n";
    // A statement ends only where a line's last character is ";". A line ending in "; " continues
    // the statement, and text after the final ";" is never returned.
    if (!line.empty() && line.back() == ';') {
      result.push_back(current);
      current.clear();
    }
  }
  return result;
}

TEST_F(Startup, DemoSchemaFitsEveryDatasetInUse) {
  const auto schema = statements(KORVEL_SCHEMA);
  ASSERT_GE(schema.size(), 6u);
  // The whole list is run a second time on the schema it has just created, which checks that every
  // statement can be repeated.
  for (int run = 0; run < 2; ++run)  // running it again changes nothing
    for (const std::string& s : schema) sql().exec(s);
  writeStandardFiles();
  TForm1& f = showForm();
  ASSERT_TRUE(boxes().boxes().empty());
  // BARKOD's parameters have to be set before it is opened in the loop below.
  f.BARKOD->setParamText("XSIRKOD", "1");
  f.BARKOD->setParamText("XBARKOD", "8690000000011");
  for (korvel::MySqlQuery* q :
       {f.MYCARI, f.MYSTOK, f.BARKOD, f.STOKKOD, f.MYSTOKACILISFIS, f.MYSTOKACILISDETAY, f.KREDI}) {
    EXPECT_NO_THROW(q->open()) << q->name();
    EXPECT_TRUE(q->active()) << q->name();
  }
  for (const char* column :
       {"SIRKOD",       "MUHKODU",       "KEFILUNVANI", "FIRKOD",   "FIRMAADI", "YETKILI",
        "ADRES1",       "WEB",           "TELEFON1",    "TELEFON2", "FAX",      "VDAIRE",
        "VNO",          "FGRUP",         "HESAPTURU",   "ILCE",     "SEHIR",    "SATISSORUMLUSU",
        "MERKEZHESAP",  "ACILISTARIHI",  "DOVIZCINSI",  "OZELKOD",  "HESAPTUR", "SATICIKODU",
        "FIRMAALTGRUP", "FIRMAALTGRUP1", "YERLESIM"}) {
    // Every listed column must exist in MYCARI with a known kind and must not be required, so a
    // firm row can be posted with those columns left empty.
    korvel::Field* field = f.MYCARI->findField(column);
    ASSERT_NE(field, nullptr) << column;
    EXPECT_NE(field->kind(), korvel::FieldKind::Unknown) << column;
    EXPECT_FALSE(field->required()) << column;
  }
  // A new stock card takes its SIRA from the table; the look-up by company
  // code and barcode goes through the index.
  f.MYSTOK->append();
  f.MYSTOKSIRKOD->setText("1");
  f.MYSTOKKODU->setText("S001");
  f.MYSTOKBARKODU->setText("8690000000011");
  f.MYSTOK->post();
  EXPECT_EQ(sql().scalar("SELECT SIRA FROM stok WHERE KODU='S001'"), "1");
  f.BARKOD->close();
  // Reopening BARKOD with the parameters set above finds the card that was just posted.
  f.BARKOD->open();
  EXPECT_EQ(f.BARKOD->recordCount(), 1);
  // The statistics view has one row per column of an index, so "2" means the index covers two
  // columns.
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM information_schema.statistics WHERE "
                         "table_schema=DATABASE() AND table_name='stok' AND "
                         "index_name='stok_sirkod_barkodu'"),
            "2");
}

}  // namespace

namespace {

std::string fileText(const std::string& path) {
  // The file is read whole and in binary, so its bytes reach the JSON reader unchanged.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The demo's sample files and schema: every transfer runs through them.
TEST_F(Startup, DemoDataTransfersCleanly) {
  for (const std::string& s : statements(KORVEL_SCHEMA)) sql().exec(s);
  folder().writeServer(settings());
  folder().writeDatalar(korvel::mdb::tablesFromJson(fileText(KORVEL_DEMO_DATA)));
  // The format settings are global, so the current ones are saved and swapped for the Turkish ones
  // for the transfers. They are put back right after the clicks, before the expectations.
  const korvel::FormatSettings saved = korvel::FormatSettings::current();
  korvel::FormatSettings::current() = korvel::FormatSettings::turkish();
  TForm1& f = showForm();
  ASSERT_TRUE(boxes().boxes().empty()) << boxes().boxes()[0].text;
  // Buttons 1, 2, 4 and 5 are clicked in that order, each running one transfer, and every transfer
  // has to end without an error box.
  f.dxButton1->click();
  f.dxButton2->click();
  f.dxButton4->click();
  f.dxButton5->click();
  korvel::FormatSettings::current() = saved;
  EXPECT_TRUE(boxes().errors().empty()) << boxes().errors()[0];
  // Three information boxes are expected across the four transfers.
  EXPECT_EQ(boxes().messages().size(), 3u);
  // Each transferred table holds as many rows as its source dataset.
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM firma"), std::to_string(f.cariler->recordCount()));
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM stok"), std::to_string(f.stoklar->recordCount()));
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM kredistkdet"),
            std::to_string(f.taksit->recordCount()));
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM stkfis"), "1");
  // No stock row may have ALAN left null or different from its SIRA.
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM stok WHERE ALAN <> SIRA OR ALAN IS NULL"), "0");
  // Prices written with the decimal comma arrive as numbers.
  EXPECT_EQ(sql().scalar("SELECT SFIYAT1 FROM stok WHERE ADI='Çay 1 kg'"), "120.75");
}

}  // namespace
