// UTF-8 texts and the Windows Turkish code page (1254): which characters the
// code page holds, character counts and cuts, and names compared without
// regard to letter case.
#include "dataset/codepage.h"

#include <array>
#include <string_view>

namespace korvel {
namespace {

// One step of UTF-8 decoding: the code point at text[pos] and the number of
// bytes it takes. A byte that does not start a well-formed sequence gives
// valid == false and a length of 1.
struct Utf8Step {
  char32_t codePoint;
  size_t length;
  bool valid;
};

Utf8Step decodeUtf8(std::string_view text, size_t pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1, true};
  size_t length;
  char32_t cp;
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return {0xFFFD, 1, false};
  }
  if (pos + length > text.size()) return {0xFFFD, 1, false};
  for (size_t k = 1; k < length; ++k) {
    const unsigned char c = byte(pos + k);
    if ((c & 0xC0) != 0x80) return {0xFFFD, 1, false};
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return {0xFFFD, 1, false};
  }
  return {cp, length, true};
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Code page 1254, bytes 0x80 to 0xFF; 0 where the byte is undefined.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0,      0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF,  // F8
};

// The byte of a code point in code page 1254, or 0 when it has none.
unsigned char cp1254Byte(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  // The bytes by code point; every character of the high half lies below U+2200.
  static const auto bytes = [] {
    std::array<unsigned char, 0x2200> table{};
    for (size_t i = 0; i < kHighHalf.size(); ++i)
      if (kHighHalf[i] != 0) table[kHighHalf[i]] = static_cast<unsigned char>(0x80 + i);
    return table;
  }();
  return cp < bytes.size() ? bytes[cp] : 0;
}

// Case folding for names: ASCII and Latin-1 letters to lower case, the
// Turkish letters to their small forms, and the four i's (I, ı, İ, i) to one.
char32_t foldLetter(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
  if (cp == 0x0130 || cp == 0x0131) return 'i';
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  switch (cp) {
    case 0x011E:
    case 0x015E:
    case 0x0152:
    case 0x0160:
      return cp + 1;
    case 0x0178:
      return 0xFF;
    default:
      return cp;
  }
}

// The folded letters of a name, one at a time, read in place: a byte that is
// not part of well-formed UTF-8 stands for itself, apart from every letter.
class FoldedLetters {
 public:
  explicit FoldedLetters(std::string_view text) : text_(text) {}
  bool done() const { return pos_ >= text_.size(); }
  char32_t next() {
    const auto lead = static_cast<unsigned char>(text_[pos_]);
    if (lead < 0x80) {
      ++pos_;
      return lead >= 'A' && lead <= 'Z' ? char32_t(lead + 0x20) : char32_t(lead);
    }
    const auto step = decodeUtf8(text_, pos_);
    pos_ += step.length;
    return step.valid ? foldLetter(step.codePoint) : 0x110000 + lead;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::string toCodePage(const std::string& utf8) {
  // The part that stays as it is: ASCII and the characters the code page has.
  size_t kept = 0;
  while (kept < utf8.size()) {
    if (static_cast<unsigned char>(utf8[kept]) < 0x80) {
      ++kept;
      continue;
    }
    const auto step = decodeUtf8(utf8, kept);
    if (!step.valid || cp1254Byte(step.codePoint) == 0) break;
    kept += step.length;
  }
  if (kept == utf8.size()) return utf8;
  std::string out;
  out.reserve(utf8.size());
  out.append(utf8, 0, kept);
  for (size_t pos = kept; pos < utf8.size();) {
    const auto step = decodeUtf8(utf8, pos);
    if (step.valid && cp1254Byte(step.codePoint) != 0) {
      out.append(utf8, pos, step.length);
    } else if (step.valid && step.codePoint == 0) {
      out += '\0';
    } else {
      out += '?';
    }
    pos += step.length;
  }
  return out;
}

std::string utf8ToCp1254(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const auto step = decodeUtf8(utf8, pos);
    const unsigned char b = step.valid ? cp1254Byte(step.codePoint) : 0;
    out += (b != 0 || (step.valid && step.codePoint == 0)) ? static_cast<char>(b) : '?';
    pos += step.length;
  }
  return out;
}

std::string cp1254ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      const char16_t cp = kHighHalf[b - 0x80];
      if (cp == 0) {
        out += '?';
      } else {
        appendUtf8(out, cp);
      }
    }
  }
  return out;
}

size_t utf8Length(const std::string& utf8) {
  size_t count = 0;
  for (size_t pos = 0; pos < utf8.size(); ++count)
    pos += static_cast<unsigned char>(utf8[pos]) < 0x80 ? 1 : decodeUtf8(utf8, pos).length;
  return count;
}

std::string utf8Left(const std::string& utf8, size_t characters) {
  size_t pos = 0;
  for (size_t count = 0; count < characters && pos < utf8.size(); ++count) {
    pos += decodeUtf8(utf8, pos).length;
  }
  return utf8.substr(0, pos);
}

bool sameName(std::string_view a, std::string_view b) {
  if (a == b) return true;
  FoldedLetters x(a), y(b);
  while (!x.done() && !y.done())
    if (x.next() != y.next()) return false;
  return x.done() && y.done();
}

size_t nameHash(std::string_view name) {
  // FNV-1a over the folded letters, so that names that sameName() counts as
  // one hash alike.
  uint64_t hash = 14695981039346656037ull;
  for (FoldedLetters letters(name); !letters.done();) {
    hash ^= letters.next();
    hash *= 1099511628211ull;
  }
  return static_cast<size_t>(hash);
}

}  // namespace korvel
