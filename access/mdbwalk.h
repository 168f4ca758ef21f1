// The child's side of reading an Access table: libmdb walks the file and every
// value goes into the stream, checked as whole on the way. The parent's side
// (mdbtable.cpp) reads the same stream back.
#pragma once

#include <cstdint>
#include <string>

#include "access/isolated.h"

namespace korvel::access {

// The stream: kFound, the table's name, the column count, per column its
// name, kind (FieldKind), size and store (ColumnValues::Store), the row count;
// then per row and column one tag with its value; then kEnd. A missing table
// is kMissing followed by kEnd.
enum StreamMark : uint8_t { kFound = 'T', kMissing = 'N', kEnd = 'E' };
enum ValueTag : uint8_t {
  kNull = 0,
  kInteger = 1,  // then an int64
  kReal = 2,     // then a double
  kText = 3,     // then a u32 length and the bytes
  kNo = 4,       // the integer 0 (Yes/No columns)
  kYes = 5,      // the integer 1
};

// Something in the file is not what a sound file holds.
struct Damaged {};

// Opens the file with libmdb, finds the table (name compared without regard
// to case) in the catalog and sends it. Throws Damaged when a page cannot be
// read or lies outside the file, a row cannot be found or decoded, or the
// rows found are not as many as the table definition says.
void sendTable(const std::string& path, const std::string& tableName, StreamWriter& out);

}  // namespace korvel::access
