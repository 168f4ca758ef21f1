// Text as Jet 4 stores it: UTF-16LE, or the compressed form of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::mdb::jet4 {

// UTF-8 to UTF-16 code units; throws std::runtime_error on malformed UTF-8.
std::u16string utf8ToUtf16(const std::string& text);

// Plain UTF-16LE bytes.
std::vector<uint8_t> utf16Bytes(const std::u16string& text);

// The stored form of a text value: the compressed form (0xFF 0xFE, then runs
// of one-byte characters and of two-byte characters, switched by a 0x00 byte)
// when that is allowed and shorter, else plain UTF-16LE.
std::vector<uint8_t> storedText(const std::u16string& text, bool allowCompression);

}  // namespace korvel::mdb::jet4
