/*
 * Reads back written database files through libmdb so tests can check their contents. userTables
 * lists the catalog's user tables. readTable returns each row twice: as the text libmdb formats
 * and as the raw stored bytes, with memo bytes followed into their LVAL records. runCommand and
 * shellQuoted run external tools, and repeatChars builds UTF-8 test strings. Each call opens its
 * own Handle, which closes the file when it leaves scope.
 */
#include "mdb_reader.h"

#include <mdbtools.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "test_values.h"

namespace korvel::mdb::testing {

namespace {

// Each column gets a binding buffer of this size, and memo reads ask for chunks of this size.
constexpr size_t kBindSize = 1 << 20;

// Owns one open database; copying is deleted so mdb_close runs only once.
struct Handle {
  explicit Handle(const std::string& path) : mdb(mdb_open(path.c_str(), MDB_NOFLAGS)) {
    if (!mdb) throw std::runtime_error("libmdb cannot open " + path);
  }
  ~Handle() { mdb_close(mdb); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  MdbHandle* mdb;
};

}  // namespace

std::vector<std::string> userTables(const std::string& path) {
  Handle h(path);
  if (!mdb_read_catalog(h.mdb, MDB_TABLE)) throw std::runtime_error("no catalog in " + path);
  std::vector<std::string> names;
  for (unsigned i = 0; i < h.mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(h.mdb->catalog, i));
    if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry)) {
      names.push_back(entry->object_name);
    }
  }
  return names;
}

ReadTable readTable(const std::string& path, const std::string& name) {
  Handle h(path);
  MdbHandle* mdb = h.mdb;
  // Fixes the date format so bound date/time text has a known form.
  mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
  mdb_set_bind_size(mdb, kBindSize);
  if (!mdb_read_catalog(mdb, MDB_TABLE)) throw std::runtime_error("no catalog in " + path);
  // mdb_read_table_by_name takes a non-const name, so a copy is passed.
  std::string nameCopy = name;
  std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> table(
      mdb_read_table_by_name(mdb, nameCopy.data(), MDB_TABLE), &mdb_free_tabledef);
  if (!table) throw std::runtime_error("no table " + name + " in " + path);
  mdb_read_columns(table.get());
  mdb_rewind_table(table.get());

  ReadTable result;
  result.name = table->name;
  result.declaredRows = table->num_rows;
  const unsigned count = table->num_cols;
  // One buffer and one length per column, bound by 1-based column number; each mdb_fetch_row fills
  // them.
  std::vector<std::vector<char>> buffers(count, std::vector<char>(kBindSize));
  std::vector<int> lengths(count, 0);
  for (unsigned i = 0; i < count; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    result.columns.push_back({col->name, col->col_type, col->col_size, col->is_long_auto != 0});
    mdb_bind_column(table.get(), int(i + 1), buffers[i].data(), &lengths[i]);
  }
  std::vector<MdbField> fields(MDB_MAX_COLS);
  while (mdb_fetch_row(table.get())) {
    std::vector<ReadCell> row(count);
    for (unsigned i = 0; i < count; ++i) row[i].text = std::string(buffers[i].data(), lengths[i]);
    // The null bitmap and the stored bytes come from the row itself.
    mdb_read_pg(mdb, table->cur_phys_pg);
    int start = 0;
    size_t size = 0;
    // cur_row has already moved past the fetched row, hence the minus one.
    if (mdb_find_row(mdb, int(table->cur_row) - 1, &start, &size) != 0) {
      throw std::runtime_error("row not found again");
    }
    const int found = mdb_crack_row(table.get(), start, size, fields.data());
    if (found != int(count)) throw std::runtime_error("row has a different column count");
    for (unsigned i = 0; i < count; ++i) {
      const MdbField& f = fields[i];
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
      // For yes/no columns the bitmap bit is the value, so is_null means false and the bound text
      // is kept.
      if (f.is_null && col->col_type != MDB_BOOL) row[i].text.reset();
      if (!f.is_null && f.siz > 0 && col->col_type != MDB_BOOL) {
        const auto* bytes = static_cast<const uint8_t*>(f.value);
        row[i].raw.assign(bytes, bytes + f.siz);
      }
    }
    // Memo values: the stored bytes behind the 12-byte header, read in chunks.
    // This reads other pages, so it comes after everything taken from the row.
    for (unsigned i = 0; i < count; ++i) {
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
      // Null memo values have no raw bytes and are skipped. The first 12 raw bytes are the header
      // that mdb_ole_read follows.
      if (col->col_type != MDB_MEMO || row[i].raw.size() < 12) continue;
      std::vector<uint8_t> header(row[i].raw.begin(), row[i].raw.begin() + 12);
      std::vector<uint8_t> bytes;
      for (size_t n = mdb_ole_read(mdb, col, header.data(), kBindSize); n > 0;
           n = mdb_ole_read_next(mdb, col, header.data())) {
        const auto* chunk = static_cast<const uint8_t*>(col->bind_ptr);
        bytes.insert(bytes.end(), chunk, chunk + n);
      }
      row[i].raw = std::move(bytes);
    }
    result.rows.push_back(std::move(row));
  }
  return result;
}

// Runs the command through the shell and returns its standard output; failing to start it or a
// nonzero exit status throws. release() hands the pipe to pclose, so the deleter does not close it
// a second time.
std::string runCommand(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
  const int status = pclose(pipe.release());
  if (status != 0) throw std::runtime_error("command failed: " + command);
  return out;
}

// Wraps text in single quotes for the shell. Each quote becomes '\'', which ends the quoting, adds
// an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace korvel::mdb::testing

namespace korvel::mdb::testing {

// Returns count characters, cycling through pattern and encoded as UTF-8; pattern must not be
// empty. U"aé" with count 3 gives "aéa", four bytes.
std::string repeatChars(const std::u32string& pattern, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    const char32_t c = pattern[i % pattern.size()];
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace korvel::mdb::testing
