// Row encoding: fixed area, variable area, offset table and null bitmap.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "jet4_table.h"
#include "jet4_text.h"

namespace korvel::mdb::jet4 {

namespace {

// Flag bits of the memo header's first 32-bit word. The inline flag means the bytes follow in the
// row, and the single-record flag means one LVAL record holds them; with neither set, the header
// points at a chain. The length is ORed into the same word, so it must stay within kMemoMaxLength,
// below both flags.
constexpr uint32_t kMemoInline = 0x80000000;
constexpr uint32_t kMemoSingleRecord = 0x40000000;
constexpr uint32_t kMemoMaxLength = 0x3FFFFFFF;
constexpr size_t kMemoHeaderSize = 12;
constexpr size_t kMemoInlineLimit = 64;         // bytes kept in the row itself
// Compression is tried only for memo text of at most this many UTF-16 code units.
constexpr size_t kMemoCompressLimit = 1024;     // longer memo text is stored plain
// Each chained record holds a 4-byte successor pointer and then up to this many bytes, so a full
// record is exactly kMaxRowSize.
constexpr size_t kMemoChunk = kMaxRowSize - 4;  // a chained record starts with its successor

// A decimal column holds up to 28 digits, more than 64 bits can hold.
__extension__ typedef unsigned __int128 Units;

// Names a value's kind by its position in the Value variant (null, yes/no, whole, real), and
// anything later counts as text.
const char* kindName(const Value& value) {
  switch (value.index()) {
    case 0:
      return "NULL";
    case 1:
      return "yes/no";
    case 2:
      return "whole number";
    case 3:
      return "real number";
    default:
      return "text";
  }
}

// The exact digits of a decimal value, scaled to the column: "-12.5" with
// scale 2 gives -1250.
Units decimalDigits(const Column& column, const Value& value, bool& negative,
                    const std::string& where) {
  // Every accepted input becomes decimal text first, so strings, whole numbers and reals share one
  // exact parser. A real is printed with exactly the column's scale, which rounds away further
  // decimals. With a scale of at most 28, the buffer holds the longest finite double printed that
  // way.
  std::string text;
  if (const std::string* s = std::get_if<std::string>(&value)) {
    text = *s;
  } else if (const int64_t* n = std::get_if<int64_t>(&value)) {
    text = std::to_string(*n);
  } else if (const double* d = std::get_if<double>(&value)) {
    if (!std::isfinite(*d)) throw std::runtime_error(where + ": not a finite number");
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", column.scale, *d);
    text = buf;
  } else {
    throw std::runtime_error(where + " takes a decimal number, not " + kindName(value));
  }
  size_t i = 0;
  negative = false;
  // A single leading sign is allowed. "+" or "-" alone still fails below, because no digit follows
  // it.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  Units units = 0;
  int digits = 0, decimals = 0;
  bool point = false, any = false;
  // Accumulates the digits into one integer in a single pass; a second '.' falls through to the
  // digit test and is rejected.
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') throw std::runtime_error(where + ": not a decimal number: " + text);
    any = true;
    // Digits past the scale are accepted only when they are zero, so "1.2500" fits scale 2 but
    // "1.251" does not.
    if (point && ++decimals > column.scale) {
      if (c != '0') throw std::runtime_error(where + ": more decimals than the column keeps");
      continue;
    }
    // Leading zeros do not count toward the precision: "007" counts as one digit.
    if (units != 0 || c != '0') ++digits;
    // The check comes before the multiply, so the 128-bit units never grow past 28 digits.
    if (digits > 28) throw std::runtime_error(where + ": out of range");
    units = units * 10 + unsigned(c - '0');
  }
  if (!any) throw std::runtime_error(where + ": not a decimal number: " + text);
  // Pads missing decimals up to the scale and counts each one as a digit. "3" with scale 2 becomes
  // 300, three digits, which a precision of 2 rejects. "0.50" with scale 1 needs no padding and
  // gives 5.
  for (; decimals < column.scale; ++decimals, ++digits) units *= 10;
  if (units != 0 && digits > column.precision) throw std::runtime_error(where + ": out of range");
  // Zero is always stored without a sign, so "-0.00" is stored the same as "0".
  if (units == 0) negative = false;
  return units;
}

// Fills the 17-byte decimal field; the magnitude's words come from shifting the 128-bit value
// right by 96, 64, 32 and 0 bits.
void putDecimal(const Column& column, const Value& value, const std::string& where, uint8_t* at) {
  bool negative = false;
  const Units units = decimalDigits(column, value, negative, where);
  // A sign byte, then the magnitude as four 32-bit words, the most significant first.
  at[0] = negative ? 0x80 : 0x00;
  for (int word = 0; word < 4; ++word) {
    put32(at + 1 + 4 * word, uint32_t(units >> (32 * (3 - word))));
  }
}

}  // namespace

