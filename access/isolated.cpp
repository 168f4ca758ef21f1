// The child program, its pipe and its limits. The parent starts it with
// posix_spawn (glibc reports a failed exec as the call's error), handing it
// only /dev/null and the pipe's end; the child sets its own limits before it
// does anything else.
#include "access/isolated.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace korvel::access {

namespace {

// The pipe and the buffers on both ends: large enough that the two processes
// take turns rarely.
constexpr size_t kWriteBuffer = 1 << 18;
constexpr size_t kReadBuffer = 1 << 20;
constexpr int kPipeSize = 1 << 20;
// A child that sends nothing for this long is taken as stuck.
constexpr int kQuietMilliseconds = 60 * 1000;

// Ends the child at once when its parent has gone: nothing else runs.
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

// Reads a whole decimal number; false for anything else.
bool parseNumber(const char* text, uint64_t& value) {
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  return *text && error == std::errc() && stop == end;
}

// Owned spawn settings, released with their destroy functions.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};
struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

// Starts the child with the write end on kStreamFd; its pid, or CannotStart.
pid_t spawnChild(const std::string& program, const std::vector<std::string>& arguments,
                 const ChildLimits& limits, int writeEnd) {
  SpawnActions files;
  // The pipe's end first, so that the opens below cannot close it; a dup2
  // onto its own number clears close-on-exec.
  int error = posix_spawn_file_actions_adddup2(&files.actions, writeEnd, kStreamFd);
  if (!error) error = posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
  for (int fd = 1; fd <= 2 && !error; ++fd)
    error = posix_spawn_file_actions_addopen(&files.actions, fd, "/dev/null", O_WRONLY, 0);
  if (!error) error = posix_spawn_file_actions_addclosefrom_np(&files.actions, kStreamFd + 1);
  SpawnAttributes attributes;
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  if (!error) error = posix_spawnattr_setsigdefault(&attributes.attributes, &all);
  if (!error) error = posix_spawnattr_setsigmask(&attributes.attributes, &none);
  if (!error)
    error = posix_spawnattr_setflags(&attributes.attributes,
                                     POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (error) throw CannotStart{error};

  std::vector<std::string> words = {program, std::to_string(limits.memory),
                                    std::to_string(limits.cpuSeconds)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  error = posix_spawn(&pid, program.c_str(), &files.actions, &attributes.attributes, argv.data(),
                      environ);
  if (error) throw CannotStart{error};
  return pid;
}

// Waits for the child; its wait status, or -1 when it cannot be had.
int reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

bool endedCleanly(int status) {
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The status the dynamic loader ends with when it cannot load a program.
constexpr int kNotLoaded = 127;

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

bool runIsolated(const std::string& program, const std::vector<std::string>& arguments,
                 const std::function<void(StreamReader&)>& parent, const ChildLimits& limits) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw CannotStart{errno};
  fcntl(ends[0], F_SETPIPE_SZ, kPipeSize);  // a smaller pipe only costs time
  pid_t pid = 0;
  try {
    pid = spawnChild(program, arguments, limits, ends[1]);
  } catch (const CannotStart&) {
    close(ends[0]);
    close(ends[1]);
    throw;
  }
  close(ends[1]);
  bool whole = false;
  std::unique_ptr<StreamReader> reader;
  try {
    reader = std::make_unique<StreamReader>(ends[0], limits.streamBytes);
    parent(*reader);
    whole = reader->atEnd();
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
  const int status = reap(pid);
  if (!whole && reader && reader->received() == 0 && status >= 0 && WIFEXITED(status) &&
      WEXITSTATUS(status) == kNotLoaded)
    throw CannotStart{ELIBACC};
  return whole && endedCleanly(status);
}

int childMain(int argc, char** argv,
              const std::function<void(const std::vector<std::string>&, StreamWriter&)>& work) {
  uint64_t memory = 0, cpuSeconds = 0;
  if (argc < 3 || !parseNumber(argv[1], memory) || !parseNumber(argv[2], cpuSeconds) ||
      fcntl(kStreamFd, F_GETFD) < 0)
    return 64;
  setLimit(RLIMIT_CORE, 0, 0);
  if (cpuSeconds) setLimit(RLIMIT_CPU, cpuSeconds, cpuSeconds + 5);
  if (memory) {
    const uint64_t total = mappedBytes() + memory;
    setLimit(RLIMIT_AS, total, total);
  }
  try {
    StreamWriter writer(kStreamFd);
    work(std::vector<std::string>(argv + 3, argv + argc), writer);
    writer.flush();
  } catch (...) {
    return 1;
  }
  return 0;
}

}  // namespace korvel::access
