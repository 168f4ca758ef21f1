// Tables in Jet 4 form: the table definition (TDEF) and the row encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet4_pages.h"
#include "mdbwriter.h"

namespace korvel::mdb::jet4 {

struct ColumnLayout {
  const Column* column = nullptr;
  uint8_t typeCode = 0;
  uint8_t flags = 0;
  uint8_t extFlags = 0;
  bool fixed = false;
  uint16_t length = 0;       // declared length in bytes (0 for memo)
  uint16_t fixedOffset = 0;  // fixed columns: offset in the fixed area
  uint16_t varIndex = 0;     // variable columns: slot in the offset table
  uint16_t misc = 0;         // sort order of text columns
};

struct TableLayout {
  const Table* table = nullptr;
  bool system = false;
  std::vector<ColumnLayout> columns;
  uint16_t fixedSize = 0;
  uint16_t varCount = 0;
  bool hasAutoNumber = false;
};

// Throws unless the name is usable for a table or column (`what`).
void checkObjectName(const std::string& name, const std::string& what);

// Checks the columns and works out where each one goes in a row.
TableLayout layoutTable(const Table& table, bool system);

struct TableState {
  uint32_t rowCount = 0;
  uint32_t nextAutoNumber = 1;
  uint32_t usedMap = 0;  // page/row of the usage map of the data pages
  uint32_t freeMap = 0;  // page/row of the map of pages with free space
};

// The whole definition, page header of the first page included.
std::vector<uint8_t> tableDefinition(const TableLayout& layout, const TableState& state);
// Number of pages the definition takes.
uint32_t definitionPageCount(size_t definitionSize);
// Puts the definition on its pages (consecutive, from firstPage), chaining them.
void placeDefinition(PageStore& store, uint32_t firstPage, const std::vector<uint8_t>& definition);

// Encodes rows of one table; long memo values go to the LVAL pages given.
class RowEncoder {
 public:
  RowEncoder(const TableLayout& layout, RowPages& lvalPages) : layout_(layout), lval_(lvalPages) {}
  // Encodes the row into `out` (replacing its contents).
  void encode(const std::vector<Value>& row, size_t rowIndex, std::vector<uint8_t>& out);
  uint32_t nextAutoNumber() const { return nextAutoNumber_; }

 private:
  void putFixed(const ColumnLayout& col, const Value& value, uint8_t* at);
  void appendVar(const ColumnLayout& col, const Value& value, std::vector<uint8_t>& out);
  void appendMemo(const std::u16string& text, std::vector<uint8_t>& out);
  // "table 't' row 3 column 'c'", for error messages.
  std::string where(const ColumnLayout& col) const;

  const TableLayout& layout_;
  RowPages& lval_;
  uint32_t nextAutoNumber_ = 1;
  std::vector<uint16_t> varOffsets_;
  std::vector<uint8_t> nullMask_;
  size_t rowIndex_ = 0;
};

}  // namespace korvel::mdb::jet4
