// Reads an Access table with libmdb. Rows are walked with mdb_fetch_row; each
// row is then cracked again to learn which values are NULL and where the
// stored bytes of every value lie, and the values are decoded from those bytes.
#include "access/mdbtable.h"

#include <mdbtools.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace korvel::access {

namespace {

std::string unrecognizedFormat(const std::string& path) {
  return "Unrecognized database format '" + path + "'.";
}

std::string cannotOpen(const std::string& path, int error) {
  return "Cannot open the file '" + path + "': " + std::strerror(error) + ".";
}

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

// The bytes that a value of a fixed-size type takes in a row (0 for the
// variable-size types, and for Yes/No, which lives in the null bitmap).
int storedWidth(int jetType) {
  switch (jetType) {
    case MDB_BYTE:
      return 1;
    case MDB_INT:
      return 2;
    case MDB_LONGINT:
    case MDB_COMPLEX:
    case MDB_FLOAT:
      return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
      return 8;
    case MDB_REPID:
      return 16;
    case MDB_NUMERIC:
      return 17;
    default:
      return 0;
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

// A row whose stored bytes cannot be what they claim to be.
struct DamagedRow {};

class RowDecoder {
 public:
  explicit RowDecoder(MdbHandle* mdb) : mdb_(mdb) {}

  // Wide text (compressed or UCS-2) as UTF-8 in the system's code page.
  std::string text(const unsigned char* bytes, size_t length) {
    if (length == 0) return std::string();
    buffer_.resize(length * 3 + 16);
    const int written = mdb_unicode2ascii(mdb_, reinterpret_cast<const char*>(bytes), length,
                                          buffer_.data(), buffer_.size());
    return toCodePage(std::string(buffer_.data(), written > 0 ? size_t(written) : 0));
  }

  // The whole stored value of a memo or OLE column, through libmdb's long
  // value reader: inline, on one LVAL page or on a chain of them.
  std::string longValue(MdbColumn* column, int start, int size) {
    if (size < MDB_MEMO_OVERHEAD) return std::string();
    unsigned char header[MDB_MEMO_OVERHEAD];
    std::memcpy(header, mdb_->pg_buf + start, MDB_MEMO_OVERHEAD);
    const size_t declared = static_cast<uint32_t>(mdb_get_int32(header, 0)) & 0x3fffffffu;
    chunk_.resize(std::max<size_t>(size_t(mdb_->fmt->pg_size), size_t(size)) + 16);
    column->cur_value_start = start;
    column->cur_value_len = size;
    column->bind_ptr = chunk_.data();
    std::string bytes;
    size_t read = mdb_ole_read(mdb_, column, header, chunk_.size());
    bytes.append(chunk_.data(), read);
    while (bytes.size() < declared && (read = mdb_ole_read_next(mdb_, column, header)) > 0)
      bytes.append(chunk_.data(), read);
    column->bind_ptr = nullptr;
    if (bytes.size() > declared) bytes.resize(declared);
    return bytes;
  }

  void decode(MdbColumn* column, const MdbField& field, ColumnValues& out) {
    const unsigned char* page = mdb_->pg_buf;
    const int start = field.start;
    // The value's bytes must lie on the page and be as many as its type takes.
    if (!field.is_null && column->col_type != MDB_BOOL &&
        (start < 0 || field.siz < storedWidth(column->col_type) ||
         start > mdb_->fmt->pg_size - field.siz))
      throw DamagedRow{};
    if (column->col_type == MDB_BOOL) {
      // A Yes/No value lives in the null bitmap: a set bit is Yes.
      out.integers.push_back(field.is_null ? 0 : 1);
      out.nulls.push_back(false);
      return;
    }
    out.nulls.push_back(field.is_null);
    if (field.is_null) {
      switch (out.store) {
        case ColumnValues::Store::Integer:
          out.integers.push_back(0);
          break;
        case ColumnValues::Store::Real:
          out.reals.push_back(0);
          break;
        case ColumnValues::Store::Text:
          out.texts.emplace_back();
          break;
      }
      return;
    }
    void* buf = mdb_->pg_buf;
    switch (column->col_type) {
      case MDB_BYTE:
        out.integers.push_back(page[start]);
        break;
      case MDB_INT:
        out.integers.push_back(int16_t(mdb_get_int16(buf, start)));
        break;
      case MDB_LONGINT:
      case MDB_COMPLEX:
        out.integers.push_back(int32_t(uint32_t(mdb_get_int32(buf, start))));
        break;
      case MDB_MONEY: {
        // A 64-bit whole number of ten-thousandths.
        uint64_t raw = 0;
        for (int i = 7; i >= 0; --i) raw = (raw << 8) | page[start + i];
        out.reals.push_back(double(int64_t(raw)) / 10000.0);
        break;
      }
      case MDB_FLOAT:
        out.reals.push_back(mdb_get_single(buf, start));
        break;
      case MDB_DOUBLE:
      case MDB_DATETIME:
        out.reals.push_back(mdb_get_double(buf, start));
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
        out.reals.push_back(number);
        break;
      }
      case MDB_TEXT:
        out.texts.push_back(text(page + start, size_t(field.siz)));
        break;
      case MDB_MEMO: {
        const std::string bytes = longValue(column, start, field.siz);
        out.texts.push_back(
            text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        break;
      }
      case MDB_OLE:
        out.texts.push_back(longValue(column, start, field.siz));
        break;
      case MDB_REPID: {
        char* spelled = mdb_uuid_to_string(page, start);
        out.texts.emplace_back(spelled ? spelled : "");
        g_free(spelled);
        break;
      }
      default:
        out.texts.emplace_back(reinterpret_cast<const char*>(page + start), size_t(field.siz));
        break;
    }
  }

 private:
  MdbHandle* mdb_;
  std::vector<char> buffer_;
  std::vector<char> chunk_;
};

// Whether the table definition on the page names a usage map that libmdb can
// walk: a type byte and at least a four-byte page number, which libmdb reads
// without looking (a damaged map would have it read from a null pointer).
bool hasUsageMap(MdbHandle* mdb, unsigned long page) {
  if (mdb_read_pg(mdb, page) != mdb->fmt->pg_size || mdb->pg_buf[0] != MDB_PAGE_TABLE) return false;
  const int pageRow = int(mdb_get_int32(mdb->pg_buf, mdb->fmt->tab_usage_map_offset));
  void* buffer = nullptr;
  int start = 0;
  size_t length = 0;
  return mdb_find_pg_row(mdb, pageRow, &buffer, &start, &length) == 0 && length >= 5;
}

}  // namespace

std::optional<FieldValue> TableData::value(size_t column, size_t row) const {
  const ColumnValues& stored = values[column];
  if (stored.nulls[row]) return std::nullopt;
  switch (stored.store) {
    case ColumnValues::Store::Integer:
      return FieldValue(stored.integers[row]);
    case ColumnValues::Store::Real:
      return FieldValue(stored.reals[row]);
    case ColumnValues::Store::Text:
      return FieldValue(stored.texts[row]);
  }
  return std::nullopt;
}

void checkAccessFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw DataError("Could not find file '" + path + "'.");
    throw DataError(cannotOpen(path, errno));
  }
  if (S_ISDIR(status.st_mode)) throw DataError(cannotOpen(path, EISDIR));
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) throw DataError(cannotOpen(path, errno));
  // Page 0 of a Jet or ACE file: 00 01 00 00, the engine's name, the version
  // byte at 0x14 (0 for Jet 3 with 2 KB pages, 1 and up with 4 KB pages).
  unsigned char header[0x20] = {};
  const size_t got = std::fread(header, 1, sizeof header, file.get());
  const bool signature = got == sizeof header && header[0] == 0 && header[1] == 1 &&
                         header[2] == 0 && header[3] == 0 &&
                         (std::memcmp(header + 4, "Standard Jet DB", 16) == 0 ||
                          std::memcmp(header + 4, "Standard ACE DB", 16) == 0);
  const unsigned version = header[0x14];
  if (!signature || version > MDB_VER_ACCDB_2019) throw DataError(unrecognizedFormat(path));
  const off_t pageSize = version == MDB_VER_JET3 ? 2048 : 4096;
  // The catalog sits on page 2: a shorter file cannot be a database.
  if (status.st_size < 3 * pageSize) throw DataError(unrecognizedFormat(path));
}

