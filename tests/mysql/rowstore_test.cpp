// The row store over its real scratch file: rows that move to the file come
// back exactly, or the read raises the error, when writes to the file fail
// part-way (a file size limit stands in for a full disk), when the file is
// damaged behind the store's back, and the file is made where TMPDIR says.
#include "mysql/rowstore.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace korvel {
namespace {

// More than three times the memory the store keeps before it spills, so that
// it spills at least three times.
constexpr size_t kRows = 52000;
constexpr char kUnreadable[] = "Cannot read back the rows held in the temporary file";

// Row i of a three-column result whose first and third columns are kept: a
// 1,000-byte text of every byte value, a column left out, and every third
// row NULL, else a short text.
struct TestRow {
  std::string first, second, third;
  bool thirdNull;
};

TestRow testRow(size_t i) {
  TestRow row;
  row.first.resize(1000);
  uint64_t state = i * 0x9E3779B97F4A7C15ull + 1;
  for (char& c : row.first) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    c = static_cast<char>(state);
  }
  row.second = "left out";
  row.thirdNull = i % 3 == 0;
  row.third = "r" + std::to_string(i);
  return row;
}

void addRow(RowStore& store, size_t i) {
  const TestRow row = testRow(i);
  const char* texts[] = {row.first.data(), row.second.data(),
                         row.thirdNull ? nullptr : row.third.data()};
  const unsigned long lengths[] = {row.first.size(), row.second.size(), row.third.size()};
  store.addFetched(texts, lengths);
}

void resetStore(RowStore& store) { store.reset({0, 2}, 3); }

// "" when row i comes back exactly, else what differs; a read error escapes.
std::string differenceAt(const RowStore& store, size_t i) {
  Row out;
  store.load(i, out, [](size_t, std::string_view text) { return FieldValue(std::string(text)); });
  const TestRow row = testRow(i);
  const auto isText = [](const std::optional<FieldValue>& v, const std::string& text) {
    return v && std::holds_alternative<std::string>(*v) && std::get<std::string>(*v) == text;
  };
  if (out.size() != 3) return "row " + std::to_string(i) + ": wrong column count";
  if (!isText(out[0], row.first)) return "row " + std::to_string(i) + ": first column differs";
  if (out[1]) return "row " + std::to_string(i) + ": a left-out column has a value";
  if (row.thirdNull ? out[2].has_value() : !isText(out[2], row.third))
    return "row " + std::to_string(i) + ": third column differs";
  return "";
}

// "exact" when every row comes back exactly, "error" when a read raises the
// store's error (the rows before it exact), else what went wrong.
std::string readAll(const RowStore& store) {
  try {
    for (size_t i = 0; i < store.size(); ++i)
      if (std::string d = differenceAt(store, i); !d.empty()) return d;
    // Once more backwards: each block is read back again.
    for (size_t i = store.size(); i-- > 0;)
      if (std::string d = differenceAt(store, i); !d.empty()) return d;
  } catch (const DataError& e) {
    return e.what() == std::string(kUnreadable) ? "error" : std::string("other error: ") + e.what();
  }
  return "exact";
}

// The descriptors of this process that lead into `folder`.
std::vector<int> descriptorsInto(const std::string& folder) {
  std::vector<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (!ec && target.rfind(folder + "/", 0) == 0)
      found.push_back(std::stoi(entry.path().filename().string()));
  }
  return found;
}

off_t sizeOf(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? st.st_size : -1;
}

// Each test runs with TMPDIR set to a folder of its own, removed after it.
class RowStoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-rowstore-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const char* old = std::getenv("TMPDIR");
    if (old) oldTmpdir_ = old;
    setenv("TMPDIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    if (oldTmpdir_)
      setenv("TMPDIR", oldTmpdir_->c_str(), 1);
    else
      unsetenv("TMPDIR");
    std::filesystem::remove_all(folder_);
  }
  // The store's scratch file, -1 while it has none.
  int scratchFile() const {
    const std::vector<int> fds = descriptorsInto(folder_);
    return fds.size() == 1 ? fds[0] : -1;
  }
  std::string folder_;
  std::optional<std::string> oldTmpdir_;
};

