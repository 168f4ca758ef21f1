// The compact row store: each row's kept cells, one after the other, as a tag
// byte and its bytes (a length in 7-bit groups before a text).
#include "mysql/rowstore.h"

#include <algorithm>

namespace korvel {

namespace {
constexpr size_t kBlockSize = 256 * 1024;
}

void RowStore::reset(std::vector<size_t> keptColumns, size_t columnCount) {
  kept_ = std::move(keptColumns);
  columnCount_ = columnCount;
  rows_.clear();
  blocks_.clear();
  blockLeft_ = 0;
  blockAt_ = nullptr;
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
  if (bytes > blockLeft_) {
    const size_t size = std::max(bytes, kBlockSize);
    blocks_.push_back(std::make_unique<char[]>(size));
    blockAt_ = blocks_.back().get();
    blockLeft_ = size;
  }
  char* at = blockAt_;
  blockAt_ += bytes;
  blockLeft_ -= bytes;
  return at;
}

void RowStore::addFetched(const char* const* texts, const unsigned long* lengths) {
  size_t bytes = 0;
  for (const size_t c : kept_) bytes += texts[c] ? 1 + lengthBytes(lengths[c]) + lengths[c] : 1;
  char* at = space(bytes);
  rows_.push_back(at);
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
  rows_[row] = at;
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
