#include "tests/bench/watch.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace korvel::bench {

namespace {

// The names of a /proc folder that are numbers (processes, threads, descriptors).
std::vector<std::string> numberedEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir))
    if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') names.emplace_back(entry->d_name);
  closedir(dir);
  return names;
}

std::string readWhole(const std::string& path) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

long field(const std::string& text, const char* key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  return std::strtol(text.c_str() + at + std::strlen(key), nullptr, 10);
}

// Every process below `pid`, children before grandchildren. A child started
// by any thread of the process is listed under that thread.
void descendants(const std::string& pid, std::vector<std::string>& out) {
  const std::string tasks = "/proc/" + pid + "/task";
  for (const std::string& task : numberedEntries(tasks)) {
    const std::string list = readWhole(tasks + "/" + task + "/children");
    size_t at = 0;
    while (at < list.size()) {
      const size_t end = std::min(list.find(' ', at), list.size());
      if (end > at) {
        const std::string child = list.substr(at, end - at);
        out.push_back(child);
        descendants(child, out);
      }
      at = end + 1;
    }
  }
}

// The resident pages that the process alone holds, in kB; 0 when it has gone.
long privateKb(const std::string& pid) {
  const std::string rollup = readWhole("/proc/" + pid + "/smaps_rollup");
  return field(rollup, "Private_Clean:") + field(rollup, "Private_Dirty:") +
         field(rollup, "Private_Hugetlb:");
}

long residentKb() {
  long size = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The space taken by the regular files that the process holds open after
// deleting them (an unnamed temporary file shows as "<folder>/... (deleted)").
// Memory files (memfd) are not files on a disk and are left out.
long deletedFilesKb() {
  long total = 0;
  const std::string fds = "/proc/self/fd/";
  const std::string mark = " (deleted)";
  for (const std::string& fd : numberedEntries(fds)) {
    char target[4096];
    const ssize_t n = readlink((fds + fd).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string link(target, size_t(n));
    if (link.front() != '/' || link.rfind("/memfd:", 0) == 0 || link.size() < mark.size() ||
        link.compare(link.size() - mark.size(), mark.size(), mark) != 0)
      continue;
    struct stat info {};
    if (stat((fds + fd).c_str(), &info) == 0 && S_ISREG(info.st_mode))
      total += long(info.st_blocks) / 2;  // 512-byte blocks
  }
  return total;
}

}  // namespace

ClickWatch::ClickWatch(std::chrono::milliseconds every) : every_(every) {
  look();
  thread_ = std::thread([this] { run(); });
  pthread_getcpuclockid(thread_.native_handle(), &clock_);
}

ClickWatch::~ClickWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ClickWatch::run() {
  // Reading a child's page counts takes about a millisecond per 70 MB it maps:
  // the wait is at least nine times the last look, so that the thread takes
  // no more than a tenth of a processor from the click it watches.
  std::unique_lock<std::mutex> lock(mutex_);
  auto wait = every_;
  while (!wake_.wait_for(lock, wait, [this] { return stop_; })) {
    const auto start = std::chrono::steady_clock::now();
    look();
    const auto took = std::chrono::steady_clock::now() - start;
    wait = std::max(every_, std::chrono::duration_cast<std::chrono::milliseconds>(9 * took));
  }
}

void ClickWatch::look() {
  const std::string self = std::to_string(getpid());
  std::vector<std::string> below;
  descendants(self, below);
  long children = 0;
  for (const std::string& pid : below) children += privateKb(pid);
  peaks_.togetherKb = std::max(peaks_.togetherKb, residentKb() + children);
  peaks_.childrenKb = std::max(peaks_.childrenKb, children);
  peaks_.scratchKb = std::max(peaks_.scratchKb, deletedFilesKb());
}

ClickWatch::Peaks ClickWatch::mark() {
  std::lock_guard<std::mutex> lock(mutex_);
  look();
  const Peaks seen = peaks_;
  peaks_ = Peaks{};
  look();
  return seen;
}

double ClickWatch::cpuSeconds() const {
  timespec t{};
  if (clock_gettime(clock_, &t) != 0) return 0;
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace korvel::bench
