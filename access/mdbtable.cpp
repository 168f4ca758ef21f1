// Reads an Access table. libmdb trusts what it finds in the file, so it runs
// in a program of its own, the Access reader korvel-mdbread beside the running
// program (isolated.h, reader_main.cpp): it walks the table and sends every
// value through a pipe (mdbwalk.h), and this side takes the table only when
// the reader sent all of it and ended cleanly. A crash, a loop, a runaway
// allocation or a row count that does not add up in the reader all end here
// as the file's format error; libmdb's own messages go nowhere. A reader that
// cannot be started has an error of its own.
#include "access/mdbtable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "access/isolated.h"
#include "access/mdbwalk.h"

namespace korvel::access {

namespace {

// The newest file version libmdb knows (Access 2019).
constexpr unsigned kLastVersion = 6;

constexpr const char* kReaderName = "korvel-mdbread";

// The reader that tests put in place of the one beside the program.
std::string& readerOverride() {
  static std::string path;
  return path;
}

std::string cannotStart(const std::string& reader, int error) {
  return "Cannot start the Access reader '" + reader + "': " + std::strerror(error) + ".";
}

std::string unrecognizedFormat(const std::string& path) {
  return "Unrecognized database format '" + path + "'.";
}

std::string cannotOpen(const std::string& path, int error) {
  return "Cannot open the file '" + path + "': " + std::strerror(error) + ".";
}

// What the child may use and send for a file of this size: far more than a
// sound file needs (one table's values, each at most a few times the bytes it
// takes in the file), yet bounded.
ChildLimits limitsFor(uint64_t fileSize) {
  ChildLimits limits;
  limits.memory = (uint64_t(1) << 30) + 4 * fileSize;
  limits.cpuSeconds = unsigned(60 + fileSize / (1 << 20));
  limits.streamBytes = (uint64_t(64) << 20) + 256 * fileSize;
  return limits;
}

// The table as the child sent it; BrokenStream for anything out of shape.
void receiveTable(StreamReader& in, uint64_t limit, bool& found, TableData& data) {
  const uint8_t mark = in.u8();
  found = mark == kFound;
  if (!found) {
    if (mark != kMissing || in.u8() != kEnd) throw BrokenStream{};
    return;
  }
  data.name = in.text();
  const uint32_t columnCount = in.u32();
  if (columnCount == 0 || columnCount > limit) throw BrokenStream{};
  for (uint32_t i = 0; i < columnCount; ++i) {
    TableColumn column;
    column.name = in.text();
    const uint8_t kind = in.u8();
    if (kind > uint8_t(FieldKind::Boolean)) throw BrokenStream{};
    column.kind = FieldKind(kind);
    column.size = int(in.u32());
    const uint8_t store = in.u8();
    if (store > uint8_t(ColumnValues::Store::Text)) throw BrokenStream{};
    ColumnValues values;
    values.store = ColumnValues::Store(store);
    data.columns.push_back(std::move(column));
    data.values.push_back(std::move(values));
  }
  // Every value takes at least one byte of the stream.
  const uint64_t rows = in.u64();
  if (rows > limit / columnCount) throw BrokenStream{};
  for (ColumnValues& values : data.values) {
    values.nulls.reserve(rows);
    switch (values.store) {
      case ColumnValues::Store::Integer:
        values.integers.reserve(rows);
        break;
      case ColumnValues::Store::Real:
        values.reals.reserve(rows);
        break;
      case ColumnValues::Store::Text:
        values.texts.reserve(rows);
        break;
    }
  }
  for (uint64_t row = 0; row < rows; ++row) {
    for (ColumnValues& values : data.values) {
      const uint8_t tag = in.u8();
      values.nulls.push_back(tag == kNull);
      switch (values.store) {
        case ColumnValues::Store::Integer:
          if (tag == kInteger)
            values.integers.push_back(in.i64());
          else if (tag == kNull || tag == kNo || tag == kYes)
            values.integers.push_back(tag == kYes ? 1 : 0);
          else
            throw BrokenStream{};
          break;
        case ColumnValues::Store::Real:
          if (tag == kReal)
            values.reals.push_back(in.f64());
          else if (tag == kNull)
            values.reals.push_back(0);
          else
            throw BrokenStream{};
          break;
        case ColumnValues::Store::Text:
          if (tag == kText) {
            in.appendText(values.texts.block());
            values.texts.end();
          } else if (tag == kNull)
            values.texts.emplace_back();
          else
            throw BrokenStream{};
          break;
      }
    }
  }
  data.rowCount = size_t(rows);
  if (in.u8() != kEnd) throw BrokenStream{};
}

}  // namespace

std::optional<FieldValue> TableData::value(size_t column, size_t row) const {
  const ColumnValues& stored = values[column];
  if (stored.nulls[row]) return std::nullopt;
  switch (stored.store) {
    case ColumnValues::Store::Integer:
      return FieldValue(stored.integers[row]);
    case ColumnValues::Store::Real:
      return FieldValue(stored.reals[row]);
    case ColumnValues::Store::Text:
      return FieldValue(std::string(stored.texts[row]));
  }
  return std::nullopt;
}

std::string readerProgram() {
  if (!readerOverride().empty()) return readerOverride();
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw DataError(cannotStart(kReaderName, error.value()));
  return (self.parent_path() / kReaderName).string();
}

void useReaderProgram(const std::string& path) { readerOverride() = path; }

void checkAccessFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw DataError("Could not find file '" + path + "'.");
    throw DataError(cannotOpen(path, errno));
  }
  if (S_ISDIR(status.st_mode)) throw DataError(cannotOpen(path, EISDIR));
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) throw DataError(cannotOpen(path, errno));
  // Page 0 of a Jet or ACE file: 00 01 00 00, the engine's name, the version
  // byte at 0x14 (0 for Jet 3 with 2 KB pages, 1 and up with 4 KB pages).
  unsigned char header[0x20] = {};
  const size_t got = std::fread(header, 1, sizeof header, file.get());
  const bool signature = got == sizeof header && header[0] == 0 && header[1] == 1 &&
                         header[2] == 0 && header[3] == 0 &&
                         (std::memcmp(header + 4, "Standard Jet DB", 16) == 0 ||
                          std::memcmp(header + 4, "Standard ACE DB", 16) == 0);
  const unsigned version = header[0x14];
  if (!signature || version > kLastVersion) throw DataError(unrecognizedFormat(path));
  const off_t pageSize = version == 0 ? 2048 : 4096;
  // The catalog sits on page 2: a shorter file cannot be a database.
  if (status.st_size < 3 * pageSize) throw DataError(unrecognizedFormat(path));
}

TableData readTable(const std::string& path, const std::string& tableName) {
  checkAccessFile(path);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw DataError(cannotOpen(path, errno));
  const ChildLimits limits = limitsFor(uint64_t(status.st_size));
  const std::string reader = readerProgram();
  bool found = false;
  TableData data;
  bool whole = false;
  try {
    whole = runIsolated(
        reader, {path, tableName},
        [&](StreamReader& in) { receiveTable(in, limits.streamBytes, found, data); }, limits);
  } catch (const CannotStart& e) {
    throw DataError(cannotStart(reader, e.error));
  }
  if (!whole) throw DataError(unrecognizedFormat(path));
  if (!found)
    throw DataError("The Microsoft Jet database engine cannot find the input table or query '" +
                    tableName + "'.  Make sure it exists and that its name is spelled correctly.");
  return data;
}

}  // namespace korvel::access
