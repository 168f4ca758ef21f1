// What the benchmark measures inside one process: wall clock, CPU time
// (user + system) and resident memory (now and the peak since the last reset),
// and the small files the benchmark's processes hand to each other.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace korvel::bench {

struct Sample {
  double wall = 0;  // seconds on the steady clock
  double cpu = 0;   // user + system seconds of this process
  long rssKb = 0;   // VmRSS
  long hwmKb = 0;   // VmHWM: the peak since start or the last resetPeak()
};

Sample sample();
// Sets the peak (VmHWM) back to the present resident size.
void resetPeak();

// Named figures, written as "name value" lines.
using Figures = std::map<std::string, double>;
void writeFigures(const std::string& path, const Figures& figures);
Figures readFigures(const std::string& path);
// The figures of a stretch between two samples, under `prefix`: wall, cpu,
// rss_before, hwm (the peak at the end, in kB).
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
