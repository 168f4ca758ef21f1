// The Access reader, a program of its own beside the running program: found
// there and nowhere else, an error of its own when it cannot be started, and
// whole reads while other threads of the program keep taking library locks.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "access/mdbtable.h"
#include "sources.h"
#include "tests/support/lockhammer.h"

namespace korvel::testing {
namespace {

// Puts the reader back beside the program when the test ends.
struct ReaderOverride {
  explicit ReaderOverride(const std::string& path) { access::useReaderProgram(path); }
  ~ReaderOverride() { access::useReaderProgram(""); }
};

std::string openError(AccessDataSet& dataSet) {
  try {
    dataSet.open();
  } catch (const DataError& e) {
    return e.what();
  }
  return "opened";
}

TEST(AccessReader, SitsBesideTheRunningProgram) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(access::readerProgram(), (self.parent_path() / "korvel-mdbread").string());
}

TEST(AccessReader, OneThatCannotStartHasAnErrorOfItsOwn) {
  mdb::TempDir dir;
  mdb::writeDatabase(dir.file("datalar.mdb"), {sourceTable("cariler")});
  const std::string notAProgram = dir.file("korvel-mdbread-text");
  std::ofstream(notAProgram) << "#!/bin/sh\n";
  // Ends as the dynamic loader does when a library of the program is missing.
  const std::string notLoaded = dir.file("korvel-mdbread-unloadable");
  std::ofstream(notLoaded) << "#!/bin/sh\nexit 127\n";
  std::filesystem::permissions(notLoaded, std::filesystem::perms::owner_all);
  const struct {
    std::string reader;
    std::string reason;
  } cases[] = {{dir.file("korvel-mdbread"), "No such file or directory"},
               {notAProgram, "Permission denied"},
               {dir.path(), "Permission denied"},
               {notLoaded, "Can not access a needed shared library"}};
  for (const auto& c : cases) {
    ReaderOverride reader(c.reader);
    auto cariler = makeSource("cariler", dir.path());
    EXPECT_EQ(openError(*cariler),
              "Cannot start the Access reader '" + c.reader + "': " + c.reason + ".");
    EXPECT_FALSE(cariler->active());
  }

  // No descriptors left for the pipe: the file itself could still be opened.
  auto cariler = makeSource("cariler", dir.path());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowest = dup(0);
  ASSERT_GE(lowest, 0);
  close(lowest);
  rlimit tight = saved;
  tight.rlim_cur = rlim_t(lowest + 1);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const std::string error = openError(*cariler);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(error, "Cannot start the Access reader '" + access::readerProgram() +
                       "': Too many open files.");

  // The reader beside the program reads the same file.
  EXPECT_EQ(openError(*cariler), "opened");
}

TEST(AccessReader, ReadsWholeWhileOtherThreadsTakeLibraryLocks) {
  mdb::TempDir dir;
  mdb::writeDatabase(dir.file("server.mdb"), {sourceTable("Server")});
  mdb::writeDatabase(dir.file("datalar.mdb"),
                     {sourceTable("cariler"), sourceTable("stoklar"), sourceTable("taksit")});
  test::LockHammer hammer;
  for (int run = 0; run < 12; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    for (const std::string& name : sourceNames()) {
      const auto start = std::chrono::steady_clock::now();
      auto source = makeSource(name, dir.path());
      EXPECT_EQ(openError(*source), "opened") << name;
      // A child stuck on an inherited lock would wait here until the stream's
      // silence limit ran out.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << name;
    }
  }
}

}  // namespace
}  // namespace korvel::testing
