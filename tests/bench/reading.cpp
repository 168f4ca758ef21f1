/*
 * Times the Access reading side in two processes. runReading, the child, times opens of a small
 * table before the form exists, then the form's start-up over the large tables, then the same
 * opens again while the form is up. measureReading, the parent, writes the three .mdb files,
 * starts the child kTurns times through spawnSelf and after each run times mdb-export over the
 * same large tables. The child hands its figures back in <folder>/figures, which each turn
 * overwrites and the parent reads right after. The parent prints the medians of the turns.
 */
#include "tests/bench/reading.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <vector>

#include "access/mdbtable.h"
#include "dataset/format.h"
#include "tests/bench/measure.h"
#include "tests/bench/setup.h"
#include "tests/support/qt_application.h"
#include "tests/transfer/formfixture.h"
#include "transfer/anaform.h"
#include "ui/ui.h"

// The process environment, handed to mdb-export by posix_spawn.
extern char** environ;

namespace korvel::bench {

namespace {

constexpr int kOpens = 100;
constexpr int kTurns = 3;
const char* const kTables[] = {"carikartlar", "stoklar", "taksit"};

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Mean seconds of one whole read of the small table.
double meanOpen(const std::string& path) {
  const double start = now();
  // Each read's result is dropped; with kOpens 100, a total of 0.25 s gives a mean of 2.5 ms.
  for (int i = 0; i < kOpens; ++i) access::readTable(path, "carikartlar");
  return (now() - start) / kOpens;
}

// mdb-export over the three tables, its output dropped; seconds, or -1.
double exportTables(const std::string& path) {
  const double start = now();
  for (const char* table : kTables) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the export is opened on /dev/null, so its text is dropped and only its own
    // run is timed.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "/usr/bin/mdb-export", file = path, name = table;
    // posix_spawn takes non-const argv, so the texts live in local strings that stay valid until
    // the spawn returns.
    char* argv[] = {program.data(), file.data(), name.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn, or any export that ends by a signal or with a non-zero status, makes the
    // whole timing -1.
    if (error != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  }
  return now() - start;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // With three turns this is the middle value after sorting; each list reaches median only after
  // all kTurns values are in it.
  return values[values.size() / 2];
}

}  // namespace

int runReading(const std::string& folder, const std::string& figuresFile) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << text.toStdString() << "\n";
  });
  test::application();
  FormatSettings::current() = FormatSettings::turkish();
  std::vector<std::string> errors;
  ui::MessageBoxes::setRecorder(
      [&errors](ui::BoxKind, const std::string& text) { errors.push_back(text); });
  Figures figures;
  // Taken in the fresh process, before the form holds the large tables; open_held repeats it after
  // start-up for comparison.
  figures["open_fresh"] = meanOpen(folder + "/small.mdb");

  TForm1 form(folder + "/KorvelConvert");
  // Start-up covers show() and the events it queues, which is where the form reads server.mdb and
  // datalar.mdb.
  const double start = now();
  form.show();
  QCoreApplication::processEvents();
  figures["startup"] = now() - start;
  if (!errors.empty()) {
    std::cerr << "the form did not start cleanly: " << errors.front() << "\n";
    return 1;
  }
  figures["open_held"] = meanOpen(folder + "/small.mdb");
  writeFigures(figuresFile, figures);
  return 0;
}

bool measureReading(const test::ServerAddress& address, const std::string& database,
                    const std::string& folder, long rows,
                    int (*spawnSelf)(const std::vector<std::string>&)) {
  std::cout << "preparing the reading files ..." << std::flush;
  // server.mdb holds the connection settings for `database`; datalar.mdb gets `rows` rows in each
  // of its three tables.
  mdb::writeDatabase(folder + "/server.mdb",
                     {test::serverTable({test::settingsFor(address, database)})});
  mdb::writeDatabase(folder + "/small.mdb",
                     {test::carikartlarTable(test::sampleCarikartlarRows())});
  mdb::writeDatabase(folder + "/datalar.mdb", {test::carikartlarTable(carikartlarRows(int(rows))),
                                               test::stoklarTable(stoklarRows(int(rows))),
                                               test::taksitTable(taksitRows(int(rows)))});
  std::cout << " done\n";
  std::vector<double> startup, exports, fresh, held;
  const std::string figuresFile = folder + "/figures";
  for (int turn = 0; turn < kTurns; ++turn) {
    if (spawnSelf({"reading", folder, figuresFile}) != 0) {
      std::cout << "the reading run failed\n";
      return false;
    }
    // at() throws when the child left out a figure.
    const Figures f = readFigures(figuresFile);
    startup.push_back(f.at("startup"));
    fresh.push_back(f.at("open_fresh"));
    held.push_back(f.at("open_held"));
    const double e = exportTables(folder + "/datalar.mdb");
    if (e < 0) {
      std::cout << "mdb-export failed\n";
      return false;
    }
    exports.push_back(e);
  }
  const double s = median(startup), e = median(exports);
  std::printf("Reading Access tables (medians of %d turns)\n", kTurns);
  std::printf(
      "  one open of a 3-row table, mean of %d: %.2f ms in a fresh process, %.2f ms with "
      "the large tables held\n",
      kOpens, median(fresh) * 1e3, median(held) * 1e3);
  std::printf(
      "  start-up over carikartlar, stoklar, taksit (%ld rows each): %.2f s; mdb-export "
      "over the same tables: %.2f s; ratio %.2fx\n\n",
      rows, s, e, e > 0 ? s / e : 0);
  return true;
}

}  // namespace korvel::bench
