/*
 * Converts UTF-8 input to UTF-16 code units and turns those units into the bytes Jet 4 stores for
 * text. utf8ToUtf16 validates as it decodes and throws on any malformed sequence. storedText picks
 * between the compressed form and the plain UTF-16LE bytes from utf16Bytes, and keeps the
 * compressed form only when it is shorter or must be kept.
 */
#include "jet4_text.h"

#include <stdexcept>

namespace korvel::mdb::jet4 {

std::u16string utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto bad = [&]() { return std::runtime_error("malformed UTF-8 text: " + text); };
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = uint8_t(text[i]);
    uint32_t cp;
    size_t extra;
    if (lead < 0x80) {
      cp = lead;
      extra = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07;
      extra = 3;
    } else {
      throw bad();
    }
    // All continuation bytes must lie inside the string; for a lead byte at the very end, i +
    // extra already reaches the size.
    if (i + extra >= text.size()) throw bad();
    for (size_t k = 1; k <= extra; ++k) {
      const uint8_t c = uint8_t(text[i + k]);
      if ((c & 0xC0) != 0x80) throw bad();
      cp = (cp << 6) | (c & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, code points past U+10FFFF and encoded surrogates.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw bad();
    // Splits the code point into a surrogate pair: U+1F600 gives D83D, then DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += extra + 1;
  }
  return out;
}

std::vector<uint8_t> utf16Bytes(const std::u16string& text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

// "Abc" compresses to FF FE 41 62 63, five bytes against six plain. Empty text is never
// compressed.
std::vector<uint8_t> storedText(const std::u16string& text, bool allowCompression) {
  bool compressible = allowCompression && !text.empty();
  // A zero low byte would read as a mode switch, so such text stays plain.
  for (char16_t c : text) {
    if ((c & 0xFF) == 0) compressible = false;
  }
  if (compressible) {
    std::vector<uint8_t> out = {0xFF, 0xFE};
    bool oneByte = true;
    for (char16_t c : text) {
      // Runs start in one-byte mode, so a leading wide character first costs a switch byte.
      const bool fitsOneByte = c < 0x100;
      if (fitsOneByte != oneByte) {
        out.push_back(0x00);
        oneByte = fitsOneByte;
      }
      out.push_back(uint8_t(c));
      if (!oneByte) out.push_back(uint8_t(c >> 8));
    }
    // Plain text starting with U+FEFF would read as compressed, so keep that compressed.
    if (out.size() < text.size() * 2 || text.front() == 0xFEFF) return out;
  }
  return utf16Bytes(text);
}

}  // namespace korvel::mdb::jet4
