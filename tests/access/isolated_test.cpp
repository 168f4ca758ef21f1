// The reading child, a program of its own: only a whole stream from a child
// that ended cleanly counts; a crash, a loop, a runaway allocation, too much
// output or an early end all count as a failed run, the child is always
// reaped, and what the child prints reaches nobody. A child that cannot be
// started is an error of its own.
#include "access/isolated.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mdbwriter.h"

namespace korvel::access {
namespace {

const std::string kChild = ISOLATED_CHILD_PATH;

struct Case {
  const char* name;
  const char* what;  // the child's argument (isolated_child.cpp)
  bool whole;
};

const Case kCases[] = {
    {"a whole stream and a clean end", "whole", true},
    {"a crash after the stream", "crash", false},
    {"an abort", "abort", false},
    {"a failing status after the stream", "status", false},
    {"an exception after the stream", "throw", false},
    {"a stream cut short", "short", false},
    {"more than was asked for", "more", false},
    {"more than the stream may carry", "flood", false},
    {"a loop without end", "loop", false},
    {"an allocation beyond the memory allowed", "allocate", false},
    {"output of its own", "print", true},
};

ChildLimits smallLimits() {
  ChildLimits limits;
  limits.cpuSeconds = 1;
  limits.memory = uint64_t(256) << 20;
  limits.streamBytes = 1 << 16;
  return limits;
}

// The text the child sends, or "failed".
std::string textOf(const std::string& what, const ChildLimits& limits = smallLimits()) {
  std::string word;
  const bool whole = runIsolated(
      kChild, {what}, [&](StreamReader& in) { word = in.text(); }, limits);
  return whole ? word : "failed";
}

int openDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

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
  for (const Case& c : kCases) outcomes.push_back(std::string(c.name) + ": " + textOf(c.what));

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
              std::string(kCases[i].name) + (kCases[i].whole ? ": tamam" : ": failed"));
  // Every child has been reaped.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ReadingChild, StartsWithTheStreamAndTheLimitsOnly) {
  // Descriptors of the parent without close-on-exec stay behind.
  const int stray = open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  EXPECT_EQ(textOf("descriptors"), "0 1 2 3 ");
  close(stray);
  ChildLimits limits = smallLimits();
  limits.cpuSeconds = 7;
  EXPECT_EQ(textOf("limits", limits), "0 7");
}

TEST(ReadingChild, AParentThatStopsReadingEndsTheChild) {
  ChildLimits limits;
  limits.streamBytes = uint64_t(1) << 30;
  const bool whole = runIsolated(
      kChild, {"flood"},
      [](StreamReader& in) {
        in.u64();
        throw BrokenStream{};
      },
      limits);
  EXPECT_FALSE(whole);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(ReadingChild, AChildThatCannotStartIsAnErrorOfItsOwn) {
  mdb::TempDir dir;
  const std::string text = dir.file("not-a-program");
  std::ofstream(text) << "tamam\n";
  const struct {
    std::string program;
    int error;
  } cases[] = {{dir.file("missing"), ENOENT}, {text, EACCES}, {dir.path(), EACCES}};
  const int before = openDescriptors();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    bool parentRan = false;
    try {
      runIsolated(
          c.program, {"whole"}, [&](StreamReader&) { parentRan = true; }, smallLimits());
      ADD_FAILURE() << "started";
    } catch (const CannotStart& e) {
      EXPECT_EQ(e.error, c.error);
    }
    EXPECT_FALSE(parentRan);
  }
  // Nothing is left open or unreaped.
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace korvel::access
