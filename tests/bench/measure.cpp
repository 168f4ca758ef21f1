/*
 * Takes the samples that the benchmark's children compare: CPU time from getrusage for the process
 * and for its reaped children, resident sizes from /proc/self/status and, with a ClickWatch, the
 * watch's peaks over the process with its children and its scratch files. addStretch turns two
 * samples into named figures, and writeFigures and readFigures pass those between processes as
 * "name value" lines. StatementWriter and readStatements share one record format: a 32-bit length
 * in the machine's byte order, then the statement's bytes. resetPeak belongs just before the first
 * sample of a stretch, so that hwm covers only that stretch.
 */
#include "tests/bench/measure.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvel::bench {

namespace {

// Returns the number after `key`, e.g. "VmRSS:    51234 kB" gives 51234 (strtol skips the spaces
// and stops at " kB"); 0 when the key is absent.
long statusKb(const std::string& status, const char* key) {
  const size_t at = status.find(key);
  if (at == std::string::npos) return 0;
  return std::strtol(status.c_str() + at + std::strlen(key), nullptr, 10);
}

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

}  // namespace

Sample sample(ClickWatch* watch) {
  Sample s;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  s.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  // The watching thread's own CPU is taken out before the children's time is added, so cpu counts
  // the process's work and its reaped readers but not the watch.
  if (watch) s.cpu -= watch->cpuSeconds();
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  s.childCpu = seconds(children.ru_utime) + seconds(children.ru_stime);
  s.cpu += s.childCpu;
  char buffer[4096];
  // An unreadable status file leaves rssKb and hwmKb at 0.
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    const std::string status(buffer, n);
    s.rssKb = statusKb(status, "VmRSS:");
    s.hwmKb = statusKb(status, "VmHWM:");
  }
  s.peakKb = s.hwmKb;
  if (watch) {
    // mark() also starts the watch's peaks over, so each sample taken with a watch ends one
    // stretch's peaks and begins the next one's.
    const ClickWatch::Peaks peaks = watch->mark();
    s.peakKb = std::max(s.hwmKb, peaks.togetherKb);
    s.childrenKb = peaks.childrenKb;
    s.scratchKb = peaks.scratchKb;
  }
  // Only the difference between two samples' wall values means anything.
  s.wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  return s;
}

void resetPeak() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) throw std::runtime_error("cannot open /proc/self/clear_refs to reset the peak");
  // Writing 5 to clear_refs asks the kernel to set VmHWM back to the current RSS.
  std::fputs("5", f);
  std::fclose(f);
}

void writeFigures(const std::string& path, const Figures& figures) {
  std::ofstream out(path);
  // Seventeen significant digits let a double read back unchanged in readFigures.
  out.precision(17);
  for (const auto& [name, value] : figures) out << name << ' ' << value << '\n';
  if (!out) throw std::runtime_error("cannot write " + path);
}

Figures readFigures(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("no figures in " + path);
  Figures figures;
  std::string name;
  double value = 0;
  while (in >> name >> value) figures[name] = value;
  return figures;
}

// Times are differences of the two samples; sizes come from one end: rss_before from `from`, the
// peaks from `to`, whose peaks already cover the stretch since the reset or mark taken at `from`.
void addStretch(Figures& figures, const std::string& prefix, const Sample& from, const Sample& to) {
  figures[prefix + "wall"] = to.wall - from.wall;
  figures[prefix + "cpu"] = to.cpu - from.cpu;
  figures[prefix + "reader_cpu"] = to.childCpu - from.childCpu;
  figures[prefix + "rss_before"] = double(from.rssKb);
  figures[prefix + "hwm"] = double(to.hwmKb);
  figures[prefix + "peak"] = double(to.peakKb);
  figures[prefix + "reader_peak"] = double(to.childrenKb);
  figures[prefix + "scratch"] = double(to.scratchKb);
}

StatementWriter::StatementWriter(const std::string& path) : buffer_(1 << 20) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) throw std::runtime_error("cannot write " + path);
  // A buffer of its own, touched now, so that it counts before the click.
  std::memset(buffer_.data(), 0, buffer_.size());
  // stdio fills this 1 MiB buffer and writes to the file only when it is full or at fclose in the
  // destructor.
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
}

StatementWriter::~StatementWriter() { std::fclose(file_); }

void StatementWriter::write(const std::string& statement) {
  const uint32_t size = uint32_t(statement.size());
  std::fwrite(&size, sizeof size, 1, file_);
  std::fwrite(statement.data(), 1, statement.size(), file_);
}

std::vector<std::string> readStatements(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("no statements in " + path);
  std::vector<std::string> statements;
  uint32_t size = 0;
  // The loop ends when no further 4-byte length can be read, which is at the end of the file.
  while (in.read(reinterpret_cast<char*>(&size), sizeof size)) {
    std::string s(size, '\0');
    in.read(s.data(), size);
    statements.push_back(std::move(s));
  }
  return statements;
}

}  // namespace korvel::bench
