// The rows that a live query fetched, held compactly: of each row only the
// columns that the query can still need, in blocks of raw bytes, and turned
// into values only when a row becomes the current one. Beyond a few megabytes
// the filled blocks move to an unnamed temporary file (a ScratchFile), so that
// a result of any size takes bounded memory; a walk over the rows reads each
// block back once. A block counts as moved only once all its bytes are written,
// and each block read back must match the length and checksum kept of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "dataset/dataset.h"
#include "mysql/scratchfile.h"

namespace korvel {

// A row's values by result column; NULL is an empty optional.
using Row = std::vector<std::optional<FieldValue>>;

class RowStore {
 public:
  // Empties the store; the rows to come keep the given result columns, in
  // ascending order, of a result with `columnCount` columns.
  void reset(std::vector<size_t> keptColumns, size_t columnCount);
  const std::vector<size_t>& keptColumns() const { return kept_; }
  size_t size() const { return rows_.size(); }

  // A fetched row: the server's texts of every column (nullptr for NULL) and
  // their lengths; only the kept columns are stored.
  void addFetched(const char* const* texts, const unsigned long* lengths);
  // Replaces a row by the kept columns of these values (after an update).
  void replace(size_t row, const Row& values);

  // The row's values into `out` (columnCount long): the kept columns from the
  // store, a fetched text through fromText(column, text); the others NULL.
  template <class FromText>
  void load(size_t row, Row& out, FromText&& fromText) const;

 private:
  enum Tag : unsigned char { kNull, kText, kInteger, kDouble, kString };
  struct Block {
    std::unique_ptr<char[]> data;  // none once the block is in the file
    size_t size = 0;
    size_t used = 0;
    uint64_t fileAt = 0;
    uint32_t checksum = 0;  // of the `used` bytes written to the file
  };
  [[noreturn]] static void unreadable();
  char* space(size_t bytes);
  void spillFilledBlocks();
  uint64_t placeOf(const char* at) const;
  const char* rowAt(size_t row) const;
  static char* putLength(char* at, size_t length);
  static const char* getLength(const char* at, size_t& length);
  static size_t lengthBytes(size_t length);

  std::vector<size_t> kept_;
  size_t columnCount_ = 0;
  std::deque<uint64_t> rows_;  // each row's block (high half) and offset in it
  std::vector<Block> blocks_;
  size_t inMemory_ = 0;  // bytes of the blocks held in memory
  std::unique_ptr<ScratchFile> file_;
  uint64_t fileEnd_ = 0;             // where the next block goes in the file
  mutable std::vector<char> cache_;  // the block last read back from the file
  mutable size_t cached_ = SIZE_MAX;
};

template <class FromText>
void RowStore::load(size_t row, Row& out, FromText&& fromText) const {
  out.resize(columnCount_);
  for (auto& value : out) value.reset();
  const char* at = rowAt(row);
  for (const size_t column : kept_) {
    const auto tag = static_cast<Tag>(*at++);
    switch (tag) {
      case kNull:
        break;
      case kInteger: {
        int64_t v;
        std::memcpy(&v, at, sizeof v);
        at += sizeof v;
        out[column].emplace(v);
        break;
      }
      case kDouble: {
        double v;
        std::memcpy(&v, at, sizeof v);
        at += sizeof v;
        out[column].emplace(v);
        break;
      }
      case kText:
      case kString: {
        size_t length = 0;
        at = getLength(at, length);
        const std::string_view text(at, length);
        at += length;
        if (tag == kText)
          out[column].emplace(fromText(column, text));
        else
          out[column].emplace(std::in_place_type<std::string>, text);
        break;
      }
      default:
        unreadable();
    }
  }
}

}  // namespace korvel
