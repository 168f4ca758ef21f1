// The reading child: only a whole stream from a child that ended cleanly
// counts; a crash, a loop, a runaway allocation, too much output or an early
// end all count as a failed run, the child is always reaped, and what the
// child prints reaches nobody.
#include "access/isolated.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "mdbwriter.h"

namespace korvel::access {
namespace {

struct Case {
  const char* name;
  std::function<void(StreamWriter&)> child;
  bool whole;
};

void sendWord(StreamWriter& out) {
  out.text("tamam");
  out.flush();
}

const Case kCases[] = {
    {"a whole stream and a clean end", [](StreamWriter& out) { sendWord(out); }, true},
    {"a crash after the stream",
     [](StreamWriter& out) {
       sendWord(out);
       raise(SIGSEGV);
     },
     false},
    {"an abort", [](StreamWriter&) { std::abort(); }, false},
    {"a failing status after the stream",
     [](StreamWriter& out) {
       sendWord(out);
       _exit(3);
     },
     false},
    {"a stream cut short",
     [](StreamWriter& out) {
       out.u32(5);
       out.bytes("ta", 2);
     },
     false},
    {"more than was asked for",
     [](StreamWriter& out) {
       sendWord(out);
       out.u8(1);
     },
     false},
    {"more than the stream may carry",
     [](StreamWriter& out) {
       for (int i = 0; i < 1000000; ++i) out.u64(uint64_t(i));
     },
     false},
    {"a loop without end",
     [](StreamWriter&) {
       volatile unsigned long turns = 0;
       for (;;) turns = turns + 1;
     },
     false},
    {"an allocation beyond the memory allowed",
     [](StreamWriter& out) {
       std::vector<char> wild(size_t(8) << 30, 'x');
       out.u8(uint8_t(wild.back()));
     },
     false},
    {"output of its own",
     [](StreamWriter& out) {
       std::printf("hex dump\n");
       std::fprintf(stderr, "Unrecognized format.\n");
       std::fflush(nullptr);
       if (write(1, "x", 1) < 0 || write(2, "y", 1) < 0) _exit(5);
       sendWord(out);
     },
     true},
};

TEST(ReadingChild, OnlyAWholeStreamFromACleanEndCounts) {
  mdb::TempDir dir;
  const std::string captured = dir.file("output");
  std::fflush(nullptr);
  const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int savedOut = dup(1), savedErr = dup(2);
  dup2(file, 1);
  dup2(file, 2);
  close(file);

  std::vector<std::string> outcomes;
  for (const Case& c : kCases) {
    ChildLimits limits;
    limits.cpuSeconds = 1;
    limits.memory = uint64_t(256) << 20;
    limits.streamBytes = 1 << 16;
    std::string word;
    const bool whole = runIsolated(
        c.child, [&](StreamReader& in) { word = in.text(); }, limits);
    outcomes.push_back(std::string(c.name) + (whole ? ": whole " + word : ": failed"));
  }

  std::fflush(nullptr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  std::ifstream in(captured);
  std::ostringstream printed;
  printed << in.rdbuf();
  EXPECT_EQ(printed.str(), "");

  for (size_t i = 0; i < std::size(kCases); ++i)
    EXPECT_EQ(outcomes[i],
              std::string(kCases[i].name) + (kCases[i].whole ? ": whole tamam" : ": failed"));
  // Every child has been reaped.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ReadingChild, AParentThatStopsReadingEndsTheChild) {
  ChildLimits limits;
  limits.streamBytes = uint64_t(1) << 30;
  const bool whole = runIsolated(
      [](StreamWriter& out) {
        for (;;) out.u64(0);
      },
      [](StreamReader& in) {
        in.u64();
        throw BrokenStream{};
      },
      limits);
  EXPECT_FALSE(whole);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace korvel::access
