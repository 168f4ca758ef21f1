// The compact row store: each row's kept cells, one after the other, as a tag
// byte and its bytes (a length in 7-bit groups before a text).
#include "mysql/rowstore.h"

#include <zlib.h>

#include <algorithm>

namespace korvel {

namespace {
constexpr size_t kBlockSize = 256 * 1024;
constexpr size_t kMemoryBudget = 16 * 1024 * 1024;

uint32_t checksumOf(const char* data, size_t size) {
  return static_cast<uint32_t>(
      crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(data), size));
}
}  // namespace

void RowStore::unreadable() {
  throw DataError("Cannot read back the rows held in the temporary file");
}

void RowStore::reset(std::vector<size_t> keptColumns, size_t columnCount) {
  kept_ = std::move(keptColumns);
  columnCount_ = columnCount;
  rows_.clear();
  blocks_.clear();
  inMemory_ = 0;
  file_.reset();
  fileEnd_ = 0;
  cache_.clear();
  cached_ = SIZE_MAX;
}

size_t RowStore::lengthBytes(size_t length) {
  size_t n = 1;
  while (length >= 0x80) {
    length >>= 7;
    ++n;
  }
  return n;
}

char* RowStore::putLength(char* at, size_t length) {
  while (length >= 0x80) {
    *at++ = static_cast<char>(0x80 | (length & 0x7F));
    length >>= 7;
  }
  *at++ = static_cast<char>(length);
  return at;
}

const char* RowStore::getLength(const char* at, size_t& length) {
  length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    length |= static_cast<size_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return at;
  }
}

// Room for one row's cells, which never cross a block.
char* RowStore::space(size_t bytes) {
  if (blocks_.empty() || bytes > blocks_.back().size - blocks_.back().used) {
    if (inMemory_ >= kMemoryBudget) spillFilledBlocks();
    Block block;
    block.size = std::max(bytes, kBlockSize);
    block.data = std::make_unique_for_overwrite<char[]>(block.size);
    inMemory_ += block.size;
    blocks_.push_back(std::move(block));
  }
  Block& block = blocks_.back();
  char* at = block.data.get() + block.used;
  block.used += bytes;
  return at;
}

// Moves every block held in memory, all of them filled, to the file. When the
// file cannot be made, or a block cannot be written whole, that block and
// those after it stay in memory; the next spill writes them again at the same
// place, over whatever part of them reached the file.
void RowStore::spillFilledBlocks() {
  if (!file_) file_ = ScratchFile::create();
  if (!file_) return;
  for (Block& block : blocks_) {
    if (!block.data) continue;
    if (!file_->write(block.data.get(), block.used, fileEnd_)) return;
    block.fileAt = fileEnd_;
    block.checksum = checksumOf(block.data.get(), block.used);
    fileEnd_ += block.used;
    block.data.reset();
    inMemory_ -= block.size;
  }
}

// Where a row written at `at` in the last block stands.
uint64_t RowStore::placeOf(const char* at) const {
  const Block& block = blocks_.back();
  return (static_cast<uint64_t>(blocks_.size() - 1) << 32) |
         static_cast<uint64_t>(at - block.data.get());
}

const char* RowStore::rowAt(size_t row) const {
  const uint64_t place = rows_[row];
  const size_t b = static_cast<size_t>(place >> 32);
  const size_t offset = static_cast<size_t>(place & 0xFFFFFFFFu);
  const Block& block = blocks_[b];
  if (block.data) return block.data.get() + offset;
  if (cached_ != b) {
    cached_ = SIZE_MAX;
    cache_.resize(block.used);
    if (!file_->read(cache_.data(), block.used, block.fileAt) ||
        checksumOf(cache_.data(), block.used) != block.checksum)
      unreadable();
    cached_ = b;
  }
  return cache_.data() + offset;
}

void RowStore::addFetched(const char* const* texts, const unsigned long* lengths) {
  size_t bytes = 0;
  for (const size_t c : kept_) bytes += texts[c] ? 1 + lengthBytes(lengths[c]) + lengths[c] : 1;
  char* at = space(bytes);
  rows_.push_back(placeOf(at));
  for (const size_t c : kept_) {
    if (!texts[c]) {
      *at++ = kNull;
      continue;
    }
    *at++ = kText;
    at = putLength(at, lengths[c]);
    std::memcpy(at, texts[c], lengths[c]);
    at += lengths[c];
  }
}

void RowStore::replace(size_t row, const Row& values) {
  size_t bytes = 0;
  for (const size_t c : kept_) {
    ++bytes;
    if (c >= values.size() || !values[c]) continue;
    if (const auto* text = std::get_if<std::string>(&*values[c]))
      bytes += lengthBytes(text->size()) + text->size();
    else
      bytes += 8;
  }
  char* at = space(bytes);
  rows_[row] = placeOf(at);
  for (const size_t c : kept_) {
    if (c >= values.size() || !values[c]) {
      *at++ = kNull;
    } else if (const auto* i = std::get_if<int64_t>(&*values[c])) {
      *at++ = kInteger;
      std::memcpy(at, i, sizeof *i);
      at += sizeof *i;
    } else if (const auto* d = std::get_if<double>(&*values[c])) {
      *at++ = kDouble;
      std::memcpy(at, d, sizeof *d);
      at += sizeof *d;
    } else {
      const auto& text = std::get<std::string>(*values[c]);
      *at++ = kString;
      at = putLength(at, text.size());
      std::memcpy(at, text.data(), text.size());
      at += text.size();
    }
  }
}

}  // namespace korvel
