// Damaged Access files: every read of a mutant of a sound file either gives
// the whole table, exactly as the sound file gives it, or the file's format
// error. No crash, no part of the rows, and nothing on stdout or stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "access/mdbtable.h"
#include "definitions.h"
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

// One column as a read gives it, bit for bit: its name, kind and size, then
// every value.
std::string serializedColumn(const TableData& data, size_t column) {
  std::ostringstream out;
  const TableColumn& header = data.columns.at(column);
  out << header.name << ' ' << int(header.kind) << ' ' << header.size << '\n';
  const ColumnValues& values = data.values.at(column);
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
  return out.str();
}

// Everything a read gives, bit for bit.
std::string serialized(const TableData& data) {
  std::string out = data.name + '\n' + std::to_string(data.rowCount) + '\n';
  for (size_t column = 0; column < data.columns.size(); ++column)
    out += serializedColumn(data, column) + '\n';
  return out;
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

// Column entries of table definitions that do not fit the definition's own
// counts or its row layout: each gives the format error at the open, before a
// row is decoded. Entries a sound file can carry (the slots of a deleted
// column) read as before.
class DefinitionEntries : public DamagedFiles {
 protected:
  static void set16(std::string& bytes, size_t at, unsigned value) {
    bytes[at] = char(value & 0xff);
    bytes[at + 1] = char(value >> 8);
  }
  static unsigned get16(const std::string& bytes, size_t at) {
    return uint8_t(bytes[at]) | unsigned(uint8_t(bytes[at + 1])) << 8;
  }
};

TEST_F(DefinitionEntries, EntriesOutsideTheDefinitionGiveTheFormatError) {
  const std::string path = dir_.file("datalar.mdb");
  mdb::writeDatabase(
      path, {accountCards(300), testing::sourceTable("stoklar"), testing::sourceTable("taksit")});
  const std::string sound = fileBytes(path);
  const TableData reference = readTable(path, "carikartlar");
  const std::vector<mdb::Definition> all = mdb::definitions(sound);
  const mdb::Definition& cards = mdb::definitionWith(all, "FAX");
  const mdb::Definition& catalog = all.at(0);
  ASSERT_EQ(catalog.page, 2u);
  const auto at = [&](const mdb::Definition& definition, const std::string& column) {
    return mdb::columnEntry(definition, column).offset;
  };
  // The fixed column furthest into the fixed area.
  size_t lastFixed = 0;
  for (const mdb::ColumnEntry& entry : cards.columns)
    if (entry.fixed && (lastFixed == 0 || get16(sound, entry.offset + mdb::entry::kFixedOffset) >
                                              get16(sound, lastFixed + mdb::entry::kFixedOffset)))
      lastFixed = entry.offset;
  ASSERT_NE(lastFixed, 0u);
  const unsigned varSlots = get16(sound, cards.header + 43);
  const unsigned faxSlot = get16(sound, at(cards, "FAX") + mdb::entry::kVarIndex);
  // The flipped bit of the field: FAX's slot moves far past the table's slots.
  ASSERT_LT(faxSlot, 0x80u);
  ASSERT_GE((faxSlot ^ 0x80u), varSlots);

  using namespace mdb::entry;
  const struct {
    const char* what;
    std::function<void(std::string&)> change;
  } damaged[] = {
      {"FAX's variable-column slot with bit 0x80 flipped",
       [&](std::string& b) { b[at(cards, "FAX") + kVarIndex] ^= char(0x80); }},
      {"two variable columns in one slot",
       [&](std::string& b) {
         set16(b, at(cards, "FAX") + kVarIndex, get16(b, at(cards, "MAIL") + kVarIndex));
       }},
      {"a column number past the column slots",
       [&](std::string& b) { set16(b, at(cards, "MAIL") + kNumber, cards.columns.size()); }},
      {"two columns with one number",
       [&](std::string& b) {
         set16(b, at(cards, "UNVANI") + kNumber, get16(b, at(cards, "KODU") + kNumber));
       }},
      {"a type no reader knows", [&](std::string& b) { b[at(cards, "SEMT") + kType] = 0x0D; }},
      {"a fixed value past the largest row a page holds",
       [&](std::string& b) { set16(b, at(cards, "KODU") + kFixedOffset, 0x0FF0); }},
      {"two fixed values sharing bytes",
       [&](std::string& b) {
         set16(b, at(cards, "ALACAKBAKIYE") + kFixedOffset,
               get16(b, at(cards, "KODU") + kFixedOffset) + 2);
       }},
      {"a gap in the fixed area of a table that never lost a column",
       [&](std::string& b) {
         set16(b, lastFixed + kFixedOffset, get16(b, lastFixed + kFixedOffset) + 4);
       }},
      {"a fixed value shorter than its type",
       [&](std::string& b) { set16(b, at(cards, "KODU") + kLength, 2); }},
      {"a variable column marked fixed",
       [&](std::string& b) { b[at(cards, "FAX") + kFlags] |= 0x01; }},
      {"a fixed column marked variable",
       [&](std::string& b) { b[at(cards, "ALACAKBAKIYE") + kFlags] &= ~0x01; }},
      {"the catalog's Name column past its slots",
       [&](std::string& b) { b[at(catalog, "Name") + kVarIndex] ^= char(0x80); }},
      {"two catalog columns with one number",
       [&](std::string& b) {
         set16(b, at(catalog, "Type") + kNumber, get16(b, at(catalog, "Id") + kNumber));
       }},
  };
  for (const auto& c : damaged) {
    std::string bytes = sound;
    c.change(bytes);
    writeBytes(path, bytes);
    try {
      readTable(path, "carikartlar");
      ADD_FAILURE() << c.what << ": read";
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()), "Unrecognized database format '" + path + "'.") << c.what;
    }
  }

  // A table that lost a column keeps its slot among the column slots and, for
  // a variable column, among the variable ones: the file reads as before.
  std::string bytes = sound;
  set16(bytes, cards.header + 41, get16(bytes, cards.header + 41) + 1);
  set16(bytes, cards.header + 43, varSlots + 1);
  writeBytes(path, bytes);
  EXPECT_EQ(serialized(readTable(path, "carikartlar")), serialized(reference));
}

