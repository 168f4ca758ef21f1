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

// The same characters (all below U+10000) as plain UTF-16LE bytes.
inline std::vector<uint8_t> repeatUtf16(const std::u32string& pattern, size_t count) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < count; ++i) {
    const char32_t c = pattern[i % pattern.size()];
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

}  // namespace korvel::mdb::testing
