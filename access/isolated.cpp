// The child process, its pipe and its limits. The child is a fork of the
// caller: glibc makes malloc and stdio usable in it, it ends with _exit (no
// handlers or destructors of the parent run), and only its pipe and /dev/null
// stay meaningful to it.
#include "access/isolated.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvel::access {

namespace {

// The pipe and the buffers on both ends: large enough that the two processes
// take turns rarely.
constexpr size_t kWriteBuffer = 1 << 18;
constexpr size_t kReadBuffer = 1 << 20;
constexpr int kPipeSize = 1 << 20;
// A child that sends nothing for this long is taken as stuck.
constexpr int kQuietMilliseconds = 60 * 1000;

// Ends the child at once: nothing of the parent's runs on the way out.
[[noreturn]] void endChild(int status) { _exit(status); }

// The address space that the process maps now, in bytes.
uint64_t mappedBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
}

void setLimit(int resource, uint64_t soft, uint64_t hard) {
  rlimit limit{};
  limit.rlim_cur = rlim_t(soft);
  limit.rlim_max = rlim_t(hard);
  rlimit current{};
  // A hard limit cannot be raised: stay within the one in force.
  if (getrlimit(resource, &current) == 0 && current.rlim_max != RLIM_INFINITY) {
    if (limit.rlim_max > current.rlim_max) limit.rlim_max = current.rlim_max;
    if (limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
  }
  setrlimit(resource, &limit);
}

// The child's side: quiet streams, default signal actions, no core files, the
// limits, then the work.
[[noreturn]] void runChild(int writeEnd, const std::function<void(StreamWriter&)>& child,
                           const ChildLimits& limits) {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) endChild(3);
  for (int fd = 0; fd <= 2; ++fd)
    if (dup2(null, fd) < 0) endChild(3);
  if (null > 2) close(null);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGXCPU, SIGPIPE, SIGTERM})
    signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setLimit(RLIMIT_CORE, 0, 0);
  if (limits.cpuSeconds) setLimit(RLIMIT_CPU, limits.cpuSeconds, limits.cpuSeconds + 5);
  if (limits.memory) {
    const uint64_t total = mappedBytes() + limits.memory;
    setLimit(RLIMIT_AS, total, total);
  }
  int status = 0;
  try {
    StreamWriter writer(writeEnd);
    child(writer);
    writer.flush();
  } catch (...) {
    status = 1;
  }
  endChild(status);
}

// Waits for the child; true when it ended by itself with status 0.
bool reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

StreamWriter::StreamWriter(int fd) : fd_(fd), buffer_(new char[kWriteBuffer]) {}

StreamWriter::~StreamWriter() = default;

void StreamWriter::bytes(const void* data, size_t size) {
  const char* from = static_cast<const char*>(data);
  while (size > 0) {
    if (used_ == kWriteBuffer) flush();
    const size_t part = std::min(size, kWriteBuffer - used_);
    std::memcpy(buffer_.get() + used_, from, part);
    used_ += part;
    from += part;
    size -= part;
  }
}

void StreamWriter::text(const std::string& value) {
  u32(uint32_t(value.size()));
  bytes(value.data(), value.size());
}

void StreamWriter::flush() {
  size_t done = 0;
  while (done < used_) {
    const ssize_t n = write(fd_, buffer_.get() + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) endChild(4);  // the parent has gone
    done += size_t(n);
  }
  used_ = 0;
}

StreamReader::StreamReader(int fd, uint64_t limit)
    : fd_(fd), limit_(limit), buffer_(new char[kReadBuffer]) {}

bool StreamReader::fill() {
  begin_ = end_ = 0;
  for (;;) {
    pollfd wait{fd_, POLLIN, 0};
    const int ready = poll(&wait, 1, kQuietMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) throw BrokenStream{};
    const ssize_t n = read(fd_, buffer_.get(), kReadBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw BrokenStream{};
    if (n == 0) return false;
    total_ += uint64_t(n);
    if (total_ > limit_) throw BrokenStream{};
    end_ = size_t(n);
    return true;
  }
}

void StreamReader::bytes(void* data, size_t size) {
  char* to = static_cast<char*>(data);
  while (size > 0) {
    if (begin_ == end_ && !fill()) throw BrokenStream{};
    const size_t part = std::min(size, end_ - begin_);
    std::memcpy(to, buffer_.get() + begin_, part);
    begin_ += part;
    to += part;
    size -= part;
  }
}

std::string StreamReader::text() {
  const uint32_t size = u32();
  // A length can never be more than the stream may still carry.
  if (size > limit_ - total_ + (end_ - begin_)) throw BrokenStream{};
  std::string value(size, '\0');
  bytes(value.data(), size);
  return value;
}

void StreamReader::appendText(std::string& out) {
  const uint32_t size = u32();
  if (size > limit_ - total_ + (end_ - begin_)) throw BrokenStream{};
  const size_t at = out.size();
  out.resize(at + size);
  bytes(out.data() + at, size);
}

bool StreamReader::atEnd() { return begin_ == end_ && !fill(); }

bool runIsolated(const std::function<void(StreamWriter&)>& child,
                 const std::function<void(StreamReader&)>& parent, const ChildLimits& limits) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  fcntl(ends[0], F_SETPIPE_SZ, kPipeSize);  // a smaller pipe only costs time
  // Free memory goes back to the system first: what the parent writes while
  // the child lives then takes fresh pages, not copies of pages the two share.
  malloc_trim(0);
  const pid_t pid = fork();
  if (pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  if (pid == 0) {
    close(ends[0]);
    runChild(ends[1], child, limits);
  }
  close(ends[1]);
  bool whole = false;
  try {
    StreamReader reader(ends[0], limits.streamBytes);
    parent(reader);
    whole = reader.atEnd();
  } catch (const BrokenStream&) {
    whole = false;
  } catch (...) {
    kill(pid, SIGKILL);
    close(ends[0]);
    reap(pid);
    throw;
  }
  if (!whole) kill(pid, SIGKILL);
  close(ends[0]);
  const bool clean = reap(pid);
  return whole && clean;
}

}  // namespace korvel::access
