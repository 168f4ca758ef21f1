// The column entries of the table definitions in a Jet 4 file, found in its
// bytes: for tests that change a column's entry and read the file again.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korvel::mdb {

// A column's entry in a definition, as stored.
struct ColumnEntry {
  std::string name;    // ASCII letters as they are, any other character as '?'
  size_t offset = 0;   // of the entry's first byte in the file
  bool fixed = false;  // stored in the fixed area of a row
};

// The column entry block of each field, as the writer lays it out.
namespace entry {
constexpr size_t kSize = 25;
constexpr size_t kType = 0;
constexpr size_t kNumber = 5;        // 2 bytes
constexpr size_t kVarIndex = 7;      // 2 bytes
constexpr size_t kMisc = 11;         // 2 bytes: precision and scale, or a text's sort order
constexpr size_t kFlags = 15;        // 0x01 fixed, 0x04 auto-number
constexpr size_t kFixedOffset = 21;  // 2 bytes
constexpr size_t kLength = 23;       // 2 bytes
}  // namespace entry

struct Definition {
  size_t page = 0;
  size_t header = 0;  // file offset of the definition page
  std::vector<ColumnEntry> columns;
};

// Every one-page table definition of the file, page 2 (the catalog's) first.
std::vector<Definition> definitions(const std::string& fileBytes);

// The definition holding a column of that name; throws when there is none.
const Definition& definitionWith(const std::vector<Definition>& all, const std::string& column);
// The entry of that name in the definition; throws when there is none.
const ColumnEntry& columnEntry(const Definition& definition, const std::string& column);

}  // namespace korvel::mdb
