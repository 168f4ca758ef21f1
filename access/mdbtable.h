// Reading one table of an Access file through libmdb: its columns with their
// kinds, and every row in file order, decoded from the stored bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/codepage.h"
#include "dataset/field.h"

namespace korvel::access {

struct TableColumn {
  std::string name;  // UTF-8
  FieldKind kind = FieldKind::Unknown;
  int size = 0;  // characters, for text columns
};

// The texts of one column in one block, each row's text ending where the next
// begins: no allocation per text.
class TextColumn {
 public:
  void reserve(size_t rows) { ends_.reserve(rows); }
  void push_back(std::string_view text) {
    bytes_.append(text);
    ends_.push_back(bytes_.size());
  }
  void emplace_back() { ends_.push_back(bytes_.size()); }
  // The block to append the next text to, then end() to close it.
  std::string& block() { return bytes_; }
  void end() { ends_.push_back(bytes_.size()); }
  size_t size() const { return ends_.size(); }
  std::string_view operator[](size_t row) const {
    const size_t begin = row == 0 ? 0 : ends_[row - 1];
    return std::string_view(bytes_).substr(begin, ends_[row] - begin);
  }
  std::string_view at(size_t row) const {
    if (row >= ends_.size()) throw std::out_of_range("TextColumn::at");
    return (*this)[row];
  }

 private:
  std::string bytes_;
  std::vector<size_t> ends_;
};

// The values of one column, kept by what they are: whole numbers (SmallInt,
// Integer, Word, AutoInc, Boolean), real numbers (Float, Currency, BCD and day
// numbers) or texts (UTF-8 in the system's code page; raw bytes for binary data).
struct ColumnValues {
  enum class Store { Integer, Real, Text };
  Store store = Store::Text;
  std::vector<int64_t> integers;
  std::vector<double> reals;
  TextColumn texts;
  std::vector<bool> nulls;
};

struct TableData {
  std::string name;
  std::vector<TableColumn> columns;
  std::vector<ColumnValues> values;  // one per column
  size_t rowCount = 0;

  std::optional<FieldValue> value(size_t column, size_t row) const;
};

// The Access reader: korvel-mdbread in the folder of the running program's own
// file (never looked up on PATH or in the working folder).
std::string readerProgram();
// For tests: reads start `path` instead; an empty path goes back to the reader
// beside the program.
void useReaderProgram(const std::string& path);

// Checks that the path names a readable Access file; DataError otherwise.
void checkAccessFile(const std::string& path);
// Reads the table (name compared without regard to case) of the Access file,
// whole: DataError for a missing or unreadable file, a file that is not an
// Access database or is damaged (the format error: a page that cannot be read,
// a row that cannot be found or decoded, fewer or more rows than the table
// definition states), a missing table, and an Access reader that cannot be
// started ("Cannot start the Access reader '<path>': <reason>.").
TableData readTable(const std::string& path, const std::string& tableName);

}  // namespace korvel::access
