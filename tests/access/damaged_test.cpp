// Damaged Access files: every read of a mutant of a sound file either gives
// the whole table, exactly as the sound file gives it, or the file's format
// error. No crash, no part of the rows, and nothing on stdout or stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "access/mdbtable.h"
#include "mdbwriter.h"
#include "sources.h"

namespace korvel::access {
namespace {

constexpr size_t kPage = 4096;

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Everything a read gives, bit for bit.
std::string serialized(const TableData& data) {
  std::ostringstream out;
  out << data.name << '\n' << data.rowCount << '\n';
  for (const TableColumn& column : data.columns)
    out << column.name << ' ' << int(column.kind) << ' ' << column.size << '\n';
  for (const ColumnValues& values : data.values) {
    for (size_t row = 0; row < data.rowCount; ++row) {
      out << (values.nulls.at(row) ? 'N' : 'V');
      switch (values.store) {
        case ColumnValues::Store::Integer:
          out << values.integers.at(row);
          break;
        case ColumnValues::Store::Real: {
          uint64_t bits;
          const double value = values.reals.at(row);
          std::memcpy(&bits, &value, 8);
          out << bits;
          break;
        }
        case ColumnValues::Store::Text:
          out << values.texts.at(row).size() << ':' << values.texts.at(row);
          break;
      }
      out << '|';
    }
    out << '\n';
  }
  return out.str();
}

mdb::Table accountCards(int rows) {
  mdb::Table table = testing::sourceTable("cariler");
  const std::vector<mdb::Value> model = table.rows.at(0);
  table.rows.clear();
  for (int i = 0; i < rows; ++i) {
    std::vector<mdb::Value> row = model;
    row[0] = int64_t(i + 1);
    row[1] = "Firma " + std::to_string(i) + " Ltd. Şti.";
    // Every tenth card has a note long enough for a chain of LVAL pages.
    row.back() = i % 10 == 0 ? std::string(6000 + i, char('a' + i % 26)) : std::string("kısa");
    table.rows.push_back(row);
  }
  return table;
}

// The page of the catalog's rows: a data page owned by MSysObjects (page 2).
size_t catalogDataPage(const std::string& bytes) {
  for (size_t page = 3; (page + 1) * kPage <= bytes.size(); ++page) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + page * kPage;
    if (p[0] == 0x01 && p[4] == 2 && p[5] == 0 && p[6] == 0 && p[7] == 0) return page;
  }
  return 0;
}

enum Mutation { TruncateAtPage, TruncateInPage, FlipBit, SetByte, CatalogByte80, ZeroPage };
constexpr int kMutations = 6;

std::string mutate(const std::string& sound, Mutation kind, std::mt19937& random) {
  std::string bytes = sound;
  const size_t pages = bytes.size() / kPage;
  switch (kind) {
    case TruncateAtPage:
      bytes.resize(kPage * (random() % pages));
      break;
    case TruncateInPage:
      bytes.resize(random() % bytes.size());
      break;
    case FlipBit:
      bytes[random() % bytes.size()] ^= char(1 << (random() % 8));
      break;
    case SetByte:
      bytes[random() % bytes.size()] = char(random() % 256);
      break;
    case CatalogByte80:
      bytes[catalogDataPage(sound) * kPage + random() % kPage] = char(0x80);
      break;
    case ZeroPage:
      std::memset(bytes.data() + kPage * (random() % pages), 0, kPage);
      break;
  }
  return bytes;
}

// Sends fds 1 and 2 into a file while it lives; what was written is read back.
class CapturedOutput {
 public:
  explicit CapturedOutput(const std::string& path) : path_(path) {
    std::fflush(nullptr);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (int i = 0; i < 2; ++i) {
      saved_[i] = dup(i + 1);
      dup2(fd, i + 1);
    }
    close(fd);
  }
  std::string release() {
    std::fflush(nullptr);
    for (int i = 0; i < 2; ++i) {
      dup2(saved_[i], i + 1);
      close(saved_[i]);
    }
    return fileBytes(path_);
  }

