// The Windows Turkish code page (1254): texts are UTF-8 std::strings
// throughout, and a text read from a database holds only characters of this
// code page, see toCodePage().
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel {

// UTF-8 text turned into the system's code page (1254): each character that
// code page lacks becomes "?". The result is UTF-8 again.
std::string toCodePage(const std::string& utf8);
// Number of characters of a UTF-8 text, and its first n characters.
// A byte that is not part of well-formed UTF-8 counts as one character.
size_t utf8Length(const std::string& utf8);
std::string utf8Left(const std::string& utf8, size_t characters);
// UTF-8 text to code page 1254 bytes ("?" for what the code page lacks) and back.
std::string utf8ToCp1254(const std::string& utf8);
std::string cp1254ToUtf8(const std::string& bytes);

// Letters compared without regard to case, for ASCII, Latin-1 and the Turkish
// letters; the four letters I, ı, İ and i all count as one ("adı" is "ADI").
bool sameName(std::string_view a, std::string_view b);
// A hash of a name that is the same for names that sameName() counts as one.
size_t nameHash(std::string_view name);

}  // namespace korvel
