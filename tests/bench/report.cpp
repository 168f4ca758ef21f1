/*
 * Prints the benchmark's results as a fixed-width table. printHeader gives the machine, load,
 * server and sizes; printTable prints two header rows, a rule, one line per Result (with its loop
 * and pass lines when the result is split, and its notes) and then a legend. Each line sets one
 * stretch of the program's figures beside the same stretch of the raw loop's, both read by the
 * prefix that addStretch used. A figure missing from either map reads as 0, so a Result with an
 * empty raw map still prints.
 */
#include "tests/bench/report.h"

#include <cstdio>

namespace korvel::bench {

namespace {

// 0 for an absent key; the ratios below print 0 rather than divide by such a zero.
double at(const Figures& f, const std::string& key) {
  const auto it = f.find(key);
  return it == f.end() ? 0 : it->second;
}

// One line of the table: the stretch `prefix` of the program and of the raw loop.
void printLine(const std::string& label, long rows, const Result& r, const std::string& prefix) {
  const Figures& p = r.program;
  const Figures& q = r.raw;
  const double wall = at(p, prefix + "wall"), cpu = at(p, prefix + "cpu");
  const double reader = at(p, prefix + "reader_cpu");
  const double rawWall = at(q, prefix + "wall"), rawCpu = at(q, prefix + "cpu");
  // Peaks above the level before the click, which is the same for every stretch.
  const double above = (at(p, prefix + "peak") - at(p, "rss_before")) / 1024;
  // Figures hold kB and print as MB: a peak of 307200 kB over an rss_before of 204800 kB gives
  // peak+ 100.0 and peak 300.0.
  const double peak = at(p, prefix + "peak") / 1024;
  const double scratch = at(p, prefix + "scratch") / 1024;
  const double rawAbove = (at(q, prefix + "peak") - at(q, "rss_before")) / 1024;
  std::printf(
      "%-30s %8ld %8.2f %9.0f %9.1f %8.1f %8.1f %8.1f %8.1f | %8.2f %9.1f %7.1f | %6.2f %6.2f\n",
      label.c_str(), rows, wall, wall > 0 ? rows / wall : 0, cpu * 1e6 / rows, reader * 1e6 / rows,
      above, peak, scratch, rawWall, rawCpu * 1e6 / rows, rawAbove,
      rawWall > 0 ? wall / rawWall : 0, rawCpu > 0 ? cpu / rawCpu : 0);
}

}  // namespace

void printHeader(const Header& h) {
  std::printf("KorvelSoft Veri Aktarım benchmark (release build)\n");
  std::printf("machine: %ld CPUs (nproc), %s\n", h.cpus, h.cpuModel.c_str());
  std::printf(
      "load:    %s (load average at the start; other work on the machine shows in wall times)\n",
      h.load.c_str());
  std::printf("server:  MariaDB %s (throwaway, innodb_flush_log_at_trx_commit=%s)\n",
              h.server.c_str(), h.flush.c_str());
  std::printf(
      "rows:    N = %ld source rows per transfer; the prefilled case: %ld stok rows "
      "before the click and %ld cards\n\n",
      h.rows, h.stokRows, h.prefillCards);
}

void printTable(const std::vector<Result>& results) {
  // One layout serves both header rows, and its widths match those of the data lines in printLine,
  // so the columns line up.
  const char* const layout = "%-30s %8s %8s %9s %9s %8s %8s %8s %8s | %8s %9s %7s | %6s %6s\n";
  std::printf(layout, "", "", "program", "", "CPU", "reader", "peak+", "peak", "scratch", "raw",
              "raw CPU", "peak+", "wall", "CPU");
  std::printf(layout, "transfer", "rows", "wall s", "rows/s", "us/row", "us/row", "MB", "MB", "MB",
              "wall s", "us/row", "MB", "x raw", "x raw");
  std::printf("%s\n", std::string(165, '-').c_str());
  for (const Result& r : results) {
    printLine(r.name, r.rows, r, "");
    if (r.split) {
      // The loop line divides by the source rows, the pass line by the stok rows the pass visits.
      printLine("  row loop (per card)", r.rows, r, "loop_");
      printLine("  ALAN = SIRA pass (per row)", r.passRows, r, "pass_");
    }
    // Notes go under the result's lines, each marked with "!!".
    for (const std::string& note : r.notes) std::printf("  !! %s\n", note.c_str());
  }
  std::printf(
      "\nrows: the source rows (CPU and rows/s per source row), for the pass the stok rows it\n"
      "  visits; the first line of a stock-card case covers the whole click, its peaks the\n"
      "  higher of the loop's and the pass's.\n"
      "program: one click of the transfer's button in a process of its own, every statement\n"
      "  captured through the statement hook; raw: the same statements sent with\n"
      "  mysql_real_query into a fresh copy of the target (results read with\n"
      "  mysql_use_result and dropped), in a process of its own.\n"
      "CPU: user + system of the process and of the Access reader processes it started\n"
      "  (reaped during the stretch), without the benchmark's watching thread; reader: the\n"
      "  readers' part of it.\n"
      "peak: resident memory (RSS), not address space: the highest, during the stretch, of\n"
      "  the process's own peak and of its resident size plus the pages that its reader\n"
      "  processes alone hold at the same moment (pages a forked reader still shares with\n"
      "  the program count once), the latter looked at every 5 ms (less often while a\n"
      "  reader is large: the watch takes at most a tenth of a processor); peak+: that\n"
      "  minus the program's resident size just before the click. The raw loop has no\n"
      "  children: its peak is its own. The pass's peak is measured from its first\n"
      "  statement on, against the same pre-click level.\n"
      "scratch: the most disk space taken at once by the deleted temporary files the\n"
      "  program holds open (the row store's file of rows beyond what it keeps in memory),\n"
      "  looked at as often; not part of peak, but memory too where the temporary folder\n"
      "  is a tmpfs.\n"
      "x raw: program / raw.\n");
}

}  // namespace korvel::bench