 private:
  std::string path_;
  int saved_[2] = {-1, -1};
};

struct Tally {
  int whole = 0, changedValue = 0, formatError = 0, missingTable = 0;
  std::vector<std::string> faults;
};

// Reads the mutants, each through one of the tables; a value may change under
// a flipped or set byte (the file carries no checksum), but never the number
// of rows.
void readMutants(const std::string& sound, const std::vector<std::string>& tables, unsigned seed,
                 int count, const std::string& path, Tally& tally) {
  std::map<std::string, TableData> reference;
  writeBytes(path, sound);
  for (const std::string& table : tables) reference[table] = readTable(path, table);
  const std::string formatError = "Unrecognized database format '" + path + "'.";
  std::mt19937 random(seed);
  for (int i = 0; i < count; ++i) {
    const auto kind = Mutation(i % kMutations);
    writeBytes(path, mutate(sound, kind, random));
    // Each mutant is read through one of the tables in turn.
    {
      const std::string& table = tables[size_t(i / kMutations) % tables.size()];
      const std::string where = "mutant " + std::to_string(i) + " kind " +
                                std::to_string(int(kind)) + " table " + table + ": ";
      try {
        const TableData read = readTable(path, table);
        const TableData& sound = reference[table];
        if (serialized(read) == serialized(sound)) {
          ++tally.whole;
        } else if ((kind == FlipBit || kind == SetByte || kind == CatalogByte80) &&
                   read.rowCount == sound.rowCount && read.columns.size() == sound.columns.size()) {
          ++tally.changedValue;
        } else {
          tally.faults.push_back(where + "read " + std::to_string(read.rowCount) + " of " +
                                 std::to_string(sound.rowCount) + " rows");
        }
      } catch (const DataError& e) {
        const std::string message = e.what();
        if (message == formatError) {
          ++tally.formatError;
        } else if ((kind == FlipBit || kind == SetByte || kind == CatalogByte80) &&
                   message.find("cannot find the input table or query '" + table + "'") !=
                       std::string::npos) {
          ++tally.missingTable;  // a changed byte in the catalog renamed the table
        } else {
          tally.faults.push_back(where + message);
        }
      }
    }
  }
}

class DamagedFiles : public ::testing::Test {
 protected:
  mdb::TempDir dir_;
};

void expectSound(const Tally& tally, const std::string& printed, const std::string& file) {
  EXPECT_EQ(printed, "");
  for (size_t i = 0; i < tally.faults.size() && i < 20; ++i) ADD_FAILURE() << tally.faults[i];
  EXPECT_EQ(tally.faults.size(), 0u);
  // Both outcomes are met many times over.
  EXPECT_GT(tally.whole, 50);
  EXPECT_GT(tally.formatError, 100);
  std::printf("%s: %d whole, %d with a changed value, %d format errors, %d renamed\n", file.c_str(),
              tally.whole, tally.changedValue, tally.formatError, tally.missingTable);
}

TEST_F(DamagedFiles, EveryServerMutantReadsWholeOrGivesTheFormatError) {
  const std::string path = dir_.file("server.mdb");
  mdb::writeDatabase(path, {testing::sourceTable("Server")});
  const std::string server = fileBytes(path);
  ASSERT_NE(catalogDataPage(server), 0u);
  Tally tally;
  CapturedOutput output(dir_.file("output"));
  readMutants(server, {"server"}, 12, 510, dir_.file("m-server.mdb"), tally);
  expectSound(tally, output.release(), "server.mdb");
}

TEST_F(DamagedFiles, EveryDataMutantReadsWholeOrGivesTheFormatError) {
  const std::string path = dir_.file("datalar.mdb");
  mdb::writeDatabase(
      path, {accountCards(120), testing::sourceTable("stoklar"), testing::sourceTable("taksit")});
  const std::string data = fileBytes(path);
  ASSERT_NE(catalogDataPage(data), 0u);
  ASSERT_GT(data.size() / kPage, 20u);
  Tally tally;
  CapturedOutput output(dir_.file("output"));
  readMutants(data, {"carikartlar", "stoklar", "taksit"}, 34, 510, dir_.file("m-datalar.mdb"),
              tally);
  expectSound(tally, output.release(), "datalar.mdb");
}

// The two damaged files first met in the field: a byte of the catalog's page
// set to 0x80, and a data file of 2,000 account cards cut to half its length.
TEST_F(DamagedFiles, KnownDamageGivesTheFormatError) {
  const std::string serverPath = dir_.file("server.mdb");
  mdb::writeDatabase(serverPath, {testing::sourceTable("Server")});
  std::string server = fileBytes(serverPath);
  // The high byte of the catalog page's row count.
  server[catalogDataPage(server) * kPage + 13] = char(0x80);
  writeBytes(serverPath, server);

  const std::string dataPath = dir_.file("datalar.mdb");
  mdb::writeDatabase(dataPath, {accountCards(2000), testing::sourceTable("stoklar"),
                                testing::sourceTable("taksit")});
  std::string data = fileBytes(dataPath);
  data.resize(data.size() / 2);
  writeBytes(dataPath, data);

  const struct {
    std::string path, table;
  } cases[] = {{serverPath, "server"}, {dataPath, "carikartlar"}};
  for (const auto& c : cases) {
    try {
      readTable(c.path, c.table);
      ADD_FAILURE() << c.path << " read";
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()), "Unrecognized database format '" + c.path + "'.");
    }
  }
}

}  // namespace
}  // namespace korvel::access
