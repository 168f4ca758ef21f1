// Page-level building blocks of a Jet 4 file: the page store, pages of rows
// (data and LVAL pages), usage maps and the database header page.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace korvel::mdb::jet4 {

constexpr uint32_t kPageSize = 4096;
constexpr uint8_t kPageDatabase = 0x00;
constexpr uint8_t kPageData = 0x01;
constexpr uint8_t kPageTableDef = 0x02;
constexpr uint8_t kPageUsageMap = 0x05;
// A data page: type, 1, free space, owner (TDEF page or "LVAL"), write stamp,
// row count, then the row offset table.
constexpr uint32_t kRowCountOffset = 12;
constexpr uint32_t kRowTableOffset = 14;
constexpr uint32_t kMaxRowsPerPage = 255;  // a row number is one byte in pointers
// The largest row that fits a page of its own.
constexpr uint32_t kMaxRowSize = kPageSize - kRowTableOffset - 2;
// "LVAL" read as a little-endian 32-bit owner field.
constexpr uint32_t kLvalOwner = 0x4C41564C;

inline void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}
inline void put64(uint8_t* p, uint64_t v) {
  put32(p, uint32_t(v));
  put32(p + 4, uint32_t(v >> 32));
}
inline void append16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void append32(std::vector<uint8_t>& out, uint32_t v) {
  append16(out, v);
  append16(out, v >> 16);
}

// A page number and row number in the 32-bit form used by row pointers.
inline uint32_t pageRow(uint32_t page, uint32_t row) { return (page << 8) | row; }

// All pages of the file, kept in memory until the file is written at once.
class PageStore {
 public:
  uint32_t allocate(uint8_t type);
  uint8_t* page(uint32_t number) { return bytes_.data() + size_t(number) * kPageSize; }
  uint32_t count() const { return uint32_t(bytes_.size() / kPageSize); }
  void writeFile(const std::string& path) const;

 private:
  std::vector<uint8_t> bytes_;
};

// Fills data pages (or LVAL pages) with rows, opening a new page when the
// current one is full. Rows go in from the end of the page towards the start.
class RowPages {
 public:
  RowPages(PageStore& store, uint32_t owner) : store_(store), owner_(owner) {}
  // Stores the row and returns where it went (page and row number).
  uint32_t add(const uint8_t* row, uint32_t size);
  uint32_t add(const std::vector<uint8_t>& row) { return add(row.data(), uint32_t(row.size())); }
  bool fits(uint32_t size) const;
  // Takes an already allocated page as the first page to fill.
  void startOn(uint32_t page);
  // Stores the row on a page of its own (a new one).
  uint32_t addOnNewPage(const uint8_t* row, uint32_t size);
  // Pages in the order they were opened (ascending).
  const std::vector<uint32_t>& pages() const { return pages_; }

 private:
  void openPage();
  void initPage(uint32_t page);

  PageStore& store_;
  uint32_t owner_;
  std::vector<uint32_t> pages_;
  uint32_t current_ = 0;
  uint32_t rows_ = 0;
  uint32_t rowStart_ = 0;  // lowest byte used by rows on the current page
  bool open_ = false;
};

// A usage map record naming the given pages (ascending). Pages beyond what an
// inline map can span go into usage map pages (type 0x05) allocated here.
std::vector<uint8_t> makeUsageMap(PageStore& store, const std::vector<uint32_t>& pages);

// Writes the database definition page (page 0).
void writeHeaderPage(uint8_t* page);

}  // namespace korvel::mdb::jet4
