/*
 * Finds the table definitions of a Jet 4 file by walking its bytes in 4096-byte pages from page 2,
 * keeping each definition page whose continuation field is zero. For each one it records where
 * every column entry starts and whether the entry is fixed, then reads the names stored after the
 * entries. The two lookups return the first match in file order and throw runtime_error when there
 * is none.
 */
#include "definitions.h"

#include <cstdint>
#include <stdexcept>

namespace korvel::mdb {

namespace {

constexpr size_t kPage = 4096;

// Little-endian; at() throws out_of_range when a read would run past the end of the file.
unsigned get16(const std::string& bytes, size_t at) {
  return uint8_t(bytes.at(at)) | unsigned(uint8_t(bytes.at(at + 1))) << 8;
}

uint32_t get32(const std::string& bytes, size_t at) {
  return get16(bytes, at) | uint32_t(get16(bytes, at + 2)) << 16;
}

}  // namespace

std::vector<Definition> definitions(const std::string& fileBytes) {
  std::vector<Definition> found;
  // Only whole pages are scanned; a trailing partial page is skipped.
  for (size_t page = 2; (page + 1) * kPage <= fileBytes.size(); ++page) {
    const size_t base = page * kPage;
    // A definition page that does not go on to another one.
    if (fileBytes[base] != 0x02 || get32(fileBytes, base + 4) != 0) continue;
    Definition definition{page, base, {}};
    const unsigned count = get16(fileBytes, base + 45);
    const uint32_t realIndexes = get32(fileBytes, base + 51);
    // Column entries start after a 63-byte header plus 12 bytes for each real index counted at
    // offset 51, as this code reads the page.
    size_t at = base + 63 + size_t(realIndexes) * 12;
    for (unsigned i = 0; i < count; ++i, at += entry::kSize)
      definition.columns.push_back({"", at, (fileBytes.at(at + entry::kFlags) & 0x01) != 0});
    // The names follow the entries: a byte length, then UCS-2.
    for (ColumnEntry& column : definition.columns) {
      const unsigned length = get16(fileBytes, at);
      at += 2;
      // The length is in bytes, two per unit; an odd last byte is not read as a unit, yet at still
      // moves on by the full length.
      for (unsigned i = 0; i + 1 < length; i += 2) {
        const unsigned unit = get16(fileBytes, at + i);
        column.name += unit < 0x80 ? char(unit) : '?';
      }
      at += length;
    }
    found.push_back(std::move(definition));
  }
  return found;
}

const Definition& definitionWith(const std::vector<Definition>& all, const std::string& column) {
  for (const Definition& definition : all)
    for (const ColumnEntry& entry : definition.columns)
      if (entry.name == column) return definition;
  throw std::runtime_error("no table definition has a column '" + column + "'");
}

const ColumnEntry& columnEntry(const Definition& definition, const std::string& column) {
  for (const ColumnEntry& entry : definition.columns)
    if (entry.name == column) return entry;
  throw std::runtime_error("the definition has no column '" + column + "'");
}

}  // namespace korvel::mdb