// The bytes of an entry, by what a change to them can do to a read.
enum class EntryPart {
  Place,    // where a column's value lies in a row, or nothing the reader uses
  Meaning,  // what the value's bytes mean: a type of the same layout, the
            // auto-number flag, a decimal's scale, a text's declared length
};

EntryPart partOf(size_t byte, bool fixed, uint8_t flagsBefore, uint8_t flagsAfter) {
  using namespace mdb::entry;
  if (byte == kType || byte == kMisc || byte == kMisc + 1) return EntryPart::Meaning;
  if (byte == kFlags)
    return ((flagsBefore ^ flagsAfter) & 0x01) ? EntryPart::Place : EntryPart::Meaning;
  if ((byte == kLength || byte == kLength + 1) && !fixed) return EntryPart::Meaning;
  return EntryPart::Place;
}

// Bit flips and byte sets in the column entries of the table definitions, the
// catalog's among them. A change to where a value lies ends as the exact read
// or the format error. A change to what a column's bytes mean cannot be told
// from a sound definition (a long integer and a single take the same four
// bytes); it may change that one column and nothing else.
TEST_F(DefinitionEntries, EveryColumnEntryMutantReadsWholeOrGivesTheFormatError) {
  const std::string path = dir_.file("datalar.mdb");
  mdb::writeDatabase(
      path, {accountCards(120), testing::sourceTable("stoklar"), testing::sourceTable("taksit")});
  const std::string sound = fileBytes(path);
  // The table each definition is read through (the catalog's, through all).
  const std::vector<std::string> tables = {"carikartlar", "stoklar", "taksit"};
  std::map<std::string, TableData> reference;
  for (const std::string& table : tables) reference[table] = readTable(path, table);
  const auto tableOf = [&](const mdb::Definition& definition) -> std::string {
    for (const std::string& table : tables)
      if (definition.columns.front().name == reference[table].columns.front().name) return table;
    return "";
  };
  // The catalog's definition and those of the three tables.
  std::vector<mdb::Definition> all;
  for (const mdb::Definition& definition : mdb::definitions(sound))
    if (definition.page == 2 || !tableOf(definition).empty()) all.push_back(definition);
  ASSERT_EQ(all.size(), 4u);
  const std::string formatError = "Unrecognized database format '" + path + "'.";

  int whole = 0, formatErrors = 0, oneColumn = 0;
  std::vector<std::string> faults;
  std::mt19937 random(56);
  for (int i = 0; i < 600; ++i) {
    const mdb::Definition& definition = all[random() % all.size()];
    // The writer numbers the columns in entry order, so the entry's index is
    // the column's place in a read.
    const size_t column = random() % definition.columns.size();
    const mdb::ColumnEntry& entry = definition.columns[column];
    const size_t byte = random() % mdb::entry::kSize;
    std::string bytes = sound;
    char& target = bytes[entry.offset + byte];
    const uint8_t before = uint8_t(target);
    if (i % 2 == 0)
      target ^= char(1 << (random() % 8));
    else
      target = char(random() % 256);
    const uint8_t flagsAfter = uint8_t(bytes[entry.offset + mdb::entry::kFlags]);
    const uint8_t flagsBefore = uint8_t(sound[entry.offset + mdb::entry::kFlags]);
    writeBytes(path, bytes);

    const bool catalog = definition.page == 2;
    const std::string table = catalog ? tables[size_t(i) % tables.size()] : tableOf(definition);
    const std::string where = "mutant " + std::to_string(i) + ": " + table + "." + entry.name +
                              " byte " + std::to_string(byte) + " " + std::to_string(before) +
                              " -> " + std::to_string(uint8_t(bytes[entry.offset + byte])) + ": ";
    ASSERT_FALSE(table.empty()) << where;
    const TableData& expected = reference[table];
    try {
      const TableData read = readTable(path, table);
      if (serialized(read) == serialized(expected)) {
        ++whole;
        continue;
      }
      // The catalog's lookups take its columns by name and type: any change
      // there that a read lets through must leave the read as it was.
      const bool meaning =
          !catalog && partOf(byte, entry.fixed, flagsBefore, flagsAfter) == EntryPart::Meaning;
      bool othersWhole = meaning && read.rowCount == expected.rowCount &&
                         read.columns.size() == expected.columns.size();
      for (size_t c = 0; othersWhole && c < expected.columns.size(); ++c) {
        if (c == column)
          othersWhole = read.columns[c].name == expected.columns[c].name;
        else
          othersWhole = serializedColumn(read, c) == serializedColumn(expected, c);
      }
      if (othersWhole)
        ++oneColumn;
      else
        faults.push_back(where + "read changed");
    } catch (const DataError& e) {
      if (e.what() == formatError)
        ++formatErrors;
      else
        faults.push_back(where + e.what());
    }
  }
  for (size_t i = 0; i < faults.size() && i < 20; ++i) ADD_FAILURE() << faults[i];
  EXPECT_EQ(faults.size(), 0u);
  // Both endings are met many times over.
  EXPECT_GT(whole, 50);
  EXPECT_GT(formatErrors, 50);
  std::printf("column entries: %d whole, %d format errors, %d with one column's meaning changed\n",
              whole, formatErrors, oneColumn);
}

}  // namespace
}  // namespace korvel::access
