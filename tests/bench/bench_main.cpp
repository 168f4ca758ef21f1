// The benchmark: the four transfers run headless against a throwaway MariaDB
// (started by tools/bench), each in a child process of its own, with a raw
// Connector/C loop over the same statements beside each; one table printed.
// Before them, the Access side on its own (reading.h).
//   korvel_bench [--rows N] [--stok-rows M] [--prefill-cards C] [--reading-rows R]
//   korvel_bench program FOLDER BUTTON SPLIT STATEMENTS FIGURES   (child)
//   korvel_bench raw DATABASE STATEMENTS SPLIT FIGURES             (child)
//   korvel_bench reading FOLDER FIGURES                             (child)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "tests/bench/children.h"
#include "tests/bench/measure.h"
#include "tests/bench/reading.h"
#include "tests/bench/report.h"
#include "tests/bench/setup.h"
#include "tests/transfer/formfixture.h"

// The process environment is passed unchanged to each child started by posix_spawn.
extern char** environ;

namespace korvel::bench {
namespace {

// These defaults apply unless overridden on the command line, and number() rejects any value below
// 2.
struct Options {
  long rows = 20000;
  long stokRows = 200000;
  long prefillCards = 1000;
  long readingRows = 200000;
};

// The template database is copied fresh for each run. The sources file is linked into the run
// folder as datalar.mdb. The table is counted before and after the run to check that rows equals
// what was added.
struct Case {
  std::string name;
  int button;
  bool split;
  std::string templateDb;
  std::string sources;  // datalar.mdb to use
  std::string table;    // the target that gets one row per source row
  long rows;            // source rows
};

// The function re-runs this same executable, found through /proc/self/exe, with the given
// arguments and waits for it. The strings are copied because argv needs non-const char pointers,
// and the copies must live until posix_spawn returns.
int spawnSelf(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  argv.push_back(self.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + self);
  int status = 0;
  waitpid(pid, &status, 0);
  // A normal exit returns the child's own code. A child killed by a signal gives 128 plus the
  // signal number, for example 137 for SIGKILL, so any kill counts as failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The where text is appended as is, so it must begin with a space. A missing result counts as 0.
long count(test::SqlClient& admin, const std::string& database, const std::string& table,
           const std::string& where = "") {
  return std::stol(admin.scalar("SELECT COUNT(*) FROM `" + database + "`.`" + table + "`" + where)
                       .value_or("0"));
}

// The function returns the text after the first colon of the first line starting with key, with
// leading blanks and the newline trimmed. It returns "?" when the file cannot be opened or no line
// matches.
std::string firstLine(const std::string& path, const std::string& key) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return "?";
  char line[512];
  std::string found = "?";
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key.c_str(), key.size()) == 0) {
      found = line;
      // When a line has no colon, find gives npos and npos + 1 wraps to 0, so the whole line is
      // kept.
      found = found.substr(found.find(':') + 1);
      while (!found.empty() && (found.front() == ' ' || found.front() == '\t')) found.erase(0, 1);
      while (!found.empty() && found.back() == '\n') found.pop_back();
      break;
    }
  std::fclose(f);
  return found;
}

// The 1, 5 and 15 minute load averages.
std::string loadAverage() {
  double one = 0, five = 0, fifteen = 0;
  std::FILE* f = std::fopen("/proc/loadavg", "r");
  if (!f) return "?";
  const int n = std::fscanf(f, "%lf %lf %lf", &one, &five, &fifteen);
  std::fclose(f);
  if (n != 3) return "?";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
  return text;
}

