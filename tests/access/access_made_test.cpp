// Files that Access itself wrote: every table reads whole through the reader,
// with the values that mdbtools' own mdb-export gives for them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "access/mdbtable.h"
#include "mdbwriter.h"

namespace korvel::access {
namespace {

// Wraps text in single quotes for the shell. Each single quote inside becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string run(const std::string& command) {
  // pclose is the deleter, so the pipe closes when run returns. If popen fails, the pointer is
  // null, the loop never runs, and the result is empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string out;
  char buffer[65536];
  size_t n;
  while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

// mdb-export's CSV: fields split at commas, quoted ones may hold anything
// (a doubled quote stands for one); NULL is the bare word.
std::vector<std::vector<std::optional<std::string>>> parseCsv(const std::string& text) {
  // Starts with one empty row so the first field has a row to join. Each newline after a field
  // opens the next row.
  std::vector<std::vector<std::optional<std::string>>> rows(1);
  size_t at = 0;
  while (at < text.size()) {
    std::optional<std::string> field;
    if (text[at] == '"') {
      std::string value;
      ++at;
      while (at < text.size()) {
        // Inside quotes, a doubled quote adds one quote and moves past both. A lone quote ends the
        // field, so commas and newlines before it stay in the value.
        if (text[at] == '"' && at + 1 < text.size() && text[at + 1] == '"') {
          value += '"';
          at += 2;
        } else if (text[at] == '"') {
          ++at;
          break;
        } else {
          value += text[at++];
        }
      }
      field = value;
    } else {
      // A bare field runs to the next comma or newline. With neither left, end is npos and substr
      // takes the rest of the text.
      const size_t end = text.find_first_of(",\n", at);
      const std::string bare = text.substr(at, end - at);
      at = end == std::string::npos ? text.size() : end;
      // The bare word NULL, which the -0 NULL option prints, stays an empty optional.
      if (bare != "NULL") field = bare;
    }
    rows.back().push_back(field);
    if (at < text.size() && text[at] == '\n') rows.emplace_back();
    // Steps past the comma or newline that ended the field. A trailing newline leaves an empty
    // last row, which is dropped below.
    if (at < text.size()) ++at;
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// Upper-case hex, two digits per byte, high nibble first: byte 0x3C gives "3C", the form -b hex
// prints.
std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// One value as mdb-export prints it, or where it cannot (dates that its
// calendar does not reach), an empty optional.
void expectSame(const TableData& data, size_t column, size_t row,
                const std::optional<std::string>& exported) {
  const auto value = data.value(column, row);
  const FieldKind kind = data.columns[column].kind;
  const std::string where = data.columns[column].name + " row " + std::to_string(row);
  // Text kinds are compared by emptiness first, since a NULL and an empty string both count as
  // empty on either side.
  if (kind == FieldKind::Memo || kind == FieldKind::WideString) {
    // mdb-export prints an empty text as NULL.
    const bool empty = !value || std::get<std::string>(*value).empty();
    EXPECT_EQ(empty, !exported || exported->empty()) << where;
    if (!empty && exported) {
      // The exported text passes through toCodePage before it is compared with the read value.
      EXPECT_EQ(std::get<std::string>(*value), toCodePage(*exported)) << where;
    }
    return;
  }
  // For every other kind, NULL must match exactly. ASSERT leaves the function on a mismatch, so
  // *exported is never read when it is empty.
  ASSERT_EQ(value.has_value(), exported.has_value()) << where;
  if (!value) return;
  switch (kind) {
    case FieldKind::Blob:
      EXPECT_EQ(hex(std::get<std::string>(*value)), *exported) << where;
      break;
    case FieldKind::Currency: {
      char text[64];
      // Currency is compared as text with four decimals: 12.5 prints as "12.5000".
      std::snprintf(text, sizeof text, "%.4f", std::get<double>(*value));
      EXPECT_EQ(text, *exported) << where;
      break;
    }
    case FieldKind::Float:
    case FieldKind::BCD: {
      const double mine = std::get<double>(*value);
      // The tolerance is relative above 1 and absolute below it: a value of 2500 may differ by
      // 0.0025, and a value of 0.3 by 1e-6.
      EXPECT_NEAR(mine, std::stod(*exported), 1e-6 * std::max(1.0, std::fabs(mine))) << where;
      break;
    }
    case FieldKind::DateTime: {
      // mdb-export prints the dates before 1900 as 1900-01-00.
      if (exported->rfind("1900-01-00", 0) == 0) break;
      const double mine = std::get<double>(*value);
      // Dates are held as a day count, so 1.0 / 86400 allows one second either way.
      EXPECT_NEAR(mine, mdb::parseDate(*exported), 1.0 / 86400) << where;
      break;
    }
    default:
      // The remaining kinds hold int64_t values, compared as decimal text.
      EXPECT_EQ(std::to_string(std::get<int64_t>(*value)), *exported) << where;
      break;
  }
}

TEST(FilesThatAccessWrote, EveryTableReadsAsMdbExportGivesIt) {
  const std::string folder = KORVEL_ACCESS_TESTDATA;
  for (const char* file : {"nwind.mdb", "DateTestDatabase.mdb"}) {
    SCOPED_TRACE(file);
    const std::string path = folder + "/" + file;
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0) << "missing test file " << path;
    std::vector<std::string> tables;
    // mdb-tables -1 prints one table per line. The loop below takes only lines that end in a
    // newline.
    const std::string listed = run(std::string(MDB_TABLES_PATH) + " -1 " + quoted(path));
    for (size_t at = 0, end; (end = listed.find('\n', at)) != std::string::npos; at = end + 1)
      tables.push_back(listed.substr(at, end - at));
    ASSERT_GE(tables.size(), 1u);
    for (const std::string& table : tables) {
      SCOPED_TRACE(table);
      const TableData data = readTable(path, table);
      const auto exported =
          parseCsv(run(std::string(MDB_EXPORT_PATH) + " -0 NULL -b hex -T '%Y-%m-%d %H:%M:%S' " +
                       quoted(path) + " " + quoted(table)));
      ASSERT_EQ(exported.size(), data.rowCount + 1);  // the header line and every row
      ASSERT_EQ(exported[0].size(), data.columns.size());
      for (size_t column = 0; column < data.columns.size(); ++column)
        EXPECT_EQ(exported[0][column].value_or(""), data.columns[column].name);
      for (size_t row = 0; row < data.rowCount; ++row) {
        ASSERT_EQ(exported[row + 1].size(), data.columns.size()) << "row " << row;
        for (size_t column = 0; column < data.columns.size(); ++column)
          expectSame(data, column, row, exported[row + 1][column]);
      }
    }
  }
}

}  // namespace
}  // namespace korvel::access
