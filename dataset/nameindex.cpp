// The name look-up table: open addressing over the folded names' hashes.
#include "dataset/nameindex.h"

#include "dataset/codepage.h"

namespace korvel {

void NameIndex::clear() {
  names_.clear();
  slots_.clear();
}

// The table is the smallest power of two that is at least 8 and at least twice the name count (5
// names give 16), so it stays at most half full and every probe reaches a free slot. A name alike
// to an earlier one finds that one's slot and is left out, so the lower number wins.
void NameIndex::rebuild() {
  size_t size = 8;
  while (size < names_.size() * 2) size *= 2;
  slots_.assign(size, Slot{kEmpty, 0});
  const size_t mask = size - 1;
  for (size_t i = 0; i < names_.size(); ++i) {
    const auto hash = static_cast<uint32_t>(nameHash(names_[i]));
    size_t at = hash & mask;
    bool taken = false;
    while (slots_[at].index != kEmpty) {
      const Slot& s = slots_[at];
      if (s.hash == hash && sameName(names_[s.index], names_[i])) {
        taken = true;
        break;
      }
      at = (at + 1) & mask;
    }
    if (!taken) slots_[at] = Slot{static_cast<uint32_t>(i), hash};
  }
}

// Probes linearly from hash & mask until a free slot; the stored hash is compared first, so
// sameName runs only on likely matches. A table never built answers npos.
size_t NameIndex::find(std::string_view name) const {
  if (slots_.empty()) return npos;
  const auto hash = static_cast<uint32_t>(nameHash(name));
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask; slots_[at].index != kEmpty; at = (at + 1) & mask) {
    const Slot& s = slots_[at];
    if (s.hash == hash && sameName(names_[s.index], name)) return s.index;
  }
  return npos;
}

}  // namespace korvel
