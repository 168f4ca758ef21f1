#include "access/tabledef.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace korvel::access {

namespace {

// The column types Access writes, and that the walk decodes or passes on as
// bytes. 0x0D and 0x0E are not column types; nothing past 0x14 exists.
bool knownType(int jetType) {
  return (jetType >= MDB_BOOL && jetType <= MDB_MEMO) || (jetType >= MDB_REPID && jetType <= 0x14);
}

}  // namespace

// The fewest, not the exact: a calculated column of Access 2010 wraps its
// value in more bytes.
int storedWidth(int jetType) {
  switch (jetType) {
    case MDB_BYTE:
      return 1;
    case MDB_INT:
      return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
    case MDB_COMPLEX:
      return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case 0x13:  // 64-bit integer
      return 8;
    case MDB_REPID:
      return 16;
    case MDB_NUMERIC:
      return 17;
    default:
      return 0;
  }
}

bool soundTableDefinition(MdbHandle* mdb, MdbTableDef* table) {
  const MdbFormatConstants* fmt = mdb->fmt;
  if (!table->columns || table->columns->len != table->num_cols || table->num_cols == 0)
    return false;
  // The column slots of a row, deleted columns included, stand beside the
  // variable slots and the column count in the definition's header.
  if (mdb_read_pg(mdb, table->entry->table_pg) != fmt->pg_size || mdb->pg_buf[0] != MDB_PAGE_TABLE)
    return false;
  const unsigned slots = mdb_get_int16(mdb->pg_buf, fmt->tab_num_cols_offset - 4);
  const unsigned varSlots = table->num_var_cols;
  if (table->num_cols > slots || varSlots > slots) return false;

  // The largest fixed area a row can have: a page holding that one row, less
  // the row's column count and its null bitmap.
  const int countBytes = IS_JET3(mdb) ? 1 : 2;
  const long fixedArea =
      long(fmt->pg_size) - (fmt->row_count_offset + 2 + 2) - countBytes - long(slots + 7) / 8;

  std::vector<bool> numberUsed(slots), varUsed(varSlots);
  std::vector<std::pair<long, long>> fixedBytes;  // [offset, end) of each fixed value
  unsigned varColumns = 0;
  for (unsigned i = 0; i < table->num_cols; ++i) {
    const MdbColumn* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    if (!knownType(column->col_type)) return false;
    if (column->col_num < 0 || unsigned(column->col_num) >= slots || numberUsed[column->col_num])
      return false;
    numberUsed[column->col_num] = true;
    if (!column->is_fixed) {
      // The offset a variable column carries means nothing (Jet 3 leaves
      // whatever was in the page there).
      if (column->var_col_num >= varSlots || varUsed[column->var_col_num]) return false;
      varUsed[column->var_col_num] = true;
      ++varColumns;
      continue;
    }
    // Fixed, whatever the type; the variable index it carries means nothing.
    const long offset = column->fixed_offset;
    const long size = column->col_size;  // 0 for Yes/No
    if (size < storedWidth(column->col_type) || offset < 0 || offset + size > fixedArea)
      return false;
    if (size > 0) fixedBytes.emplace_back(offset, offset + size);
  }
  std::sort(fixedBytes.begin(), fixedBytes.end());
  for (size_t i = 1; i < fixedBytes.size(); ++i)
    if (fixedBytes[i].first < fixedBytes[i - 1].second) return false;

  // A deleted column keeps its slot and its bytes in the rows. Without one,
  // the fixed columns fill the fixed area from its start, one after another,
  // and every variable slot belongs to a column.
  if (table->num_cols == slots) {
    if (varColumns != varSlots) return false;
    long end = 0;
    for (const auto& [offset, valueEnd] : fixedBytes) {
      if (offset != end) return false;
      end = valueEnd;
    }
  }
  return true;
}

}  // namespace korvel::access
