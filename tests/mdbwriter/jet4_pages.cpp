/*
 * Builds a Jet 4 file in memory. PageStore grows one byte buffer by zeroed whole pages, and a
 * page's number is its index in that buffer. RowPages packs rows into data or LVAL pages from the
 * page end downward, with a two-byte offset per row after the header, and returns page-and-row
 * pointers. makeUsageMap turns the ascending page list that a RowPages filled into a map record,
 * and writeHeaderPage fills and masks page 0. Because allocate resizes the buffer, a pointer from
 * page() must be fetched again after any allocation.
 */
#include "jet4_pages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace korvel::mdb::jet4 {

uint32_t PageStore::allocate(uint8_t type) {
  // The new page's number is the count before growing, so the first page ever allocated is page 0.
  const uint32_t number = count();
  bytes_.resize(bytes_.size() + kPageSize, 0);
  uint8_t* p = page(number);
  p[0] = type;
  p[1] = 0x01;
  return number;
}

void PageStore::writeFile(const std::string& path) const {
  // unique_ptr closes the file on every path, including the throws below.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot create " + path);
  // fflush is checked so that a write failure still held in the stdio buffer is reported too.
  if (std::fwrite(bytes_.data(), 1, bytes_.size(), file.get()) != bytes_.size() ||
      std::fflush(file.get()) != 0) {
    throw std::runtime_error("cannot write " + path);
  }
}

void RowPages::openPage() { initPage(store_.allocate(kPageData)); }

void RowPages::startOn(uint32_t page) { initPage(page); }

void RowPages::initPage(uint32_t page) {
  current_ = page;
  uint8_t* p = store_.page(current_);
  p[0] = kPageData;
  p[1] = 0x01;
  put32(p + 4, owner_);
  put16(p + 2, kPageSize - kRowTableOffset);
  pages_.push_back(current_);
  rows_ = 0;
  // Rows grow down from the page end, so the free space starts as everything after the empty
  // offset table.
  rowStart_ = kPageSize;
  open_ = true;
}

bool RowPages::fits(uint32_t size) const {
  if (!open_ || rows_ >= kMaxRowsPerPage) return false;
  // Room is needed for the row plus one more table slot: on an empty page the table ends at 16, so
  // a row of up to 4080 bytes fits, which is kMaxRowSize.
  const uint32_t tableEnd = kRowTableOffset + 2 * (rows_ + 1);
  return tableEnd + size <= rowStart_;
}

uint32_t RowPages::add(const uint8_t* row, uint32_t size) {
  if (size > kMaxRowSize) throw std::runtime_error("row too large for a page");
  // A row never spans pages; when it does not fit, a new page is opened and the previous one is
  // left as it is.
  if (!fits(size)) openPage();
  uint8_t* p = store_.page(current_);
  rowStart_ -= size;
  std::memcpy(p + rowStart_, row, size);
  put16(p + kRowTableOffset + 2 * rows_, rowStart_);
  ++rows_;
  put16(p + kRowCountOffset, rows_);
  // Free space is the gap between the end of the offset table and the lowest row.
  put16(p + 2, rowStart_ - (kRowTableOffset + 2 * rows_));
  return pageRow(current_, rows_ - 1);
}

uint32_t RowPages::addOnNewPage(const uint8_t* row, uint32_t size) {
  // Closing the current page makes fits fail, so add opens a fresh page.
  open_ = false;
  return add(row, size);
}

namespace {

// An inline map: type 0, first page, then one bit per page.
constexpr uint32_t kMapRecordSize = 69;
constexpr uint32_t kInlineBits = (kMapRecordSize - 5) * 8;
// A usage map page: 4 header bytes, then one bit per page.
constexpr uint32_t kMapPageBits = (kPageSize - 4) * 8;
// The record holds a type byte and then 4-byte page numbers, so at most 17 map pages.
constexpr uint32_t kMaxMapPages = (kMapRecordSize - 1) / 4;

}  // namespace

std::vector<uint8_t> makeUsageMap(PageStore& store, const std::vector<uint32_t>& pages) {
  std::vector<uint8_t> map(kMapRecordSize, 0);
  // Pages must be ascending. An inline map covers 512 pages from the first: pages 3 to 514 fit,
  // pages 3 to 515 do not.
  if (pages.empty() || pages.back() - pages.front() < kInlineBits) {
    const uint32_t first = pages.empty() ? 0 : pages.front();
    put32(map.data() + 1, first);
    for (uint32_t pg : pages) map[5 + (pg - first) / 8] |= uint8_t(1u << ((pg - first) % 8));
    return map;
  }
  map[0] = 0x01;
  // Map pages are indexed by absolute page number and each covers 32736 pages, so a highest page
  // of 40000 gives index 1 and two slots.
  const uint32_t needed = pages.back() / kMapPageBits + 1;
  if (needed > kMaxMapPages) throw std::runtime_error("file too large for its usage maps");
  std::vector<uint32_t> mapPages(needed, 0);
  for (uint32_t pg : pages) {
    const uint32_t index = pg / kMapPageBits;
    // A 0 marks a slot with no map page yet; only slots that cover a listed page get one.
    if (mapPages[index] == 0) {
      mapPages[index] = store.allocate(kPageUsageMap);
      put32(map.data() + 1 + 4 * index, mapPages[index]);
    }
    const uint32_t bit = pg % kMapPageBits;
    store.page(mapPages[index])[4 + bit / 8] |= uint8_t(1u << (bit % 8));
  }
  return map;
}

namespace {

// The 128 bytes from 0x18 of the header page are masked with this RC4 key.
constexpr std::array<uint8_t, 4> kHeaderKey = {0xC7, 0xDA, 0x39, 0x6B};
constexpr uint32_t kMaskedStart = 0x18;
constexpr uint32_t kMaskedLength = 128;

void rc4Mask(const std::array<uint8_t, 4>& key, uint8_t* data, uint32_t length) {
  std::array<uint8_t, 256> s{};
  for (int i = 0; i < 256; ++i) s[i] = uint8_t(i);
  uint8_t j = 0;
  // This is the key schedule, and the loop below XORs the keystream into the data, so masking the
  // same bytes twice restores them.
  for (int i = 0; i < 256; ++i) {
    j = uint8_t(j + s[i] + key[i % key.size()]);
    std::swap(s[i], s[j]);
  }
  uint8_t a = 0, b = 0;
  for (uint32_t n = 0; n < length; ++n) {
    a = uint8_t(a + 1);
    b = uint8_t(b + s[a]);
    std::swap(s[a], s[b]);
    data[n] ^= s[uint8_t(s[a] + s[b])];
  }
}

}  // namespace

void writeHeaderPage(uint8_t* page) {
  page[0] = kPageDatabase;
  page[1] = 0x01;
  std::memcpy(page + 4, "Standard Jet DB", 15);
  page[0x14] = 0x01;               // Jet 4 (Access 2000)
  put16(page + 0x3C, 1252);        // code page
  put32(page + 0x3E, 0);           // no database key: pages are not encrypted
  put32(page + 0x6E, 0x0409);      // General sort order
  const double created = 36526.0;  // 2000-01-01
  uint64_t bits;
  std::memcpy(&bits, &created, sizeof bits);
  put64(page + 0x72, bits);
  // Masking comes last because every field written above from 0x3C on lies inside the 128 masked
  // bytes.
  rc4Mask(kHeaderKey, page + kMaskedStart, kMaskedLength);
}

}  // namespace korvel::mdb::jet4