TEST_F(RowStoreFile, IsMadeUnnamedInTheTmpdirFolderAndGoesWithTheStore) {
  RowStore store;
  resetStore(store);
  size_t i = 0;
  while (scratchFile() < 0 && i < kRows) addRow(store, i++);
  ASSERT_GE(scratchFile(), 0) << "no file in " << folder_ << " after " << i << " rows";
  EXPECT_GT(sizeOf(scratchFile()), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder_)) << "the scratch file has a name";
  EXPECT_EQ(readAll(store), "exact");
  resetStore(store);
  EXPECT_TRUE(descriptorsInto(folder_).empty());
}

TEST_F(RowStoreFile, RowsStayInMemoryWhenTheFolderTakesNoFile) {
  setenv("TMPDIR", (folder_ + "/missing").c_str(), 1);
  RowStore store;
  resetStore(store);
  for (size_t i = 0; i < kRows; ++i) addRow(store, i);
  EXPECT_TRUE(descriptorsInto(folder_).empty());
  EXPECT_EQ(readAll(store), "exact");
}

// Damage done to the file once all rows are in the store.
enum class Damage { FlippedByte, ZeroedPage, CutShort };

class DamagedFile : public RowStoreFile, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, RaisesTheErrorAndKeepsTheRowsInMemoryReadable) {
  RowStore store;
  resetStore(store);
  for (size_t i = 0; i < kRows; ++i) addRow(store, i);
  const int fd = scratchFile();
  ASSERT_GE(fd, 0);
  const off_t size = sizeOf(fd);
  switch (GetParam()) {
    case Damage::FlippedByte: {
      char c = 0;
      ASSERT_EQ(pread(fd, &c, 1, size / 2), 1);
      c ^= 0x20;
      ASSERT_EQ(pwrite(fd, &c, 1, size / 2), 1);
      break;
    }
    case Damage::ZeroedPage: {  // as if a page of a write never landed
      const std::string zeros(4096, '\0');
      ASSERT_EQ(pwrite(fd, zeros.data(), zeros.size(), 8192), 4096);
      break;
    }
    case Damage::CutShort:
      ASSERT_EQ(ftruncate(fd, size - 10), 0);
      break;
  }
  EXPECT_EQ(readAll(store), "error");
  // The last rows never left memory.
  EXPECT_EQ(differenceAt(store, kRows - 1), "");
}

INSTANTIATE_TEST_SUITE_P(RowStore, DamagedFile,
                         ::testing::Values(Damage::FlippedByte, Damage::ZeroedPage,
                                           Damage::CutShort),
                         [](const auto& info) {
                           switch (info.param) {
                             case Damage::FlippedByte:
                               return "FlippedByte";
                             case Damage::ZeroedPage:
                               return "ZeroedPage";
                             case Damage::CutShort:
                               break;
                           }
                           return "CutShort";
                         });

// Where the file of a store given all kRows rows ends after its first spill
// (the end of a block), and where it ends at last.
struct FileShape {
  off_t firstSpill = -1, last = -1;
};

// A file size limit (RLIMIT_FSIZE, with SIGXFSZ counted rather than fatal)
// stands in for a full disk: a write that reaches it is cut short there and
// the next is refused. `liftAfter` refused writes free it again; 0 never does.
enum class Place { None, InsideABlock, AtABlockStart, AtTheLastPartialPage };
struct WriteLimit {
  const char* name;
  Place place;
  int liftAfter;
};

volatile sig_atomic_t refusedWrites = 0;
void countRefusal(int) { refusedWrites = refusedWrites + 1; }

struct Outcome {
  std::string reading;  // as readAll tells it, or how the child ended
  long refusals = 0;
  long long fileSize = -1;
};

class FailingWrites : public RowStoreFile, public ::testing::WithParamInterface<WriteLimit> {
 protected:
  FileShape measure() {
    FileShape shape;
    RowStore store;
    resetStore(store);
    for (size_t i = 0; i < kRows; ++i) {
      addRow(store, i);
      if (shape.firstSpill < 0 && scratchFile() >= 0) shape.firstSpill = sizeOf(scratchFile());
    }
    shape.last = sizeOf(scratchFile());
    return shape;
  }

