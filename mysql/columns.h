// Result columns of a live query: the field kind of each from what the server
// reports, the kinds a field binds to, and values read from the server's text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/field.h"

namespace korvel::sql {

// Character set number of binary strings and BLOBs.
constexpr unsigned kBinaryCharset = 63;

// What the server reports of one result column.
struct ColumnReport {
  int type = 0;  // enum_field_types
  unsigned flags = 0;
  unsigned long length = 0;  // in bytes of the result's character set
  unsigned charsetnr = 0;
  unsigned charMaxLen = 1;              // bytes per character of that set
  std::vector<std::string> enumValues;  // of an ENUM, when known
};

struct ColumnType {
  FieldKind kind = FieldKind::Unknown;
  int size = 0;  // characters of a String (bytes when binary); 0 otherwise
};

// The field kind of a column: FLOAT, DOUBLE and the old DECIMAL code are
// Float; TINYINT and SMALLINT SmallInt (Word unsigned); MEDIUMINT, INT and
// YEAR Integer (AutoInc when signed INT/MEDIUMINT with AUTO_INCREMENT);
// BIGINT LargeInt; DATE, TIME, DATETIME/TIMESTAMP; CHAR and VARCHAR below 256
// characters String, longer ones and TEXT Memo; BLOB Blob; an ENUM of two
// one-letter values out of Y, N, T, F Boolean; other ENUMs and SETs String;
// everything else (BIT, the precision-math DECIMAL, ...) Unknown.
ColumnType classifyColumn(const ColumnReport& column);

// "enum('Y','N')" -> {"Y", "N"}; {} when the type is no ENUM.
std::vector<std::string> parseEnumValues(const std::string& columnType);

// The two values of a Boolean ENUM: which one is true (Y or T) and which false.
void booleanTexts(const std::vector<std::string>& enumValues, std::string& trueText,
                  std::string& falseText);

// Whether a field of kind `field` binds to a column of kind `column`.
bool bindsTo(FieldKind field, FieldKind column);

// The server's text of a value as the column's kind holds it: integers
// (Boolean: 1 for Y or T), doubles, day numbers (a zero date is day 0), texts.
FieldValue valueFromServer(FieldKind columnKind, std::string_view text,
                           const std::vector<std::string>& enumValues);

// A value brought to the storage of a field of the given kind.
FieldValue valueForField(FieldKind fieldKind, const FieldValue& value);
FieldValue valueForField(FieldKind fieldKind, FieldValue&& value);

// A text value cut to a String column's size (characters, or bytes when binary).
FieldValue cutToColumn(const FieldValue& value, int size, bool binary);

}  // namespace korvel::sql
