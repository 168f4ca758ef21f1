// Column kinds from what the server reports, binding groups and values read
// from the server's text, without a server.
#include "mysql/columns.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include "dataset/dates.h"

namespace korvel::sql {
namespace {

// Character set number reported for utf8mb4 columns; each of its characters counts as up to 4
// bytes in the reported length.
constexpr unsigned kUtf8mb4 = 45;

// Reported columns map to a field kind and, for string-like kinds, a size in characters. Integer
// and float kinds keep size 0. Old DECIMAL maps to Float but the newer DECIMAL maps to Unknown.
// AUTO_INCREMENT yields AutoInc only for a signed INT.
TEST(ColumnKinds, FromReportedTypeFlagsAndLength) {
  struct Case {
    const char* what;
    ColumnReport report;
    FieldKind kind;
    int size;
  };
  // Size is the reported length divided by bytes per character. For example, 1020 / 4 = 255 stays
  // String, but 1024 / 4 = 256 turns into Memo, as does VARBINARY of 256 bytes. An ENUM or SET
  // keeps that quotient as its size, 4 / 4 = 1 and 12 / 4 = 3. An ENUM becomes Boolean only with
  // exactly two values forming a known pair; otherwise it stays String.
  const std::vector<Case> cases = {
      {"old DECIMAL", {MYSQL_TYPE_DECIMAL, 0, 12, 63, 1, {}}, FieldKind::Float, 0},
      {"DECIMAL", {MYSQL_TYPE_NEWDECIMAL, 0, 12, 63, 1, {}}, FieldKind::Unknown, 0},
      {"FLOAT", {MYSQL_TYPE_FLOAT, 0, 12, 63, 1, {}}, FieldKind::Float, 0},
      {"TINYINT", {MYSQL_TYPE_TINY, 0, 4, 63, 1, {}}, FieldKind::SmallInt, 0},
      {"SMALLINT UNSIGNED", {MYSQL_TYPE_SHORT, UNSIGNED_FLAG, 5, 63, 1, {}}, FieldKind::Word, 0},
      {"INT AUTO_INCREMENT",
       {MYSQL_TYPE_LONG, AUTO_INCREMENT_FLAG, 11, 63, 1, {}},
       FieldKind::AutoInc,
       0},
      {"INT UNSIGNED AUTO_INCREMENT",
       {MYSQL_TYPE_LONG, AUTO_INCREMENT_FLAG | UNSIGNED_FLAG, 10, 63, 1, {}},
       FieldKind::Integer,
       0},
      {"BIGINT AUTO_INCREMENT",
       {MYSQL_TYPE_LONGLONG, AUTO_INCREMENT_FLAG, 20, 63, 1, {}},
       FieldKind::LargeInt,
       0},
      {"YEAR", {MYSQL_TYPE_YEAR, 0, 4, 63, 1, {}}, FieldKind::Integer, 0},
      {"VARCHAR(64) utf8mb4",
       {MYSQL_TYPE_VAR_STRING, 0, 256, kUtf8mb4, 4, {}},
       FieldKind::String,
       64},
      {"VARCHAR(255) utf8mb4",
       {MYSQL_TYPE_VAR_STRING, 0, 1020, kUtf8mb4, 4, {}},
       FieldKind::String,
       255},
      {"VARCHAR(256) utf8mb4",
       {MYSQL_TYPE_VAR_STRING, 0, 1024, kUtf8mb4, 4, {}},
       FieldKind::Memo,
       0},
      {"VARBINARY(255)",
       {MYSQL_TYPE_VAR_STRING, BINARY_FLAG, 255, 63, 1, {}},
       FieldKind::String,
       255},
      {"VARBINARY(256)", {MYSQL_TYPE_VAR_STRING, BINARY_FLAG, 256, 63, 1, {}}, FieldKind::Memo, 0},
      {"TEXT", {MYSQL_TYPE_BLOB, 0, 262140, kUtf8mb4, 4, {}}, FieldKind::Memo, 0},
      {"BLOB", {MYSQL_TYPE_BLOB, BINARY_FLAG, 65535, 63, 1, {}}, FieldKind::Blob, 0},
      {"ENUM('Y','N')",
       {MYSQL_TYPE_STRING, ENUM_FLAG, 4, kUtf8mb4, 4, {"Y", "N"}},
       FieldKind::Boolean,
       0},
      {"ENUM('t','F')",
       {MYSQL_TYPE_STRING, ENUM_FLAG, 4, kUtf8mb4, 4, {"t", "F"}},
       FieldKind::Boolean,
       0},
      {"ENUM('Y','X')",
       {MYSQL_TYPE_STRING, ENUM_FLAG, 4, kUtf8mb4, 4, {"Y", "X"}},
       FieldKind::String,
       1},
      {"ENUM('Y','N','T')",
       {MYSQL_TYPE_STRING, ENUM_FLAG, 4, kUtf8mb4, 4, {"Y", "N", "T"}},
       FieldKind::String,
       1},
      {"ENUM without its values",
       {MYSQL_TYPE_STRING, ENUM_FLAG, 4, kUtf8mb4, 4, {}},
       FieldKind::String,
       1},
      {"SET", {MYSQL_TYPE_STRING, SET_FLAG, 12, kUtf8mb4, 4, {}}, FieldKind::String, 3},
      {"BIT", {MYSQL_TYPE_BIT, UNSIGNED_FLAG, 1, 63, 1, {}}, FieldKind::Unknown, 0},
      {"GEOMETRY", {MYSQL_TYPE_GEOMETRY, BINARY_FLAG, 0, 63, 1, {}}, FieldKind::Unknown, 0},
  };
  for (const auto& c : cases) {
    const ColumnType t = classifyColumn(c.report);
    // Kinds are compared by name so that a failure prints readable kinds.
    EXPECT_EQ(kindName(t.kind), std::string(kindName(c.kind))) << c.what;
    EXPECT_EQ(t.size, c.size) << c.what;
  }
}

TEST(ColumnKinds, EnumValues) {
  EXPECT_EQ(parseEnumValues("enum('Y','N')"), (std::vector<std::string>{"Y", "N"}));
  // A doubled quote inside the list is one quote, and a comma inside quotes stays part of the
  // value.
  EXPECT_EQ(parseEnumValues("ENUM('it''s','a,b')"), (std::vector<std::string>{"it's", "a,b"}));
  EXPECT_TRUE(parseEnumValues("varchar(10)").empty());
  std::string t, f;
  // The true text comes out first whatever the order of the values: {"N", "Y"} gives "Y" then "N".
  booleanTexts({"N", "Y"}, t, f);
  EXPECT_EQ(t + f, "YN");
  booleanTexts({"t", "f"}, t, f);
  EXPECT_EQ(t + f, "tf");
}

// For each listed field kind, exactly the listed column kinds must bind and every other kind must
// be refused. A String field thus refuses Memo, and an Integer field refuses LargeInt.
TEST(Binding, FieldKindsAndColumnKinds) {
  const std::vector<FieldKind> all = {FieldKind::String,   FieldKind::SmallInt, FieldKind::Integer,
                                      FieldKind::Word,     FieldKind::AutoInc,  FieldKind::LargeInt,
                                      FieldKind::Float,    FieldKind::Date,     FieldKind::Time,
                                      FieldKind::DateTime, FieldKind::Memo,     FieldKind::Blob,
                                      FieldKind::Boolean,  FieldKind::Unknown};
  const std::vector<std::pair<FieldKind, std::vector<FieldKind>>> accepted = {
      {FieldKind::String, {FieldKind::String}},
      {FieldKind::Float, {FieldKind::Float}},
      {FieldKind::Integer,
       {FieldKind::SmallInt, FieldKind::Integer, FieldKind::Word, FieldKind::AutoInc}},
      {FieldKind::Date, {FieldKind::Date, FieldKind::Time, FieldKind::DateTime}},
      {FieldKind::Time, {FieldKind::Date, FieldKind::Time, FieldKind::DateTime}},
      {FieldKind::Memo, {FieldKind::Memo, FieldKind::Blob}},
      {FieldKind::Blob, {FieldKind::Memo, FieldKind::Blob}},
  };
  for (const auto& [field, columns] : accepted)
    for (FieldKind column : all) {
      const bool expected = std::find(columns.begin(), columns.end(), column) != columns.end();
      EXPECT_EQ(bindsTo(field, column), expected)
          << kindName(field) << " over " << kindName(column);
    }
}

TEST(ServerValues, ReadByColumnKind) {
  // The value lies beyond 2^53, so reading it as int64 keeps every digit that a double would lose.
  EXPECT_EQ(std::get<int64_t>(valueFromServer(FieldKind::LargeInt, "-9007199254740993", {})),
            -9007199254740993);
  // The 17-digit text reads back to exactly the same double as 0.1 + 0.2.
  EXPECT_EQ(std::get<double>(valueFromServer(FieldKind::Float, "0.30000000000000004", {})),
            0.1 + 0.2);
  EXPECT_EQ(std::get<double>(valueFromServer(FieldKind::Date, "2024-02-29", {})),
            encodeDate(2024, 2, 29));
  // The server's zero date reads as 0.0 instead of being an error.
  EXPECT_EQ(std::get<double>(valueFromServer(FieldKind::Date, "0000-00-00", {})), 0.0);
  EXPECT_DOUBLE_EQ(std::get<double>(valueFromServer(FieldKind::Time, "13:05:09", {})),
                   encodeTime(13, 5, 9));
  EXPECT_DOUBLE_EQ(
      std::get<double>(valueFromServer(FieldKind::DateTime, "2024-01-02 03:04:05", {})),
      encodeDate(2024, 1, 2) + encodeTime(3, 4, 5));
  EXPECT_EQ(std::get<double>(valueFromServer(FieldKind::DateTime, "0000-00-00 00:00:00", {})), 0.0);
  // The text that booleanTexts would make true reads as 1, the other as 0.
  EXPECT_EQ(std::get<int64_t>(valueFromServer(FieldKind::Boolean, "Y", {"Y", "N"})), 1);
  EXPECT_EQ(std::get<int64_t>(valueFromServer(FieldKind::Boolean, "f", {"t", "f"})), 0);
  EXPECT_EQ(std::get<std::string>(valueFromServer(FieldKind::String, "Çay", {})), "Çay");
}

TEST(ServerValues, CutToColumnByCharacters) {
  // The cut counts characters, not bytes: each of these letters takes two UTF-8 bytes, and five
  // letters are kept.
  EXPECT_EQ(std::get<std::string>(cutToColumn(std::string("ĞÜŞİÖÇğüşı"), 5, false)), "ĞÜŞİÖ");
  EXPECT_EQ(std::get<std::string>(cutToColumn(std::string("abc"), 5, false)), "abc");
  EXPECT_EQ(std::get<std::string>(cutToColumn(std::string("abcdef"), 4, true)), "abcd");
  // Non-string values pass through unchanged.
  EXPECT_EQ(std::get<double>(cutToColumn(1.5, 1, false)), 1.5);
}

}  // namespace
}  // namespace korvel::sql