  // Fills and reads a store in a child process under the limit.
  Outcome runLimited(off_t limit, int liftAfter) {
    int fds[2];
    if (pipe(fds) != 0) return {"no pipe"};
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      struct sigaction action {};
      action.sa_handler = countRefusal;
      sigaction(SIGXFSZ, &action, nullptr);
      struct rlimit free {};
      getrlimit(RLIMIT_FSIZE, &free);
      struct rlimit limited = free;
      if (limit > 0) limited.rlim_cur = static_cast<rlim_t>(limit);
      setrlimit(RLIMIT_FSIZE, &limited);
      RowStore store;
      resetStore(store);
      bool lifted = false;
      for (size_t i = 0; i < kRows; ++i) {
        addRow(store, i);
        if (liftAfter > 0 && !lifted && refusedWrites >= liftAfter)
          lifted = setrlimit(RLIMIT_FSIZE, &free) == 0;
      }
      const std::string report = readAll(store) + "\n" + std::to_string(refusedWrites) + "\n" +
                                 std::to_string(static_cast<long long>(sizeOf(scratchFile())));
      const bool sent =
          write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
      _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      report.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return {"the child ended with status " + std::to_string(status)};
    Outcome outcome;
    const size_t a = report.find('\n'), b = report.find('\n', a + 1);
    outcome.reading = report.substr(0, a);
    outcome.refusals = std::stol(report.substr(a + 1, b - a - 1));
    outcome.fileSize = std::stoll(report.substr(b + 1));
    return outcome;
  }
};

TEST_P(FailingWrites, EveryRowComesBackExactlyOrTheErrorIsRaised) {
  static const FileShape shape = measure();
  ASSERT_GT(shape.firstSpill, 4096);
  ASSERT_GT(shape.last, shape.firstSpill);
  const WriteLimit& c = GetParam();
  off_t limit = 0;
  switch (c.place) {
    case Place::None:
      break;
    case Place::InsideABlock:
      limit = shape.firstSpill / 2 + 4321;
      break;
    case Place::AtABlockStart:  // the second spill's first block starts there
      limit = shape.firstSpill;
      break;
    case Place::AtTheLastPartialPage:  // what a 4 KiB write buffer would still hold
      limit = (shape.firstSpill - 1) / 4096 * 4096;
      break;
  }
  const Outcome outcome = runLimited(limit, c.liftAfter);
  if (c.place == Place::None) {
    EXPECT_EQ(outcome.reading, "exact");
    EXPECT_EQ(outcome.refusals, 0);
    EXPECT_EQ(outcome.fileSize, shape.last);
  } else if (c.liftAfter == 0) {
    EXPECT_TRUE(outcome.reading == "exact" || outcome.reading == "error") << outcome.reading;
    EXPECT_GE(outcome.refusals, 1) << "the limit was never reached";
    EXPECT_LE(outcome.fileSize, limit);
  } else {
    // Freed again: the blocks that could not be written go to the file later.
    EXPECT_EQ(outcome.reading, "exact");
    EXPECT_GE(outcome.refusals, c.liftAfter);
    EXPECT_GT(outcome.fileSize, limit);
  }
}

INSTANTIATE_TEST_SUITE_P(
    RowStore, FailingWrites,
    ::testing::Values(WriteLimit{"NoLimit", Place::None, 0},
                      WriteLimit{"InsideABlockForGood", Place::InsideABlock, 0},
                      WriteLimit{"InsideABlockFreedAfterOneRefusal", Place::InsideABlock, 1},
                      WriteLimit{"InsideABlockFreedAfterThreeRefusals", Place::InsideABlock, 3},
                      WriteLimit{"AtABlockStartForGood", Place::AtABlockStart, 0},
                      WriteLimit{"AtABlockStartFreed", Place::AtABlockStart, 1},
                      WriteLimit{"AtTheLastPartialPageForGood", Place::AtTheLastPartialPage, 0},
                      WriteLimit{"AtTheLastPartialPageFreed", Place::AtTheLastPartialPage, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel
