// Walks an Access table with libmdb in the reading child. The data pages come
// from the table's usage map, and every live row on them is cracked once and
// its values decoded from the stored bytes. Nothing is skipped quietly: a page
// that cannot be read, a row that cannot be found or decoded, and a row count
// other than the table definition's end the walk as Damaged. The catalog
// (MSysObjects) is walked the same way.
#include "access/mdbwalk.h"

#include <mdbtools.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "access/mdbtable.h"
#include "access/tabledef.h"

namespace korvel::access {

namespace {

FieldKind kindOf(const MdbColumn& column) {
  switch (column.col_type) {
    case MDB_BOOL:
      return FieldKind::Boolean;
    case MDB_BYTE:
      return FieldKind::Word;
    case MDB_INT:
      return FieldKind::SmallInt;
    case MDB_LONGINT:
      return column.is_long_auto ? FieldKind::AutoInc : FieldKind::Integer;
    case MDB_MONEY:
      return FieldKind::Currency;
    case MDB_FLOAT:
    case MDB_DOUBLE:
      return FieldKind::Float;
    case MDB_DATETIME:
      return FieldKind::DateTime;
    case MDB_BINARY:
    case MDB_OLE:
      return FieldKind::Blob;
    case MDB_TEXT:
      return FieldKind::WideString;
    case MDB_MEMO:
      return FieldKind::Memo;
    case MDB_NUMERIC:
      return FieldKind::BCD;
    default:
      return FieldKind::Unknown;  // replication ids, complex columns
  }
}

ColumnValues::Store storeOf(int jetType) {
  switch (jetType) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
      return ColumnValues::Store::Integer;
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_NUMERIC:
      return ColumnValues::Store::Real;
    default:
      return ColumnValues::Store::Text;
  }
}

struct HandleCloser {
  void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
  void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

// What a sound file can hold: its pages, and as many bytes of rows and of
// long values as the file has (each is stored once).
struct Budget {
  uint64_t fileSize = 0;
  uint64_t pageCount = 0;
  uint64_t rowBytes = 0;
  uint64_t longBytes = 0;
};

class RowDecoder {
 public:
  RowDecoder(MdbHandle* mdb, Budget& budget) : mdb_(mdb), budget_(budget) {}

  // Text (compressed or UCS-2) as UTF-8, as libmdb converts it.
  std::string rawText(const unsigned char* bytes, size_t length) {
    if (length == 0) return std::string();
    buffer_.resize(length * 3 + 16);
    const int written = mdb_unicode2ascii(mdb_, reinterpret_cast<const char*>(bytes), length,
                                          buffer_.data(), buffer_.size());
    return std::string(buffer_.data(), written > 0 ? size_t(written) : 0);
  }

  // The whole stored value of a memo or OLE column: inline in the row, in one
  // row of an LVAL page, or in a chain of such rows (each starting with the
  // page and row of the next). Every piece must lie on an LVAL page of the
  // file, and the pieces must add up to the declared length exactly.
  std::string longValue(int start, int size) {
    if (size < MDB_MEMO_OVERHEAD) throw Damaged{};
    unsigned char* header = mdb_->pg_buf + start;
    const uint32_t flags = static_cast<uint32_t>(mdb_get_int32(header, 0));
    const size_t declared = flags & 0x3fffffffu;
    budget_.longBytes += declared;
    if (budget_.longBytes > budget_.fileSize) throw Damaged{};
    if (flags & 0x80000000u) {
      if (size_t(size) - MDB_MEMO_OVERHEAD != declared) throw Damaged{};
      return std::string(reinterpret_cast<const char*>(header) + MDB_MEMO_OVERHEAD, declared);
    }
    const bool single = flags & 0x40000000u;
    int next = int(mdb_get_int32(header, 4));
    std::string bytes;
    while (bytes.size() < declared) {
      const unsigned char* piece = nullptr;
      size_t length = 0;
      lvalRow(next, piece, length);
      if (single) {
        bytes.assign(reinterpret_cast<const char*>(piece), length);
        break;
      }
      if (length < 4) throw Damaged{};
      next = int(mdb_get_int32(const_cast<unsigned char*>(piece), 0));
      bytes.append(reinterpret_cast<const char*>(piece) + 4, length - 4);
    }
    if (bytes.size() != declared) throw Damaged{};
    return bytes;
  }