TableData readTable(const std::string& path, const std::string& tableName) {
  checkAccessFile(path);
  std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
  if (!mdb) throw DataError(unrecognizedFormat(path));
  // The catalog is the table MSysObjects, defined on page 2.
  if (!hasUsageMap(mdb.get(), 2) || !mdb_read_catalog(mdb.get(), MDB_TABLE))
    throw DataError(unrecognizedFormat(path));

  MdbCatalogEntry* entry = nullptr;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* candidate = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (candidate->object_type == MDB_TABLE && sameName(candidate->object_name, tableName)) {
      entry = candidate;
      break;
    }
  }
  if (!entry)
    throw DataError("The Microsoft Jet database engine cannot find the input table or query '" +
                    tableName + "'.  Make sure it exists and that its name is spelled correctly.");

  if (!hasUsageMap(mdb.get(), entry->table_pg)) throw DataError(unrecognizedFormat(path));
  std::unique_ptr<MdbTableDef, TableFreer> table(mdb_read_table(entry));
  if (!table || !mdb_read_columns(table.get())) throw DataError(unrecognizedFormat(path));

  TableData data;
  data.name = entry->object_name;
  const unsigned columnCount = table->num_cols;
  std::vector<MdbColumn*> columns(columnCount);
  for (unsigned i = 0; i < columnCount; ++i) {
    columns[i] = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    const MdbColumn& column = *columns[i];
    TableColumn info;
    info.name = column.name;
    info.kind = kindOf(column);
    if (column.col_type == MDB_TEXT)
      info.size = IS_JET3(mdb.get()) ? column.col_size : column.col_size / 2;
    data.columns.push_back(info);
    ColumnValues values;
    values.store = storeOf(column.col_type);
    data.values.push_back(std::move(values));
  }

  RowDecoder decoder(mdb.get());
  std::vector<MdbField> fields(columnCount);
  mdb_rewind_table(table.get());
  while (mdb_fetch_row(table.get())) {
    // mdb_fetch_row has just read row cur_row - 1 of the page in pg_buf.
    int start = 0;
    size_t size = 0;
    if (mdb_find_row(mdb.get(), int(table->cur_row) - 1, &start, &size) != 0) continue;
    start &= 0x1fff;
    if (mdb_crack_row(table.get(), start, size, fields.data()) < 0) continue;
    try {
      for (unsigned i = 0; i < columnCount; ++i) {
        const int colnum = fields[i].colnum;
        if (colnum < 0 || unsigned(colnum) >= columnCount) throw DamagedRow{};
        decoder.decode(columns[colnum], fields[i], data.values[colnum]);
      }
    } catch (const DamagedRow&) {
      throw DataError(unrecognizedFormat(path));
    }
    ++data.rowCount;
  }
  return data;
}

}  // namespace korvel::access