// Runs the whole benchmark: header, sources, templates, the reading measurement, then each case in
// two children. It returns 1 if any step failed.
int runAll(const Options& options) {
  const auto address = test::ServerAddress::fromEnvironment();
  if (!address) {
    std::cerr << "no server: run the benchmark through tools/bench\n";
    return 1;
  }
  test::SqlClient admin(*address);
  mdb::TempDir work;

  Header header;
  header.cpus = long(sysconf(_SC_NPROCESSORS_ONLN));
  header.cpuModel = firstLine("/proc/cpuinfo", "model name");
  header.server = admin.scalar("SELECT VERSION()").value_or("?");
  header.flush = admin.scalar("SELECT @@innodb_flush_log_at_trx_commit").value_or("?");
  header.load = loadAverage();
  header.rows = options.rows;
  header.stokRows = options.stokRows;
  header.prefillCards = options.prefillCards;
  printHeader(header);

  std::cout << "preparing sources and target databases ..." << std::flush;
  // The main sources hold options.rows rows in each of the three tables. The prefill sources have
  // stock rows only, prefillCards of them.
  const std::string mainSources = work.file("datalar-main.mdb");
  mdb::writeDatabase(mainSources, {test::carikartlarTable(carikartlarRows(int(options.rows))),
                                   test::stoklarTable(stoklarRows(int(options.rows))),
                                   test::taksitTable(taksitRows(int(options.rows)))});
  const std::string prefillSources = work.file("datalar-prefill.mdb");
  mdb::writeDatabase(prefillSources, {test::carikartlarTable(),
                                      test::stoklarTable(stoklarRows(int(options.prefillCards))),
                                      test::taksitTable()});
  // Both templates get the same schema, and only the second is filled with stokRows stock rows.
  createTemplate(admin, "korvel_bench_empty", KORVEL_SCHEMA);
  createTemplate(admin, "korvel_bench_stok", KORVEL_SCHEMA);
  prefillStok(admin, "korvel_bench_stok", options.stokRows);
  std::cout << " done\n\n";

  int failures = 0;
  const std::string readingFolder = work.file("reading");
  std::filesystem::create_directory(readingFolder);
  // The reading measurement gets spawnSelf so it can start its own child in reading mode.
  if (!measureReading(*address, "korvel_bench_empty", readingFolder, options.readingRows,
                      spawnSelf))
    ++failures;
  std::filesystem::remove_all(readingFolder);

  const std::vector<Case> cases = {
      {"Account cards", 1, false, "korvel_bench_empty", mainSources, "firma", options.rows},
      {"Stock cards", 2, true, "korvel_bench_empty", mainSources, "stok", options.rows},
      {"Stock quantities", 4, false, "korvel_bench_empty", mainSources, "stkdet", options.rows},
      {"Instalments", 5, false, "korvel_bench_empty", mainSources, "kredistkdet", options.rows},
      {"Stock cards, stok prefilled", 2, true, "korvel_bench_stok", prefillSources, "stok",
       options.prefillCards},
  };

  std::vector<Result> results;
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    std::cout << "running: " << c.name << " ..." << std::flush;
    const std::string folder = work.file("run" + std::to_string(k));
    std::filesystem::create_directory(folder);
    const std::string programDb = "korvel_bench_p" + std::to_string(k);
    const std::string rawDb = "korvel_bench_r" + std::to_string(k);
    copyDatabase(admin, c.templateDb, programDb);
    // The count before the run lets the prefilled template work, because only the rows added by
    // the run are compared with c.rows.
    const long before = count(admin, programDb, c.table);
    mdb::writeDatabase(folder + "/server.mdb",
                       {test::serverTable({test::settingsFor(*address, programDb)})});
    std::filesystem::create_symlink(c.sources, folder + "/datalar.mdb");
    const std::string statements = folder + "/statements";
    const std::string programFigures = folder + "/program";
    const std::string rawFigures = folder + "/raw";

    Result r;
    r.name = c.name;
    r.rows = c.rows;
    r.split = c.split;
    // The program child runs the transfer against programDb and writes the statements it sent plus
    // its figures. The raw child later replays those statements.
    if (spawnSelf({"program", folder, std::to_string(c.button), c.split ? "1" : "0", statements,
                   programFigures}) != 0) {
      std::cout << " the program's run failed\n";
      ++failures;
      continue;
    }
    r.program = readFigures(programFigures);
    const long added = count(admin, programDb, c.table) - before;
    if (added != c.rows) {
      r.notes.push_back(c.table + " got " + std::to_string(added) + " rows, not " +
                        std::to_string(c.rows));
      ++failures;
    }
    if (c.split) {
      r.passRows = count(admin, programDb, "stok");
      // <=> is MariaDB's NULL-safe equality. So this counts rows where ALAN and SIRA differ,
      // including rows where only one of them is NULL.
      const long unset = count(admin, programDb, "stok", " WHERE NOT (ALAN <=> SIRA)");
      if (unset != 0) {
        r.notes.push_back(std::to_string(unset) + " stok rows without ALAN = SIRA");
        ++failures;
      }
    }
    dropDatabase(admin, programDb);

    copyDatabase(admin, c.templateDb, rawDb);
    // The raw loop is given the split figure from the program's own run, so that both sides divide
    // the statements the same way.
    const long split = c.split ? long(r.program.at("split")) : 0;
    if (spawnSelf({"raw", rawDb, statements, std::to_string(split), rawFigures}) != 0) {
      std::cout << " the raw loop failed\n";
      ++failures;
      dropDatabase(admin, rawDb);
      continue;
    }
    r.raw = readFigures(rawFigures);
    dropDatabase(admin, rawDb);
    std::filesystem::remove(statements);
    std::cout << " " << r.program.at("wall") << " s\n";
    results.push_back(std::move(r));
  }
  dropDatabase(admin, "korvel_bench_empty");
  dropDatabase(admin, "korvel_bench_stok");

  std::cout << "\n";
  printTable(results);
  return failures == 0 ? 0 : 1;
}

long number(const char* text, const char* option) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Empty text, trailing characters such as "10k", and values under 2 are all rejected.
  if (!*text || *end || value < 2) throw std::runtime_error(std::string("bad ") + option);
  return value;
}

}  // namespace
}  // namespace korvel::bench

int main(int argc, char** argv) {
  using namespace korvel::bench;
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Child modes are recognised only by their first word together with an exact argument count.
    // Anything else is parsed as option pairs.
    if (!args.empty() && args[0] == "program" && args.size() == 6)
      return runProgram(args[1], std::stoi(args[2]), args[3] == "1", args[4], args[5]);
    if (!args.empty() && args[0] == "reading" && args.size() == 3)
      return runReading(args[1], args[2]);
    if (!args.empty() && args[0] == "raw" && args.size() == 5)
      return runRaw(args[1], args[2], std::stol(args[3]), args[4]);
    Options options;
    // The loop stops before a lone last argument. An unknown option in an earlier pair is reported
    // before the odd count is.
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
      const char* value = args[i + 1].c_str();
      if (args[i] == "--rows")
        options.rows = number(value, "--rows");
      else if (args[i] == "--stok-rows")
        options.stokRows = number(value, "--stok-rows");
      else if (args[i] == "--prefill-cards")
        options.prefillCards = number(value, "--prefill-cards");
      else if (args[i] == "--reading-rows")
        options.readingRows = number(value, "--reading-rows");
      else
        throw std::runtime_error("unknown option " + args[i]);
    }
    if (args.size() % 2 != 0) throw std::runtime_error("an option without its value");
    return runAll(options);
  } catch (const std::exception& e) {
    std::cerr << "korvel_bench: " << e.what() << "\n";
    // Usage and setup errors exit with 2, which keeps them apart from the 1 that runAll returns
    // for failed runs.
    return 2;
  }
}
