// Running a parser that cannot be trusted with its input in a program of its
// own: the child writes what it decodes into a pipe, the parent reads and
// checks it. Whatever the child does with a damaged input (a crash, a loop, a
// wild allocation, output of its own) ends here as a failed run, never in the
// parent. The child is started with exec, never a bare fork of the caller: it
// inherits none of the caller's threads, nor the locks they might hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel::access {

// The child's end of the pipe: buffered binary writes.
class StreamWriter {
 public:
  explicit StreamWriter(int fd);
  ~StreamWriter();
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;

  void bytes(const void* data, size_t size);
  void u8(uint8_t value) { bytes(&value, 1); }
  void u32(uint32_t value) { bytes(&value, 4); }
  void u64(uint64_t value) { bytes(&value, 8); }
  void i64(int64_t value) { bytes(&value, 8); }
  void f64(double value) { bytes(&value, 8); }
  void text(const std::string& value);  // u32 length, then the bytes
  void flush();

 private:
  int fd_;
  std::unique_ptr<char[]> buffer_;  // left unset: only what is used is touched
  size_t used_ = 0;
};

// The parent's end: every read either gets all its bytes or throws
// BrokenStream (the child ended early, sent more than allowed, or went quiet).
struct BrokenStream {};

class StreamReader {
 public:
  StreamReader(int fd, uint64_t limit);
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  void bytes(void* data, size_t size);
  uint8_t u8() {
    if (begin_ == end_ && !fill()) throw BrokenStream{};
    return uint8_t(buffer_[begin_++]);
  }
  uint32_t u32() { return fixed<uint32_t>(); }
  uint64_t u64() { return fixed<uint64_t>(); }
  int64_t i64() { return fixed<int64_t>(); }
  double f64() { return fixed<double>(); }
  std::string text();
  // The same text written at the end of out.
  void appendText(std::string& out);
  // Whether the child has closed the pipe with nothing more in it.
  bool atEnd();
  // Bytes received so far.
  uint64_t received() const { return total_; }

 private:
  bool fill();  // false at the end of the stream
  template <typename T>
  T fixed() {
    T value;
    if (end_ - begin_ >= sizeof value) {
      std::memcpy(&value, buffer_.get() + begin_, sizeof value);
      begin_ += sizeof value;
    } else {
      bytes(&value, sizeof value);
    }
    return value;
  }

  int fd_;
  uint64_t limit_;      // the most bytes the stream may carry
  uint64_t total_ = 0;  // bytes received so far
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

struct ChildLimits {
  uint64_t memory = 0;       // bytes of address space beyond what the child maps as it starts
  unsigned cpuSeconds = 0;   // processor time
  uint64_t streamBytes = 0;  // the most the child may send
};

// The child program could not be started: no pipe, no process, or no program
// to run (`error` is the system's errno).
struct CannotStart {
  int error;
};

// The stream's end in the child program.
constexpr int kStreamFd = 3;

// Starts `program` with `arguments` after the limits, its standard streams on
// /dev/null, its stream's end on kStreamFd and no other descriptor, signals at
// their defaults and none blocked. The parent runs `parent` on the reader,
// then waits for the child. Returns true only when `parent` returned, the
// whole stream was read and the child ended with status 0; false for every
// other ending, the child always reaped. Throws CannotStart when there is no
// child to wait for, and when the child ended with status 127 having sent
// nothing: the system found the program but could not load it (a library
// missing), as ld.so reports; the program itself never ends so.
bool runIsolated(const std::string& program, const std::vector<std::string>& arguments,
                 const std::function<void(StreamReader&)>& parent, const ChildLimits& limits);

// The child program's main: sets its limits from the arguments runIsolated
// put first (no core files either), then runs `work` with the arguments that
// follow and a writer on the stream. Returns the exit status: 0 when `work`
// returned, 1 when it threw, 64 for arguments that runIsolated did not make.
int childMain(int argc, char** argv,
              const std::function<void(const std::vector<std::string>&, StreamWriter&)>& work);

}  // namespace korvel::access
