// What the benchmark measures inside one process: wall clock, CPU time
// (user + system, its own and that of the processes it started and reaped)
// and resident memory (now and the peak since the last reset), and the small
// files the benchmark's processes hand to each other.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/bench/watch.h"

namespace korvel::bench {

struct Sample {
  double wall = 0;      // seconds on the steady clock
  double cpu = 0;       // user + system seconds of this process and childCpu
  double childCpu = 0;  // of the child processes ended and reaped so far
  long rssKb = 0;       // VmRSS
  long hwmKb = 0;       // VmHWM: the peak since start or the last resetPeak()
  // With a watch: the higher of hwmKb and the watch's peak of the process
  // together with its children since the watch's last mark; else hwmKb.
  long peakKb = 0;
  long childrenKb = 0;  // with a watch: the children's part of that peak
  long scratchKb = 0;   // with a watch: the most space its deleted files took
};

// With a watch, the watching thread's CPU time is left out, and its peaks
// are taken (which starts them over).
Sample sample(ClickWatch* watch = nullptr);
// Sets the peak (VmHWM) back to the present resident size.
void resetPeak();

// Named figures, written as "name value" lines.
using Figures = std::map<std::string, double>;
void writeFigures(const std::string& path, const Figures& figures);
Figures readFigures(const std::string& path);
// The figures of a stretch between two samples, under `prefix`: wall, cpu,
// reader_cpu (the children's part of cpu), rss_before, hwm (the process's
// own peak at the end), peak (with its children), reader_peak and scratch,
// all sizes in kB.
void addStretch(Figures& figures, const std::string& prefix, const Sample& from, const Sample& to);

// Statements as length-prefixed records, so texts may hold any byte.
class StatementWriter {
 public:
  explicit StatementWriter(const std::string& path);
  ~StatementWriter();
  void write(const std::string& statement);

 private:
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
};
std::vector<std::string> readStatements(const std::string& path);

}  // namespace korvel::bench
