// A look-up table from names to their numbers, letters compared as sameName()
// compares them: built once over a list of names (the columns of a result, the
// fields of a dataset), then asked without building any text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korvel {

class NameIndex {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  // Indexes names 0 to count - 1, nameOf(i) giving the i-th. Of names that are
  // alike, the first keeps the name. The names must outlive the index (or the
  // next assign); the table's memory is kept for the next assign.
  template <class NameOf>
  void assign(size_t count, NameOf&& nameOf) {
    names_.clear();
    for (size_t i = 0; i < count; ++i) names_.push_back(nameOf(i));
    rebuild();
  }
  void clear();
  bool empty() const { return names_.empty(); }

  // The number of the name alike to `name`; npos when there is none.
  size_t find(std::string_view name) const;

 private:
  void rebuild();

  std::vector<std::string_view> names_;
  struct Slot {
    uint32_t index;  // into names_; kEmpty when the slot is free
    uint32_t hash;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;
  std::vector<Slot> slots_;  // open addressing, a power of two long
};

}  // namespace korvel
