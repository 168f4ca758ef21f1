// Test support for the main form: a temporary program folder holding a
// server.mdb and a datalar.mdb, a recorder for every box the program shows,
// and a fixture that makes the form against the test database.
#pragma once

#include <QApplication>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/mdbwriter/mdbwriter.h"
#include "tests/support/qt_application.h"
#include "tests/support/testdb.h"
#include "transfer/anaform.h"
#include "ui/ui.h"

namespace korvel::test {

// One row of the settings table `server`; nullopt is written as NULL.
struct ServerSettings {
  std::optional<std::string> databasename, username, password, Host_IP, serverport;
};
// The settings row that points at `database` on the test server.
ServerSettings settingsFor(const ServerAddress& server, const std::string& database);

// Table descriptions with the columns the program expects, in their stored
// order and with Access types that bind: `server` (five Text 50 columns),
// `carikartlar` (20 columns), `stoklar` (10), `taksit` (6, with "adı").
std::vector<mdb::Column> serverColumns();
std::vector<mdb::Column> carikartlarColumns();
std::vector<mdb::Column> stoklarColumns();
std::vector<mdb::Column> taksitColumns();
mdb::Table serverTable(const std::vector<ServerSettings>& rows);
mdb::Table carikartlarTable(std::vector<std::vector<mdb::Value>> rows = {});
mdb::Table stoklarTable(std::vector<std::vector<mdb::Value>> rows = {});
mdb::Table taksitTable(std::vector<std::vector<mdb::Value>> rows = {});
// A few sample rows of each source table (Turkish texts, prices with the
// decimal comma), for tests that need something to open.
std::vector<std::vector<mdb::Value>> sampleCarikartlarRows();
std::vector<std::vector<mdb::Value>> sampleStoklarRows();
std::vector<std::vector<mdb::Value>> sampleTaksitRows();

// A temporary folder, removed at the end, that plays the program's folder.
class ProgramFolder {
 public:
  ProgramFolder() = default;
  const std::string& path() const { return dir_.path(); }
  // The program file inside it: <folder>/KorvelConvert (the file itself is not made).
  std::string programPath() const { return dir_.file("KorvelConvert"); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  // server.mdb with the given tables, or with a `server` table of these rows.
  void writeServer(const std::vector<mdb::Table>& tables) const;
  void writeServer(const std::vector<ServerSettings>& rows) const;
  void writeServer(const ServerSettings& row) const;
  // datalar.mdb with the given tables.
  void writeDatalar(const std::vector<mdb::Table>& tables) const;
  // datalar.mdb with carikartlar, stoklar and taksit; `withSamples` fills them
  // with the sample rows, otherwise they are empty.
  void writeStandardDatalar(bool withSamples = false) const;

 private:
  mdb::TempDir dir_;
};

// While it exists, every message box and error box is recorded here instead
// of being shown (error texts with their full stop, as the box shows them).
class BoxRecorder {
 public:
  struct Box {
    ui::BoxKind kind;
    std::string text;
  };
  BoxRecorder();
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;
  const std::vector<Box>& boxes() const { return boxes_; }
  std::vector<std::string> messages() const;  // texts of the message boxes
  std::vector<std::string> errors() const;    // texts of the error boxes
  void clear() { boxes_.clear(); }

 private:
  std::vector<Box> boxes_;
};

// Fixture: a fresh test database, a program folder and a box recorder.
// Typical use:
//   folder().writeServer(settings());
//   folder().writeStandardDatalar();
//   TForm1& form = showForm();        // constructor, show(), FormShow
//   EXPECT_TRUE(boxes().errors().empty());
class FormTest : public TestDatabase {
 protected:
  void SetUp() override;
  void TearDown() override;

  ProgramFolder& folder() { return *folder_; }
  BoxRecorder& boxes() { return *boxes_; }
  // The settings row pointing at this test's database.
  ServerSettings settings() const { return settingsFor(server(), databaseName()); }
  // server.mdb for this test's database and datalar.mdb with empty (or sample) source tables.
  void writeStandardFiles(bool withSamples = false);
  // The form for the folder's program path, made on first call (nothing opened).
  TForm1& form();
  // form(), then show() (which runs FormShow once) and the pending events.
  TForm1& showForm();
  // Destroys the form (its connections close).
  void destroyForm() { form_.reset(); }

 private:
  std::unique_ptr<ProgramFolder> folder_;
  std::unique_ptr<BoxRecorder> boxes_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace korvel::test