// Builds one row in this order: a 16-bit column count, the fixed area sized by the layout, each
// variable value appended behind it, the offset table, and last the null bitmap. Columns are
// visited in declaration order, so variable data lands in varIndex order. Only nextAutoNumber_
// carries over from row to row; varOffsets_, nullMask_ and rowIndex_ are reset here.
void RowEncoder::encode(const std::vector<Value>& row, size_t rowIndex, std::vector<uint8_t>& out) {
  const auto& cols = layout_.columns;
  // Kept for where(), which the helpers call when they throw.
  rowIndex_ = rowIndex;
  if (row.size() != cols.size()) {
    throw std::runtime_error("table '" + layout_.table->name + "' row " +
                             std::to_string(rowIndex + 1) + " has " + std::to_string(row.size()) +
                             " values for " + std::to_string(cols.size()) + " columns");
  }
  // Zero-filled, so fixed columns left null keep zeros in their slots.
  out.assign(2 + layout_.fixedSize, 0);
  put16(out.data(), uint32_t(cols.size()));
  nullMask_.assign((cols.size() + 7) / 8, 0);
  varOffsets_.assign(layout_.varCount, 0);

  for (size_t i = 0; i < cols.size(); ++i) {
    const ColumnLayout& col = cols[i];
    const Value* given = &row[i];
    // An AutoNumber column given null takes the counter's value. putFixed then moves the counter
    // on, so the next null gets the following number.
    Value assigned;
    if (col.column->type == ColumnType::AutoNumber &&
        std::holds_alternative<std::monostate>(*given)) {
      assigned = int64_t(nextAutoNumber_);
      given = &assigned;
    }
    const Value& value = *given;
    const bool present = !std::holds_alternative<std::monostate>(value);
    // A set bitmap bit means the column has a value. The exception is yes/no, where the bit is the
    // value itself and null reads as no.
    bool bit = present;
    if (col.column->type == ColumnType::Boolean) {
      bit = false;
      if (const bool* b = std::get_if<bool>(&value)) {
        bit = *b;
      } else if (const int64_t* n = std::get_if<int64_t>(&value)) {
        bit = *n != 0;
      } else if (present) {
        throw std::runtime_error(where(col) + " takes yes/no, not " + kindName(value));
      }
    } else if (col.fixed) {
      if (present) putFixed(col, value, out.data() + 2 + col.fixedOffset);
    } else {
      // Recorded even for null values, so an absent variable column has a zero-length span ending
      // where the next one starts.
      varOffsets_[col.varIndex] = uint16_t(out.size());
      if (present) appendVar(col, value, out);
    }
    if (bit) nullMask_[i / 8] |= uint8_t(1u << (i % 8));
  }
  // The offset table runs back to front: the end of the variable data, then the offsets from the
  // last variable column to the first, then their count. Example: two variable columns starting at
  // 10 and 15, with data ending at 20, give 20, 15, 10, 2.
  if (layout_.varCount > 0) {
    const uint32_t end = uint32_t(out.size());
    append16(out, end);
    for (size_t k = varOffsets_.size(); k-- > 0;) append16(out, varOffsets_[k]);
    append16(out, layout_.varCount);
  }
  out.insert(out.end(), nullMask_.begin(), nullMask_.end());
  // Checked only once the whole row is built, since memo headers and compression decide its final
  // length.
  if (out.size() > kMaxRowSize) {
    throw std::runtime_error("table '" + layout_.table->name + "' row " +
                             std::to_string(rowIndex + 1) + " is too large for a page (" +
                             std::to_string(out.size()) + " bytes)");
  }
}

