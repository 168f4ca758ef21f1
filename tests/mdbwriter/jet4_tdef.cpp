// Column layout and the table definition (TDEF) pages.
#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

#include "jet4_table.h"
#include "jet4_text.h"

namespace korvel::mdb::jet4 {

namespace {

constexpr uint32_t kStructureTag = 0x1625;
constexpr uint16_t kGeneralSortOrder = 0x0409;
constexpr uint32_t kDefinitionHeaderSize = 63;
constexpr uint32_t kColumnBlockSize = 25;
constexpr uint32_t kContinuationHeader = 8;

constexpr uint8_t kFlagFixed = 0x01;
constexpr uint8_t kFlagUpdatable = 0x02;
constexpr uint8_t kFlagAutoLong = 0x04;
constexpr uint8_t kExtCompressedText = 0x01;

struct TypeInfo {
  uint8_t code;
  bool fixed;
  uint16_t length;  // bytes, for fixed types
};

// Gives each column type its type code, whether it is fixed, and its size in the fixed area.
// AutoNumber shares the long-integer code and is told apart by kFlagAutoLong. The 17 decimal bytes
// match the sign byte and four words that putDecimal writes.
TypeInfo typeInfo(ColumnType type) {
  switch (type) {
    case ColumnType::Boolean:
      return {0x01, true, 1};
    case ColumnType::Byte:
      return {0x02, true, 1};
    case ColumnType::Integer:
      return {0x03, true, 2};
    case ColumnType::LongInteger:
      return {0x04, true, 4};
    case ColumnType::Currency:
      return {0x05, true, 8};
    case ColumnType::Single:
      return {0x06, true, 4};
    case ColumnType::Double:
      return {0x07, true, 8};
    case ColumnType::DateTime:
      return {0x08, true, 8};
    case ColumnType::Text:
      return {0x0A, false, 0};
    case ColumnType::Memo:
      return {0x0C, false, 0};
    case ColumnType::AutoNumber:
      return {0x04, true, 4};
    case ColumnType::Decimal:
      return {0x10, true, 17};
  }
  // Reached only for a ColumnType value outside the listed enumerators.
  throw std::runtime_error("unknown column type");
}

// Names are compared without case, as Access does for plain letters.
std::u16string foldedName(const std::string& name) {
  std::u16string folded = utf8ToUtf16(name);
  for (char16_t& c : folded) {
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  }
  return folded;
}

}  // namespace

void checkObjectName(const std::string& name, const std::string& what) {
  // The limit counts UTF-16 code units, and malformed UTF-8 throws from utf8ToUtf16 before the
  // check.
  const std::u16string wide = utf8ToUtf16(name);
  if (wide.empty() || wide.size() > 64) {
    throw std::runtime_error(what + " name must have 1 to 64 characters: '" + name + "'");
  }
}

// The returned layout points into `table` and its columns vector, so the table must outlive the
// layout and keep its column count unchanged. Fixed columns get offsets in declaration order, and
// variable ones get offset-table slots in that same order.
TableLayout layoutTable(const Table& table, bool system) {
  checkObjectName(table.name, "table");
  if (table.columns.empty()) throw std::runtime_error("table '" + table.name + "' has no columns");
  if (table.columns.size() > 255) {
    throw std::runtime_error("table '" + table.name + "' has more than 255 columns");
  }
  TableLayout layout;
  layout.table = &table;
  layout.system = system;
  std::set<std::u16string> names;
  uint32_t fixedSize = 0;
  for (const Column& column : table.columns) {
    checkObjectName(column.name, "column");
    // Duplicates are found on the folded name, so a clash that differs only in ASCII case is
    // caught.
    if (!names.insert(foldedName(column.name)).second) {
      throw std::runtime_error("table '" + table.name + "' has two columns named '" + column.name +
                               "'");
    }
    const TypeInfo info = typeInfo(column.type);
    ColumnLayout col;
    col.column = &column;
    col.typeCode = info.code;
    col.fixed = info.fixed;
    col.flags = info.fixed ? uint8_t(kFlagFixed | kFlagUpdatable) : kFlagUpdatable;
    if (column.type == ColumnType::AutoNumber) {
      col.flags |= kFlagAutoLong;
      layout.hasAutoNumber = true;
    }
    if (column.type == ColumnType::Decimal) {
      if (column.precision < 1 || column.precision > 28 || column.scale < 0 ||
          column.scale > column.precision) {
        throw std::runtime_error("decimal column '" + column.name +
                                 "' needs precision 1..28 and scale 0..precision");
      }
      // Precision goes in the low byte and scale in the high byte: precision 10 with scale 2 gives
      // 0x020A.
      col.misc = uint16_t(column.precision | (column.scale << 8));
    }
    if (info.fixed) {
      col.length = info.length;
      col.fixedOffset = uint16_t(fixedSize);
      // A Yes/No value lives in the null bitmap and takes no room in the row.
      if (column.type != ColumnType::Boolean) fixedSize += info.length;
    } else {
      col.varIndex = layout.varCount++;
      col.extFlags = kExtCompressedText;
      col.misc = kGeneralSortOrder;
      if (column.type == ColumnType::Text) {
        // A size of 0 means the largest, 255 characters. The stored length is two bytes per
        // character, so at most 510.
        const int size = column.size == 0 ? 255 : column.size;
        if (size < 1 || size > 255) {
          throw std::runtime_error("text column '" + column.name + "' size must be 1..255");
        }
        col.length = uint16_t(size * 2);
      }
    }
    layout.columns.push_back(col);
  }
  layout.fixedSize = uint16_t(fixedSize);
  return layout;
}

// Builds the definition as one contiguous buffer: a 63-byte header, one 25-byte block per column,
// then each name as a 16-bit byte count followed by UTF-16LE bytes, then the terminator. Splitting
// it onto pages is left to placeDefinition.
std::vector<uint8_t> tableDefinition(const TableLayout& layout, const TableState& state) {
  std::vector<uint8_t> d(kDefinitionHeaderSize, 0);
  d[0] = kPageTableDef;
  d[1] = 0x01;
  put32(&d[12], kStructureTag);
  put32(&d[16], state.rowCount);
  if (layout.hasAutoNumber) {
    put32(&d[20], state.nextAutoNumber);
    d[24] = 0x01;
  }
  // A system table gets one flag byte here and a user table another.
  d[40] = layout.system ? 0x53 : 0x4E;
  const uint16_t count = uint16_t(layout.columns.size());
  put16(&d[41], count);
  put16(&d[43], layout.varCount);
  // The column count appears twice in the header, and each block likewise carries the column
  // number twice.
  put16(&d[45], count);
  // No indexes: both index counts stay zero.
  put32(&d[55], state.usedMap);
  put32(&d[59], state.freeMap);

  for (uint16_t i = 0; i < count; ++i) {
    const ColumnLayout& col = layout.columns[i];
    uint8_t block[kColumnBlockSize] = {};
    block[0] = col.typeCode;
    put32(block + 1, kStructureTag);
    put16(block + 5, i);
    put16(block + 7, col.varIndex);
    put16(block + 9, i);
    put16(block + 11, col.misc);
    block[15] = col.flags;
    block[16] = col.extFlags;
    put16(block + 21, col.fixedOffset);
    put16(block + 23, col.length);
    d.insert(d.end(), block, block + kColumnBlockSize);
  }
  for (const ColumnLayout& col : layout.columns) {
    const std::vector<uint8_t> name = utf16Bytes(utf8ToUtf16(col.column->name));
    append16(d, uint32_t(name.size()));
    d.insert(d.end(), name.begin(), name.end());
  }
  append16(d, 0xFFFF);  // no per-column usage maps follow
  // The stored length leaves out the 8 bytes that open the page.
  put32(&d[8], uint32_t(d.size() - kContinuationHeader));
  return d;
}

// The first page holds kPageSize bytes of the buffer, and each continuation page holds kPageSize
// minus its 8-byte header. So a definition one byte over a page needs 2 pages.
uint32_t definitionPageCount(size_t definitionSize) {
  if (definitionSize <= kPageSize) return 1;
  const size_t perPage = kPageSize - kContinuationHeader;
  return uint32_t(1 + (definitionSize - kPageSize + perPage - 1) / perPage);
}

// Copies the buffer across consecutive pages, then writes each page's type, free byte count and
// next page number, with 0 on the last. On the first page, bytes 2 to 7 of the buffer, left zero
// by tableDefinition, take the free count and next page.
void placeDefinition(PageStore& store, uint32_t firstPage, const std::vector<uint8_t>& definition) {
  const uint32_t pages = definitionPageCount(definition.size());
  size_t done = 0;
  for (uint32_t k = 0; k < pages; ++k) {
    uint8_t* p = store.page(firstPage + k);
    size_t take;
    uint32_t used;
    if (k == 0) {
      take = std::min<size_t>(definition.size(), kPageSize);
      std::memcpy(p, definition.data(), take);
      used = uint32_t(take);
    } else {
      take = std::min<size_t>(definition.size() - done, kPageSize - kContinuationHeader);
      std::memcpy(p + kContinuationHeader, definition.data() + done, take);
      used = uint32_t(take + kContinuationHeader);
    }
    done += take;
    p[0] = kPageTableDef;
    p[1] = 0x01;
    put16(p + 2, kPageSize - used);
    put32(p + 4, k + 1 < pages ? firstPage + k + 1 : 0);
  }
}

}  // namespace korvel::mdb::jet4
