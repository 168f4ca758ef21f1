// Reads a whole .mdb file back through libmdb, for checking what was written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::mdb::testing {

struct ReadColumn {
  std::string name;
  int type = 0;  // libmdb's type code
  int size = 0;  // declared size in bytes
  bool autoNumber = false;
};

struct ReadCell {
  std::optional<std::string> text;  // libmdb's text of the value; nullopt for NULL
  // Stored bytes: the value of fixed-length and text columns, the long value
  // (read with mdb_ole_read) of memo columns.
  std::vector<uint8_t> raw;
};

struct ReadTable {
  std::string name;
  unsigned declaredRows = 0;  // row count kept in the table definition
  std::vector<ReadColumn> columns;
  std::vector<std::vector<ReadCell>> rows;
};

// User tables of the catalog, in catalog order. Throws if the file does not open.
std::vector<std::string> userTables(const std::string& path);

// Every row of a table, with dates as "YYYY-MM-DD HH:MM:SS".
ReadTable readTable(const std::string& path, const std::string& table);

// Runs a command and returns what it wrote on standard output; throws on failure.
std::string runCommand(const std::string& command);

// The command-line quoting of a path.
std::string shellQuoted(const std::string& text);

}  // namespace korvel::mdb::testing