std::string RowEncoder::where(const ColumnLayout& col) const {
  return "table '" + layout_.table->name + "' row " + std::to_string(rowIndex_ + 1) + " column '" +
         col.column->name + "'";
}

// Writes one fixed-width value at `at`. Whole-number types go through wholeIn and the others
// through number(), so text is refused except in date/time columns.
void RowEncoder::putFixed(const ColumnLayout& col, const Value& value, uint8_t* at) {
  const double* real = std::get_if<double>(&value);
  const int64_t* whole = std::get_if<int64_t>(&value);
  // Takes a whole number, or a real with no fractional part whose size is below 9.2e18 so the cast
  // cannot overflow. 3.0 passes as 3 and 3.5 is refused; then the range is checked.
  const auto wholeIn = [&](int64_t low, int64_t high) {
    int64_t n;
    if (whole) {
      n = *whole;
    } else if (real && std::trunc(*real) == *real && std::fabs(*real) < 9.2e18) {
      n = int64_t(*real);
    } else {
      throw std::runtime_error(where(col) + " takes a whole number, not " + kindName(value));
    }
    if (n < low || n > high) {
      throw std::runtime_error(where(col) + ": " + std::to_string(n) + " is out of range");
    }
    return n;
  };
  const auto number = [&]() {
    if (real) return *real;
    if (whole) return double(*whole);
    throw std::runtime_error(where(col) + " takes a number, not " + kindName(value));
  };
  switch (col.column->type) {
    case ColumnType::Byte:
      *at = uint8_t(wholeIn(0, 255));
      break;
    case ColumnType::Integer:
      put16(at, uint32_t(wholeIn(-32768, 32767)));
      break;
    case ColumnType::LongInteger:
    case ColumnType::AutoNumber: {
      const int64_t n =
          wholeIn(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
      put32(at, uint32_t(n));
      // An explicit value at or above the counter moves the counter past it. With the counter at
      // 1, storing 10 makes the next generated number 11; smaller values leave the counter alone.
      if (col.column->type == ColumnType::AutoNumber && n >= int64_t(nextAutoNumber_)) {
        nextAutoNumber_ = uint32_t(n + 1);
      }
      break;
    }
    case ColumnType::Currency: {
      // Stored as a 64-bit count of ten-thousandths.
      constexpr double kLimit = 9223372036854775808.0;  // 2^63
      int64_t units;
      // Whole numbers are scaled exactly, after checking that the product fits in 64 bits. Reals
      // are rounded to the nearest unit, so 1.23456 becomes 12346.
      if (whole) {
        if (*whole > INT64_MAX / 10000 || *whole < INT64_MIN / 10000) {
          throw std::runtime_error(where(col) + ": out of range");
        }
        units = *whole * 10000;
      } else {
        const double scaled = std::round(number() * 10000.0);
        // Written as a negated test so that NaN, which fails every comparison, is rejected too.
        if (!(scaled >= -kLimit && scaled < kLimit)) {
          throw std::runtime_error(where(col) + ": out of range");
        }
        units = int64_t(scaled);
      }
      put64(at, uint64_t(units));
      break;
    }
    case ColumnType::Single: {
      // Narrowed to float, so any precision beyond single is lost without an error.
      const float f = float(number());
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      put32(at, bits);
      break;
    }
    case ColumnType::Double:
    case ColumnType::DateTime: {
      double d;
      const std::string* text = std::get_if<std::string>(&value);
      // Date/time columns also accept text, which goes through parseDate, and its error message
      // gets the column prefixed. Numbers are stored as given.
      if (col.column->type == ColumnType::DateTime && text) {
        try {
          d = parseDate(*text);
        } catch (const std::runtime_error& e) {
          throw std::runtime_error(where(col) + ": " + e.what());
        }
      } else {
        d = number();
      }
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      put64(at, bits);
      break;
    }
    case ColumnType::Decimal:
      putDecimal(*col.column, value, where(col), at);
      break;
    default:
      throw std::runtime_error(where(col) + ": not a fixed-length column");
  }
}

// Accepts only strings. Memo text takes the memo path; other text is checked against the declared
// byte length and stored with compression allowed.
void RowEncoder::appendVar(const ColumnLayout& col, const Value& value, std::vector<uint8_t>& out) {
  const std::string* text = std::get_if<std::string>(&value);
  if (!text) throw std::runtime_error(where(col) + " takes text, not " + kindName(value));
  const std::u16string wide = utf8ToUtf16(*text);
  if (col.column->type == ColumnType::Memo) {
    appendMemo(wide, out);
    return;
  }
  // The limit is counted in bytes of UTF-16, two per code unit, so a character outside the basic
  // plane uses two of the column's characters. A size-10 column has length 20 and refuses 11
  // units.
  if (wide.size() * 2 > col.length) {
    throw std::runtime_error(where(col) + ": text of " + std::to_string(wide.size()) +
                             " characters is longer than the column (" +
                             std::to_string(col.length / 2) + ")");
  }
  const std::vector<uint8_t> bytes = storedText(wide, true);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Stores a memo in one of three forms, chosen by the stored byte count. Up to kMemoInlineLimit
// bytes go inline in the row after the 12-byte header. Up to kMaxRowSize bytes go into one LVAL
// record, whose pointer is put at header offset 4. Anything longer becomes a chain of records. The
// row gets only the header, plus the bytes in the inline form.
void RowEncoder::appendMemo(const std::u16string& text, std::vector<uint8_t>& out) {
  const std::vector<uint8_t> bytes = storedText(text, text.size() <= kMemoCompressLimit);
  if (bytes.size() > kMemoMaxLength) throw std::runtime_error("memo text too long");
  const uint32_t length = uint32_t(bytes.size());
  uint8_t header[kMemoHeaderSize] = {};
  if (bytes.size() <= kMemoInlineLimit) {
    put32(header, length | kMemoInline);
    out.insert(out.end(), header, header + kMemoHeaderSize);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return;
  }
  if (bytes.size() <= kMaxRowSize) {
    put32(header, length | kMemoSingleRecord);
    put32(header + 4, lval_.add(bytes));
  } else {
    // A chain of records, each naming the next one; written from the last.
    uint32_t next = 0;
    std::vector<uint8_t> record;
    // Rounded up: a value of two and a half chunks needs three records, and the last one holds the
    // remainder.
    const size_t chunks = (bytes.size() + kMemoChunk - 1) / kMemoChunk;
    // Going backwards lets each record carry the pointer of its already written successor. The
    // last record gets 0, and the first record's pointer goes into the header.
    for (size_t k = chunks; k-- > 0;) {
      const size_t begin = k * kMemoChunk;
      const size_t end = std::min(bytes.size(), begin + kMemoChunk);
      record.assign(4, 0);
      put32(record.data(), next);
      record.insert(record.end(), bytes.begin() + begin, bytes.begin() + end);
      next = lval_.add(record);
    }
    put32(header, length);
    put32(header + 4, next);
  }
  out.insert(out.end(), header, header + kMemoHeaderSize);
}

}  // namespace korvel::mdb::jet4