  void send(MdbColumn* column, const MdbField& field, StreamWriter& out) {
    const unsigned char* page = mdb_->pg_buf;
    const int start = field.start;
    if (column->col_type == MDB_BOOL) {
      // A Yes/No value lives in the null bitmap: a set bit is Yes.
      out.u8(field.is_null ? kNo : kYes);
      return;
    }
    if (field.is_null) {
      out.u8(kNull);
      return;
    }
    // The value's bytes must lie on the page and be as many as its type takes.
    if (start < 0 || field.siz < storedWidth(column->col_type) ||
        start > mdb_->fmt->pg_size - field.siz)
      throw Damaged{};
    void* buf = mdb_->pg_buf;
    switch (column->col_type) {
      case MDB_BYTE:
        integer(out, page[start]);
        break;
      case MDB_INT:
        integer(out, int16_t(mdb_get_int16(buf, start)));
        break;
      case MDB_LONGINT:
      case MDB_COMPLEX:
        integer(out, int32_t(uint32_t(mdb_get_int32(buf, start))));
        break;
      case MDB_MONEY: {
        // A 64-bit whole number of ten-thousandths.
        uint64_t raw = 0;
        for (int i = 7; i >= 0; --i) raw = (raw << 8) | page[start + i];
        real(out, double(int64_t(raw)) / 10000.0);
        break;
      }
      case MDB_FLOAT:
        real(out, mdb_get_single(buf, start));
        break;
      case MDB_DOUBLE:
      case MDB_DATETIME:
        real(out, mdb_get_double(buf, start));
        break;
      case MDB_NUMERIC: {
        // libmdb spells the scaled 128-bit number out exactly; the nearest
        // double is read from that decimal text.
        char* spelled = mdb_numeric_to_string(mdb_, start, column->col_scale, column->col_prec);
        double number = 0;
        if (spelled) {
          const char* first = spelled;
          if (*first == '+') ++first;
          std::from_chars(first, first + std::strlen(first), number);
          g_free(spelled);
        }
        real(out, number);
        break;
      }
      case MDB_TEXT:
        text(out, toCodePage(rawText(page + start, size_t(field.siz))));
        break;
      case MDB_MEMO: {
        const std::string bytes = longValue(start, field.siz);
        text(out, toCodePage(
                      rawText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())));
        break;
      }
      case MDB_OLE:
        text(out, longValue(start, field.siz));
        break;
      case MDB_REPID: {
        char* spelled = mdb_uuid_to_string(page, start);
        text(out, spelled ? spelled : "");
        g_free(spelled);
        break;
      }
      default:
        text(out, std::string(reinterpret_cast<const char*>(page + start), size_t(field.siz)));
        break;
    }
  }

 private:
  // The bytes of one row (page number << 8 | row) of an LVAL page.
  void lvalRow(int pageRow, const unsigned char*& bytes, size_t& length) {
    const uint64_t page = uint32_t(pageRow) >> 8;
    if (page == 0 || page >= budget_.pageCount) throw Damaged{};
    void* buffer = nullptr;
    int offset = 0;
    if (mdb_find_pg_row(mdb_, pageRow, &buffer, &offset, &length) != 0 || length == 0)
      throw Damaged{};
    const unsigned char* lval = static_cast<const unsigned char*>(buffer);
    if (lval[0] != MDB_PAGE_DATA || std::memcmp(lval + 4, "LVAL", 4) != 0) throw Damaged{};
    bytes = lval + offset;
  }

  static void integer(StreamWriter& out, int64_t value) {
    out.u8(kInteger);
    out.i64(value);
  }
  static void real(StreamWriter& out, double value) {
    out.u8(kReal);
    out.f64(value);
  }
  static void text(StreamWriter& out, const std::string& value) {
    out.u8(kText);
    out.text(value);
  }

