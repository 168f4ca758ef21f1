// ASCII letter case and the bytes of names, whatever the C library's locale
// (in the Turkish one tolower('I') is not 'i'): keywords, keys, names in
// statement texts and other fixed words.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace korvel {

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The text with its ASCII letters in lower case.
inline std::string asciiLowered(std::string text) {
  for (char& c : text) c = asciiLower(c);
  return text;
}

// Equal texts, ASCII letters compared without regard to case.
inline bool sameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

// Whether the text begins with the prefix, ASCII letters compared without
// regard to case.
inline bool startsWithAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && sameAscii(text.substr(0, prefix.size()), prefix);
}

// A byte of a name in a statement text: a letter or digit, "_", or any byte of
// a multi-byte UTF-8 character.
inline bool isNameByte(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

}  // namespace korvel
