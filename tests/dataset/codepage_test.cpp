// UTF-8 texts in the Windows Turkish code page, character counts and cuts, names.
#include "dataset/codepage.h"

#include <gtest/gtest.h>

#include "dataset/field.h"
#include "dataset/format.h"
#include "dataset/nameindex.h"

namespace korvel {
namespace {

// Pairs a UTF-8 input with the UTF-8 text toCodePage must return. A character the code page holds
// comes back unchanged, and one it cannot hold comes back as "?".
struct CodePageCase {
  const char* text;
  const char* expected;
};

// A well-formed character outside the code page gives one "?", so the four-byte emoji gives a
// single mark. A byte sequence that is not UTF-8 gives one mark per byte, so the four bytes beyond
// U+10FFFF give four. The number of marks therefore tells a dropped character apart from damaged
// input.
TEST(ToCodePage, KeepsWhatCodePage1254HoldsAndMarksTheRest) {
  const CodePageCase cases[] = {
      {"", ""},
      {"plain ASCII 123 ~", "plain ASCII 123 ~"},
      {"Ağaç", "Ağaç"},
      {"ŞİRKET ığüşöç ĞÜŞİÖÇ", "ŞİRKET ığüşöç ĞÜŞİÖÇ"},
      {"中Ω", "??"},
      {"€", "€"},
      {"‚ƒ„…†‡ˆ‰Š‹Œ‘’“”•–—˜™š›œŸ", "‚ƒ„…†‡ˆ‰Š‹Œ‘’“”•–—˜™š›œŸ"},
      {"\u00A0¡¿ÀÆÇÑ×ØßàæñÿéÉ", "\u00A0¡¿ÀÆÇÑ×ØßàæñÿéÉ"},
      // Latin-1 letters whose places the Turkish letters take.
      {"ÐðÝýÞþ", "??????"},
      {"Āč", "??"},
      {"😀", "?"},
      {"\u0081\u008D", "??"},  // undefined places of the code page
      // Bytes that are not well-formed UTF-8: each one becomes "?".
      {"a\xFF"
       "b",
       "a?b"},
      {"\xC4", "?"},
      {"\xC4"
       "A",
       "?A"},
      {"\xC0\xAF", "??"},            // overlong
      {"\xED\xA0\x80", "???"},       // surrogate
      {"\xF4\x90\x80\x80", "????"},  // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toCodePage(c.text), c.expected) << c.text;
  }
  // The embedded zero byte is passed through like any other character. The explicit length of 3
  // keeps the literal from ending at that byte.
  EXPECT_EQ(toCodePage(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(CodePage1254, BytesBothWays) {
  // utf8ToCp1254 writes one byte per character. A character the code page cannot hold, such as the
  // last one in the third case, becomes "?".
  EXPECT_EQ(utf8ToCp1254("adı"), "ad\xFD");
  EXPECT_EQ(utf8ToCp1254("ÖDENECEK"),
            "\xD6"
            "DENECEK");
  EXPECT_EQ(utf8ToCp1254("ĞİŞğış€中"), "\xD0\xDD\xDE\xF0\xFD\xFE\x80?");
  EXPECT_EQ(cp1254ToUtf8("ad\xFD"), "adı");
  // Going the other way, a byte with no character in the code page comes out as "?", as the middle
  // byte here does.
  EXPECT_EQ(cp1254ToUtf8("\x80\x81\x9F"), "€?Ÿ");
  // Every defined byte survives the way there and back.
  for (int b = 1; b < 256; ++b) {
    // The loop starts at 1, so the zero byte is left out.
    const std::string byte(1, static_cast<char>(b));
    const std::string text = cp1254ToUtf8(byte);
    // A byte that decodes to "?" is undefined and cannot come back, so it is skipped. The byte '?'
    // itself is still required to survive the trip.
    if (text == "?" && b != '?') continue;
    EXPECT_EQ(utf8ToCp1254(text), byte) << b;
    // toCodePage must leave unchanged every text that cp1254ToUtf8 produces, so both directions
    // agree on which characters the code page holds.
    EXPECT_EQ(toCodePage(text), text) << b;
  }
}

// utf8Length counts characters rather than bytes, and a byte that starts no well-formed character
// counts as one. The literal is split because "b" is a hex digit and would otherwise join the
// "\xFF" escape.
TEST(Utf8, LengthAndLeftCountCharacters) {
  EXPECT_EQ(utf8Length(""), 0u);
  EXPECT_EQ(utf8Length("ŞİRKET"), 6u);
  EXPECT_EQ(utf8Length("a\xFF"
                       "b"),
            3u);
  // utf8Left never cuts inside a character. The three-byte euro sign is kept whole for a count of
  // 1, and a count beyond the length returns the whole text.
  EXPECT_EQ(utf8Left("ŞİRKET", 3), "ŞİR");
  EXPECT_EQ(utf8Left("ŞİRKET", 0), "");
  EXPECT_EQ(utf8Left("ŞİRKET", 10), "ŞİRKET");
  EXPECT_EQ(utf8Left("€uro", 1), "€");
  // Bad bytes count as one character each here as well, so the first three characters are the two
  // bad bytes and "a".
  EXPECT_EQ(utf8Left("\xFF\xFE"
                     "ab",
                     3),
            "\xFF\xFE"
            "a");
}

// Case is folded for ASCII and for the Turkish dotted and dotless letters in both directions. A
// letter with a mark still differs from the plain letter, so "SEHIR" does not match "ŞEHİR", and
// "_" does not match a space.
TEST(SameName, LetterCaseIsIgnored) {
  EXPECT_TRUE(sameName("HOST_IP", "Host_IP"));
  EXPECT_TRUE(sameName("serverport", "SERVERPORT"));
  EXPECT_TRUE(sameName("adı", "ADI"));
  EXPECT_TRUE(sameName("adı", "adı"));
  EXPECT_TRUE(sameName("İL", "il"));
  EXPECT_TRUE(sameName("ŞEHİR", "şehir"));
  EXPECT_TRUE(sameName("ĞÜÖÇ", "ğüöç"));
  EXPECT_FALSE(sameName("KODU", "KOD"));
  EXPECT_FALSE(sameName("SEHIR", "ŞEHİR"));
  EXPECT_FALSE(sameName("A_B", "A B"));
  EXPECT_FALSE(sameName("", "x"));
}

// The look-up table finds a name by every spelling that sameName() accepts
// (alike names hash alike), and of alike names the first keeps the name.
TEST(NameIndex, FindsNamesAsSameNameComparesThem) {
  // "ADI" and "adı" are the same name to sameName, so a lookup of either spelling must return the
  // earlier index, 1. The list also holds an empty name and a name with a byte that is not UTF-8.
  const std::vector<std::string> names = {"SIRKOD", "ADI",   "adı", "ŞEHİR", "Œ",
                                          "Ÿ",      "a\xff", "ÀÉ",  "",      "İL"};
  NameIndex index;
  // assign takes the count and a callback that gives the i-th name as a view into names, which
  // lives as long as index here.
  index.assign(names.size(), [&](size_t i) -> std::string_view { return names[i]; });
  constexpr size_t none = NameIndex::npos;
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"sirkod", 0}, {"SirKod", 0},   {"SIRKOD", 0},   {"Adı", 1},        {"adi", 1},
      {"ADİ", 1},    {"şehir", 3},    {"SEHIR", none}, {"œ", 4},          {"ÿ", 5},
      {"A\xff", 6},  {"a\xfe", none}, {"a\xc3", none}, {"àé", 7},         {"", 8},
      {"il", 9},     {"IL", 9},       {"SIRKO", none}, {"SIRKODU", none}, {"KODU", none}};
  // Each hit is also checked against sameName and nameHash, so any spelling the index finds is one
  // that sameName accepts and that hashes the same. A bad byte matches only itself: "A\xff" finds
  // "a\xff", but "a\xfe" and "a\xc3" find nothing.
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(index.find(name), expected) << name;
    if (expected != none) {
      EXPECT_TRUE(sameName(name, names[expected])) << name;
      EXPECT_EQ(nameHash(name), nameHash(names[expected])) << name;
    }
  }
  // An index that was never assigned finds nothing and returns npos.
  NameIndex empty;
  EXPECT_EQ(empty.find("ADI"), none);
}

// kindName gives the spelling that error messages use, as in "Cannot access field 'Vade' as type
// Integer" in the field tests.
TEST(KindNames, AsTheMessagesWriteThem) {
  const std::pair<FieldKind, const char*> cases[] = {
      {FieldKind::Unknown, "Unknown"},
      {FieldKind::String, "String"},
      {FieldKind::WideString, "WideString"},
      {FieldKind::SmallInt, "SmallInt"},
      {FieldKind::Integer, "Integer"},
      {FieldKind::Word, "Word"},
      {FieldKind::AutoInc, "AutoInc"},
      {FieldKind::LargeInt, "LargeInt"},
      {FieldKind::Float, "Float"},
      {FieldKind::Currency, "Currency"},
      {FieldKind::BCD, "BCD"},
      {FieldKind::Date, "Date"},
      {FieldKind::Time, "Time"},
      {FieldKind::DateTime, "DateTime"},
      {FieldKind::Memo, "Memo"},
      {FieldKind::Blob, "Blob"},
      {FieldKind::Boolean, "Boolean"},
  };
  for (const auto& [kind, name] : cases) EXPECT_STREQ(kindName(kind), name);
  EXPECT_TRUE(isTextKind(FieldKind::Memo));
  EXPECT_FALSE(isTextKind(FieldKind::Blob));
  EXPECT_TRUE(isIntegerKind(FieldKind::Boolean));
  EXPECT_TRUE(isIntegerKind(FieldKind::AutoInc));
  EXPECT_FALSE(isIntegerKind(FieldKind::Float));
  EXPECT_TRUE(isFloatKind(FieldKind::BCD));
  EXPECT_TRUE(isDateKind(FieldKind::Time));
  EXPECT_FALSE(isDateKind(FieldKind::Float));
}

}  // namespace
}  // namespace korvel