  MdbHandle* mdb_;
  Budget& budget_;
  std::vector<char> buffer_;
};

// Calls onRow(fields) for every live row of the table, in file order, with
// the row's fields in column order, and checks the walk as whole.
template <typename OnRow>
void walkRows(MdbHandle* mdb, MdbTableDef* table, Budget& budget, OnRow onRow) {
  const unsigned columnCount = table->num_cols;
  if (columnCount == 0 || !table->usage_map || table->map_sz == 0) throw Damaged{};
  const MdbFormatConstants* fmt = mdb->fmt;
  std::vector<MdbField> fields(columnCount);
  std::vector<const MdbField*> byColumn(columnCount);
  uint64_t rows = 0;
  guint32 page = 0;
  for (;;) {
    const gint32 next = mdb_map_find_next(mdb, table->usage_map, table->map_sz, page);
    if (next == 0) break;
    if (next < 0 || guint32(next) <= page || uint64_t(next) >= budget.pageCount) throw Damaged{};
    page = guint32(next);
    if (mdb_read_pg(mdb, page) != fmt->pg_size) throw Damaged{};
    // A page of the map that holds no rows of this table has none to give.
    if (mdb->pg_buf[0] != MDB_PAGE_DATA ||
        mdb_get_int32(mdb->pg_buf, 4) != long(table->entry->table_pg))
      continue;
    const unsigned count = mdb_get_int16(mdb->pg_buf, fmt->row_count_offset);
    for (unsigned row = 0; row < count; ++row) {
      const size_t slot = fmt->row_count_offset + 2 + row * 2;
      if (slot + 2 > size_t(fmt->pg_size)) throw Damaged{};
      if (mdb_get_int16(mdb->pg_buf, int(slot)) & 0x4000) continue;  // deleted
      int start = 0;
      size_t size = 0;
      if (mdb_find_row(mdb, int(row), &start, &size) != 0 || size == 0) throw Damaged{};
      start &= 0x1fff;
      if (++rows > table->num_rows) throw Damaged{};
      budget.rowBytes += size;
      if (budget.rowBytes > budget.fileSize) throw Damaged{};
      if (mdb_crack_row(table, start, size, fields.data()) < 0) throw Damaged{};
      // Each column's field, once.
      std::fill(byColumn.begin(), byColumn.end(), nullptr);
      for (unsigned i = 0; i < columnCount; ++i) {
        const int colnum = fields[i].colnum;
        if (colnum < 0 || unsigned(colnum) >= columnCount || byColumn[colnum]) throw Damaged{};
        byColumn[colnum] = &fields[i];
      }
      onRow(byColumn);
    }
  }
  if (rows != table->num_rows) throw Damaged{};
}

using TablePtr = std::unique_ptr<MdbTableDef, TableFreer>;

TablePtr openTable(MdbCatalogEntry* entry) {
  TablePtr table(mdb_read_table(entry));
  if (!table || !mdb_read_columns(table.get())) throw Damaged{};
  if (table->columns->len != table->num_cols) throw Damaged{};
  // No row is decoded with column entries that do not fit the definition.
  if (!soundTableDefinition(entry->mdb, table.get())) throw Damaged{};
  return table;
}

MdbColumn* columnAt(MdbTableDef* table, unsigned i) {
  return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
}

// The catalog entry of the user table, looked up in the whole of MSysObjects
// (defined on page 2); false when the catalog has no table of that name.
bool findTable(MdbHandle* mdb, Budget& budget, const std::string& tableName,
               MdbCatalogEntry& found) {
  MdbCatalogEntry catalog{};
  catalog.mdb = mdb;
  catalog.object_type = MDB_TABLE;
  catalog.table_pg = 2;
  g_strlcpy(catalog.object_name, "MSysObjects", sizeof catalog.object_name);
  TablePtr table = openTable(&catalog);
  int id = -1, name = -1, type = -1;
  for (unsigned i = 0; i < table->num_cols; ++i) {
    const MdbColumn* column = columnAt(table.get(), i);
    if (!g_ascii_strcasecmp(column->name, "Id") && column->col_type == MDB_LONGINT) id = int(i);
    if (!g_ascii_strcasecmp(column->name, "Name") && column->col_type == MDB_TEXT) name = int(i);
    if (!g_ascii_strcasecmp(column->name, "Type") && column->col_type == MDB_INT) type = int(i);
  }
  if (id < 0 || name < 0 || type < 0) throw Damaged{};

  RowDecoder decoder(mdb, budget);
  bool matched = false;
  walkRows(mdb, table.get(), budget, [&](const std::vector<const MdbField*>& fields) {
    if (matched) return;
    const MdbField* at[3] = {fields[id], fields[name], fields[type]};
    for (const MdbField* field : at) {
      if (!field->is_null &&
          (field->start < 0 || field->siz < 0 || field->start > mdb->fmt->pg_size - field->siz))
        throw Damaged{};
    }
    if (at[2]->is_null || at[2]->siz < 2 ||
        int16_t(mdb_get_int16(mdb->pg_buf, at[2]->start)) != MDB_TABLE)
      return;
    const std::string objectName =
        at[1]->is_null ? std::string()
                       : decoder.rawText(mdb->pg_buf + at[1]->start, size_t(at[1]->siz));
    if (!sameName(objectName, tableName)) return;
    if (at[0]->is_null || at[0]->siz < 4) throw Damaged{};
    found = MdbCatalogEntry{};
    found.mdb = mdb;
    found.object_type = MDB_TABLE;
    found.table_pg =
        static_cast<unsigned long>(mdb_get_int32(mdb->pg_buf, at[0]->start)) & 0x00FFFFFF;
    g_strlcpy(found.object_name, objectName.c_str(), sizeof found.object_name);
    matched = true;
  });
  return matched;
}

}  // namespace

