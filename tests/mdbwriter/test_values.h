// Small helpers shared by the writer tests: stored byte forms of numbers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mdbwriter.h"

namespace korvel::mdb::testing {

inline std::vector<uint8_t> littleEndian(uint64_t v, int bytes) {
  std::vector<uint8_t> out;
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}
inline std::vector<uint8_t> doubleBytes(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return littleEndian(bits, 8);
}
inline std::vector<uint8_t> singleBytes(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return littleEndian(bits, 4);
}

inline Value text(std::string s) { return s; }
inline Value whole(int64_t n) { return n; }
inline const Value kNull = std::monostate{};

// `count` characters cycling through `pattern` (UTF-8, one character = one code point).
std::string repeatChars(const std::u32string& pattern, size_t count);

}  // namespace korvel::mdb::testing
