// Writes Access 2000 (Jet 4) .mdb files for the tests: user tables with their
// rows, readable by libmdb and the mdbtools command-line programs.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace korvel::mdb {

enum class ColumnType {
  Boolean,      // Yes/No, kept in the null bitmap; NULL is written as No
  Byte,         // 0..255
  Integer,      // 16-bit
  LongInteger,  // 32-bit
  Currency,     // fixed point, 4 decimals
  Single,       // 32-bit float
  Double,       // 64-bit float
  DateTime,     // day number, day 0 = 30 December 1899
  Text,         // up to `size` characters (1..255)
  Memo,         // long text, kept in LVAL pages when long
  AutoNumber,   // 32-bit with the auto-number flag; NULL takes the next number
  Decimal,      // scaled whole number of up to 28 digits (precision, scale)
};

struct Column {
  std::string name;  // UTF-8
  ColumnType type = ColumnType::Text;
  int size = 0;        // Text only: declared size in characters, 0 means 255
  int precision = 18;  // Decimal only: 1..28 digits in all
  int scale = 0;       // Decimal only: 0..precision digits after the point
};

// NULL, Yes/No, whole number, real number, UTF-8 text.
// Currency takes a double (rounded to 4 decimals) or a whole number;
// DateTime takes a day number or a text "YYYY-MM-DD" / "YYYY-MM-DD HH:MM:SS";
// Decimal takes a whole number, a double, or an exact text such as "-12.50".
using Value = std::variant<std::monostate, bool, int64_t, double, std::string>;

struct Table {
  std::string name;  // UTF-8
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;  // written in this order
};

// Writes the tables into a new file at `path`, replacing it.
// Throws std::runtime_error on bad input (unknown value kind for a column,
// text longer than its column, numbers out of range) or when writing fails.
void writeDatabase(const std::string& path, const std::vector<Table>& tables);

// Reads the JSON description used by the mdbwrite tool:
// {"tables":[{"name":..,"columns":[{"name":..,"type":"text","size":50},..],
//             "rows":[[..],..]}]}
// Type names: boolean byte integer long currency single double datetime text
// memo autonumber decimal ("precision" and "scale" for decimal). Throws std::runtime_error on a
// malformed description.
std::vector<Table> tablesFromJson(const std::string& jsonText);

// Access day number of a calendar date and time of day (local, no zone).
double dateToDays(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);
// Parses "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (also with 'T'); throws on anything else.
double parseDate(const std::string& text);

// A fresh empty folder under $TMPDIR (or /tmp).
std::string makeTempDir();

// A fresh folder that is removed with everything in it when this goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace korvel::mdb