void sendTable(const std::string& path, const std::string& tableName, StreamWriter& out) {
  std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
  if (!mdb || !mdb->f || !mdb->f->stream) throw Damaged{};
  struct stat status {};
  if (fstat(fileno(mdb->f->stream), &status) != 0) throw Damaged{};
  Budget budget;
  budget.fileSize = uint64_t(status.st_size);
  budget.pageCount = budget.fileSize / uint64_t(mdb->fmt->pg_size);
  // A sound file is made of whole pages.
  if (budget.fileSize % uint64_t(mdb->fmt->pg_size) != 0) throw Damaged{};

  MdbCatalogEntry entry{};
  if (!findTable(mdb.get(), budget, tableName, entry)) {
    out.u8(kMissing);
    out.u8(kEnd);
    return;
  }
  if (entry.table_pg >= budget.pageCount) throw Damaged{};
  TablePtr table = openTable(&entry);
  const unsigned columnCount = table->num_cols;
  std::vector<MdbColumn*> columns(columnCount);
  out.u8(kFound);
  out.text(entry.object_name);
  out.u32(columnCount);
  for (unsigned i = 0; i < columnCount; ++i) {
    columns[i] = columnAt(table.get(), i);
    const MdbColumn& column = *columns[i];
    out.text(column.name);
    out.u8(uint8_t(kindOf(column)));
    int size = 0;
    if (column.col_type == MDB_TEXT)
      size = IS_JET3(mdb.get()) ? column.col_size : column.col_size / 2;
    out.u32(uint32_t(size));
    out.u8(uint8_t(storeOf(column.col_type)));
  }
  out.u64(table->num_rows);

  RowDecoder decoder(mdb.get(), budget);
  walkRows(mdb.get(), table.get(), budget, [&](const std::vector<const MdbField*>& fields) {
    for (unsigned i = 0; i < columnCount; ++i) decoder.send(columns[i], *fields[i], out);
  });
  out.u8(kEnd);
}

}  // namespace korvel::access
