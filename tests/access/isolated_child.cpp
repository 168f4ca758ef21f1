// A child program for the tests of the reading child: it does what its first
// argument names (the cases of isolated_test.cpp) through childMain, as the
// Access reader does.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "access/isolated.h"

namespace {

using korvel::access::StreamWriter;

void sendWord(StreamWriter& out) {
  out.text("tamam");
  out.flush();
}

void run(const std::string& what, StreamWriter& out) {
  if (what == "whole") {
    sendWord(out);
  } else if (what == "crash") {
    sendWord(out);
    raise(SIGSEGV);
  } else if (what == "abort") {
    std::abort();
  } else if (what == "status") {
    sendWord(out);
    _exit(3);
  } else if (what == "throw") {
    sendWord(out);
    throw std::runtime_error("thrown");
  } else if (what == "short") {
    out.u32(5);
    out.bytes("ta", 2);
  } else if (what == "more") {
    sendWord(out);
    out.u8(1);
  } else if (what == "flood") {
    for (;;) out.u64(0);
  } else if (what == "loop") {
    volatile unsigned long turns = 0;
    for (;;) turns = turns + 1;
  } else if (what == "allocate") {
    std::vector<char> wild(size_t(8) << 30, 'x');
    out.u8(uint8_t(wild.back()));
  } else if (what == "print") {
    std::printf("hex dump\n");
    std::fprintf(stderr, "Unrecognized format.\n");
    std::fflush(nullptr);
    if (write(1, "x", 1) < 0 || write(2, "y", 1) < 0) _exit(5);
    sendWord(out);
  } else if (what == "descriptors") {
    // Only the standard streams and the stream's own end are open.
    std::string open;
    for (int fd = 0; fd < 64; ++fd)
      if (fcntl(fd, F_GETFD) >= 0) open += std::to_string(fd) + " ";
    out.text(open);
  } else if (what == "limits") {
    rlimit core{}, cpu{};
    getrlimit(RLIMIT_CORE, &core);
    getrlimit(RLIMIT_CPU, &cpu);
    out.text(std::to_string(core.rlim_cur) + " " + std::to_string(cpu.rlim_cur));
  }
}

}  // namespace

int main(int argc, char** argv) {
  return korvel::access::childMain(
      argc, argv, [](const std::vector<std::string>& arguments, StreamWriter& out) {
        run(arguments.at(0), out);
      });
}
