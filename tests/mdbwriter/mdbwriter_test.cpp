// Writes files with every column type and reads each value back through libmdb.
#include "mdbwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "mdb_reader.h"
#include "test_values.h"

namespace korvel::mdb {
namespace {

using namespace testing;

// One expected reading: the text libmdb prints and, when raw is not empty, the stored bytes.
struct Expect {
  std::optional<std::string> text;  // nullopt: NULL
  std::vector<uint8_t> raw = {};    // stored bytes; empty: not checked
};

// One table per column type: the column, and each value written with what it must read back as.
struct TypeCases {
  std::string table;
  Column column;
  std::vector<std::pair<Value, Expect>> cases;
};

const std::string kTurkish = "ğüşıöçĞÜŞİÖÇ";
const std::u32string kLongMemoPattern = U"Merhaba dünya ğüşıöç ĞÜŞİÖÇ Ω中€ ";
// The memo cases expect this read back as plain UTF-16, while kAsciiMemo (16 characters × 1000)
// comes back in the compressed form.
const std::string kLongMemo = repeatChars(kLongMemoPattern, 4500);
const std::string kAsciiMemo = repeatChars(U"0123456789abcdef", 1000);
const std::u32string kChainPattern = U"korvel veri aktarım ";
// 20 characters × 9000 = 180000 characters, expected back as plain UTF-16.
const std::string kPlainChain = repeatChars(kChainPattern, 9000);

// Short text in the compressed form: 0xFF 0xFE, then one byte per character.
std::vector<uint8_t> compressed(const std::string& ascii) {
  // Copies UTF-8 bytes one to one, so it only matches the compressed form for ASCII input.
  std::vector<uint8_t> out = {0xFF, 0xFE};
  out.insert(out.end(), ascii.begin(), ascii.end());
  return out;
}

Column decimalColumn(const char* name, int precision, int scale) {
  Column c{name, ColumnType::Decimal};
  c.precision = precision;
  c.scale = scale;
  return c;
}

// A sign byte and the magnitude as four 32-bit words, the most significant first.
std::vector<uint8_t> decimalBytes(bool negative, uint32_t w0, uint32_t w1, uint32_t w2,
                                  uint32_t w3) {
  // Worked example: 429497 at scale 4 is 4294970000 = 2^32 + 2704, so w2 is 1 and w3 is 0xA90;
  // each word follows the sign byte in little-endian order.
  std::vector<uint8_t> out = {uint8_t(negative ? 0x80 : 0)};
  for (uint32_t w : {w0, w1, w2, w3}) {
    const auto b = littleEndian(w, 4);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

std::vector<TypeCases> allTypeCases() {
  const double third = 1.0 / 3;
  // "korvel" is stored compressed behind 0xFF 0xFE, while "Ω中€" and "aĀb" are plain UTF-16; in the
  // memo "kısa not" a 0 byte switches to two-byte units for ı (0x0131) and another switches back.
  // NULL auto-numbers take 1, 2, then 11 after an explicit 10. Decimals store value × 10^scale, so
  // "-12.5" at scale 4 is 125000 with the sign byte set.
  return {
      {"t_boolean",
       {"değer", ColumnType::Boolean},
       {{true, {"1"}}, {false, {"0"}}, {kNull, {"0"}}, {whole(5), {"1"}}}},
      {"t_byte",
       {"b", ColumnType::Byte},
       {{whole(0), {"0", {0}}}, {whole(255), {"255", {255}}}, {kNull, {}}, {7.0, {"7", {7}}}}},
      {"t_integer",
       {"i", ColumnType::Integer},
       {{whole(-32768), {"-32768", littleEndian(0x8000, 2)}},
        {whole(32767), {"32767", littleEndian(0x7FFF, 2)}},
        {kNull, {}},
        {whole(-1), {"-1", littleEndian(0xFFFF, 2)}}}},
      {"t_long",
       {"l", ColumnType::LongInteger},
       {{whole(std::numeric_limits<int32_t>::min()), {"-2147483648", littleEndian(0x80000000, 4)}},
        {whole(std::numeric_limits<int32_t>::max()), {"2147483647", littleEndian(0x7FFFFFFF, 4)}},
        {kNull, {}},
        {whole(0), {"0", littleEndian(0, 4)}}}},
      {"t_currency",
       {"c", ColumnType::Currency},
       {{12.3456, {"12.3456", littleEndian(123456, 8)}},
        {-0.0001, {"-0.0001", littleEndian(uint64_t(-1), 8)}},
        {1.23456, {"1.2346", littleEndian(12346, 8)}},
        {whole(5), {"5.0000", littleEndian(50000, 8)}},
        {kNull, {}},
        {whole(922337203685477), {"922337203685477.0000", littleEndian(9223372036854770000, 8)}}}},
      {"t_single",
       {"s", ColumnType::Single},
       {{0.5, {"0.5", singleBytes(0.5f)}},
        {-1.25, {"-1.25", singleBytes(-1.25f)}},
        {kNull, {}},
        {third, {"0.33333334", singleBytes(float(third))}}}},
      {"t_double",
       {"d", ColumnType::Double},
       {{3.25, {"3.25", doubleBytes(3.25)}},
        {-1e300, {"-1e+300", doubleBytes(-1e300)}},
        {third, {"0.3333333333333333", doubleBytes(third)}},
        {kNull, {}},
        {-123456.789, {"-123456.789", doubleBytes(-123456.789)}},
        {whole(-42), {"-42", doubleBytes(-42.0)}}}},
      {"t_datetime",
       {"tarih", ColumnType::DateTime},
       {{text("2024-02-29 13:45:10"),
         {"2024-02-29 13:45:10", doubleBytes(45351.0 + (13 * 3600 + 45 * 60 + 10) / 86400.0)}},
        {text("2000-01-01"), {"2000-01-01 00:00:00", doubleBytes(36526.0)}},
        {text("1900-03-01"), {"1900-03-01 00:00:00", doubleBytes(61.0)}},
        {kNull, {}},
        {1.5, {"1899-12-31 12:00:00", doubleBytes(1.5)}},
        {text("1899-12-30 06:00:00"), {"1899-12-30 06:00:00", doubleBytes(0.25)}}}},
      {"t_text",
       {"adı", ColumnType::Text, 20},
       {{text("korvel"), {"korvel", {0xFF, 0xFE, 'k', 'o', 'r', 'v', 'e', 'l'}}},
        {text(""), {""}},
        {kNull, {}},
        {text(kTurkish), {kTurkish}},
        {text("Ω中€"), {"Ω中€", {0xA9, 0x03, 0x2D, 0x4E, 0xAC, 0x20}}},
        {text("aΩb中c"), {"aΩb中c"}},
        {text("aĀb"), {"aĀb", {'a', 0, 0x00, 0x01, 'b', 0}}},
        {text("abcdefghijABCDEFGHIJ"), {"abcdefghijABCDEFGHIJ"}},
        {text(repeatChars(U"ğüşıöçĞÜŞİ", 20)), {repeatChars(U"ğüşıöçĞÜŞİ", 20)}},
        {text("çalışan"), {"çalışan"}}}},
      {"t_memo",
       {"not", ColumnType::Memo},
       {{text("kısa not"),
         {"kısa not", {0xFF, 0xFE, 'k', 0, 0x31, 0x01, 0, 's', 'a', ' ', 'n', 'o', 't'}}},
        {text(""), {""}},
        {kNull, {}},
        // Longer than 1024 characters: kept plain, over two LVAL records.
        {text(kLongMemo), {kLongMemo, repeatUtf16(kLongMemoPattern, 4500)}},
        {text(kAsciiMemo), {kAsciiMemo, compressed(kAsciiMemo)}},
        {text(kPlainChain), {kPlainChain, repeatUtf16(kChainPattern, 9000)}}}},
      {"t_autonumber",
       {"kimlik", ColumnType::AutoNumber},
       {{kNull, {"1"}}, {kNull, {"2"}}, {whole(10), {"10"}}, {kNull, {"11"}}}},
      {"t_decimal",
       decimalColumn("tutar", 28, 4),
       {{text("1"), {"1.0000", decimalBytes(false, 0, 0, 0, 10000)}},
        {text("-12.5"), {"-12.5000", decimalBytes(true, 0, 0, 0, 125000)}},
        {whole(429497), {"429497.0000", decimalBytes(false, 0, 0, 1, 0xA90)}},
        {kNull, {}},
        {0.0001, {"0.0001", decimalBytes(false, 0, 0, 0, 1)}},
        {text("123456789012345678901234.5678"),
         {"123456789012345678901234.5678",
          decimalBytes(false, 0, 0x3FD35EB, 0x6D797A91, 0xBE38F34E)}}}},
  };
}

// The file is written once for the whole suite. Each table gets a LongInteger n holding the row
// index ahead of the column under test, so reads check row order as well as values; dir_ is a
// pointer so TearDownTestSuite can remove the folder by deleting it.
class TypeRoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    for (const TypeCases& c : allTypeCases()) {
      Table t{c.table, {{"n", ColumnType::LongInteger}, c.column}, {}};
      for (size_t i = 0; i < c.cases.size(); ++i)
        t.rows.push_back({whole(int64_t(i)), c.cases[i].first});
      tables_.push_back(t);
    }
    writeDatabase(path(), tables_);
  }
  static void TearDownTestSuite() {
    delete dir_;
    tables_.clear();
  }
  static std::string path() { return dir_->file("types.mdb"); }

  static inline TempDir* dir_ = nullptr;
  static inline std::vector<Table> tables_;
};

TEST_F(TypeRoundTrip, EveryTableIsInTheCatalogInOrder) {
  std::vector<std::string> expected;
  for (const Table& t : tables_) expected.push_back(t.name);
  EXPECT_EQ(userTables(path()), expected);
}

// declaredRows compares the count kept in the definition with the rows actually read.
TEST_F(TypeRoundTrip, EveryValueReadsBackAsWritten) {
  for (const TypeCases& c : allTypeCases()) {
    SCOPED_TRACE(c.table);
    const ReadTable read = readTable(path(), c.table);
    ASSERT_EQ(read.rows.size(), c.cases.size());
    EXPECT_EQ(read.declaredRows, c.cases.size());
    for (size_t i = 0; i < c.cases.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      const Expect& want = c.cases[i].second;
      EXPECT_EQ(read.rows[i][0].text, std::optional<std::string>(std::to_string(i)));
      EXPECT_EQ(read.rows[i][1].text, want.text);
      if (!want.raw.empty()) {
        EXPECT_EQ(read.rows[i][1].raw, want.raw);
      }
    }
  }
}

// wants[k] is paired with allTypeCases()[k], so their order must match; the decimal table is not
// checked here. Text size 40 is 20 characters at two bytes each, and an auto-number reads as a
// long (0x04) with the flag set.
TEST_F(TypeRoundTrip, ColumnsCarryTypeSizeAndNames) {
  struct Want {
    const char* table;
    int type;
    int size;
    bool autoNumber;
  };
  const Want wants[] = {
      {"t_boolean", 0x01, 1, false}, {"t_byte", 0x02, 1, false},     {"t_integer", 0x03, 2, false},
      {"t_long", 0x04, 4, false},    {"t_currency", 0x05, 8, false}, {"t_single", 0x06, 4, false},
      {"t_double", 0x07, 8, false},  {"t_datetime", 0x08, 8, false}, {"t_text", 0x0A, 40, false},
      {"t_memo", 0x0C, 0, false},    {"t_autonumber", 0x04, 4, true}};
  const auto cases = allTypeCases();
  for (size_t k = 0; k < std::size(wants); ++k) {
    SCOPED_TRACE(wants[k].table);
    const ReadTable read = readTable(path(), wants[k].table);
    ASSERT_EQ(read.columns.size(), 2u);
    EXPECT_EQ(read.columns[1].name, cases[k].column.name);
    EXPECT_EQ(read.columns[1].type, wants[k].type);
    // libmdb gives no size for memo and Yes/No columns.
    if (wants[k].type != 0x0C && wants[k].type != 0x01) {
      EXPECT_EQ(read.columns[1].size, wants[k].size);
    }
    EXPECT_EQ(read.columns[1].autoNumber, wants[k].autoNumber);
  }
}

// Table and column names outside ASCII, including the dotted capital İ.
TEST(MdbWriter, NonAsciiTableAndColumnNames) {
  TempDir dir;
  const Table table{"çalışan",
                    {{"adı", ColumnType::Text, 30}, {"ΩΣ中", ColumnType::LongInteger}},
                    {{text("Ayşe"), whole(1)}, {text("İsmail"), whole(2)}}};
  writeDatabase(dir.file("names.mdb"), {table});
  EXPECT_EQ(userTables(dir.file("names.mdb")), std::vector<std::string>{"çalışan"});
  const ReadTable read = readTable(dir.file("names.mdb"), "çalışan");
  ASSERT_EQ(read.columns.size(), 2u);
  EXPECT_EQ(read.columns[0].name, "adı");
  EXPECT_EQ(read.columns[1].name, "ΩΣ中");
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[1][0].text, "İsmail");
}

// An empty table, and one with only fixed columns, two of them Yes/No, so the bitmap bits must
// stay apart from the NULL long between them.
TEST(MdbWriter, EmptyTableAndTableWithoutVariableColumns) {
  TempDir dir;
  const Table empty{"bos", {{"a", ColumnType::Text}}, {}};
  const Table fixedOnly{
      "sabit",
      {{"e", ColumnType::Boolean}, {"l", ColumnType::LongInteger}, {"h", ColumnType::Boolean}},
      {{true, whole(7), false}, {false, kNull, true}}};
  writeDatabase(dir.file("f.mdb"), {empty, fixedOnly});
  EXPECT_TRUE(readTable(dir.file("f.mdb"), "bos").rows.empty());
  const ReadTable read = readTable(dir.file("f.mdb"), "sabit");
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[0][0].text, "1");
  EXPECT_EQ(read.rows[0][1].text, "7");
  EXPECT_EQ(read.rows[0][2].text, "0");
  EXPECT_EQ(read.rows[1][0].text, "0");
  EXPECT_EQ(read.rows[1][1].text, std::nullopt);
  EXPECT_EQ(read.rows[1][2].text, "1");
}

// Rows spread over many pages, memo values over many LVAL pages, and a second
// table written after it: every row comes back in the order given.
TEST(MdbWriter, RowsKeepTheirOrderAcrossManyPages) {
  // Text lengths cycle through 0..99 characters of ş, every 50th row (120 in all) carries a
  // 3000-character memo, and the table written after it must still read back whole.
  TempDir dir;
  Table big{"sira",
            {{"n", ColumnType::LongInteger}, {"t", ColumnType::Text, 100}, {"m", ColumnType::Memo}},
            {}};
  for (int i = 0; i < 6000; ++i) {
    big.rows.push_back({whole(i), text(repeatChars(U"ş", size_t(i % 100))),
                        i % 50 == 0 ? Value(repeatChars(U"x", 3000)) : kNull});
  }
  const Table after{"sonra", {{"n", ColumnType::LongInteger}}, {{whole(1)}, {whole(2)}}};
  writeDatabase(dir.file("order.mdb"), {big, after});
  const ReadTable read = readTable(dir.file("order.mdb"), "sira");
  ASSERT_EQ(read.rows.size(), big.rows.size());
  for (int i = 0; i < 6000; ++i) {
    ASSERT_EQ(read.rows[i][0].text, std::to_string(i));
    ASSERT_EQ(read.rows[i][1].text, repeatChars(U"ş", size_t(i % 100)));
    if (i % 50 == 0) {
      ASSERT_EQ(read.rows[i][2].text, repeatChars(U"x", 3000));
    } else {
      ASSERT_EQ(read.rows[i][2].text, std::nullopt);
    }
  }
  EXPECT_EQ(readTable(dir.file("order.mdb"), "sonra").rows.size(), 2u);
}

// Many tables fill more than one page of usage maps; a table of 250 columns
// with long names needs a definition spread over several pages.
TEST(MdbWriter, ManyTablesAndAWideTable) {
  // 60 one-row tables plus the wide one; columns alternate Integer (even c) and Text of size 5
  // (odd c), row 0 gives c as a number or as text so both read back as its decimal string, and row
  // 1 is all NULL.
  TempDir dir;
  std::vector<Table> tables;
  std::vector<std::string> names;
  for (int k = 0; k < 60; ++k) {
    tables.push_back(
        {"tablo_" + std::to_string(k), {{"k", ColumnType::LongInteger}}, {{whole(k)}}});
    names.push_back(tables.back().name);
  }
  Table wide{"geniş", {}, {{}, {}}};
  for (int c = 0; c < 250; ++c) {
    wide.columns.push_back(
        {"uzun_kolon_adı_" + std::to_string(c), c % 2 ? ColumnType::Text : ColumnType::Integer, 5});
    wide.rows[0].push_back(c % 2 ? text(std::to_string(c)) : whole(c));
    wide.rows[1].push_back(kNull);
  }
  tables.push_back(wide);
  names.push_back("geniş");
  writeDatabase(dir.file("many.mdb"), tables);
  EXPECT_EQ(userTables(dir.file("many.mdb")), names);
  EXPECT_EQ(readTable(dir.file("many.mdb"), "tablo_59").rows.at(0).at(0).text, "59");
  const ReadTable read = readTable(dir.file("many.mdb"), "geniş");
  ASSERT_EQ(read.columns.size(), 250u);
  EXPECT_EQ(read.columns[249].name, "uzun_kolon_adı_249");
  ASSERT_EQ(read.rows.size(), 2u);
  for (int c = 0; c < 250; ++c) {
    EXPECT_EQ(read.rows[0][c].text, std::to_string(c));
    EXPECT_EQ(read.rows[1][c].text, std::nullopt);
  }
}

// NULL auto-numbers become 1..200000 and every 7th surname is NULL; rows are sampled every 997th,
// and doubles are compared by stored bytes rather than printed text.
TEST(MdbWriter, TwoHundredThousandRowsReadBack) {
  TempDir dir;
  Table big{"buyuk",
            {{"id", ColumnType::AutoNumber},
             {"ad", ColumnType::Text, 50},
             {"soyad", ColumnType::Text, 50},
             {"yas", ColumnType::Byte},
             {"maas", ColumnType::Currency},
             {"oran", ColumnType::Double},
             {"giris", ColumnType::DateTime},
             {"aktif", ColumnType::Boolean},
             {"kat", ColumnType::Integer},
             {"puan", ColumnType::Single}},
            {}};
  constexpr int kRows = 200000;
  big.rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    big.rows.push_back({kNull, text("Ad" + std::to_string(i)),
                        i % 7 == 0 ? kNull : Value("Soyadı ğüş"), whole(i % 100), i * 1.25, i / 3.0,
                        40000.0 + i / 10.0, i % 2 == 0, whole(i % 30000 - 15000),
                        double(i % 1000) / 4});
  }
  writeDatabase(dir.file("big.mdb"), {big});

  const ReadTable read = readTable(dir.file("big.mdb"), "buyuk");
  ASSERT_EQ(read.rows.size(), size_t(kRows));
  for (int i = 0; i < kRows; i += 997) {
    SCOPED_TRACE(i);
    const auto& row = read.rows[i];
    // Numbering starts at 1, so row i holds i + 1.
    EXPECT_EQ(row[0].text, std::to_string(i + 1));
    EXPECT_EQ(row[1].text, "Ad" + std::to_string(i));
    EXPECT_EQ(row[2].text, i % 7 == 0 ? std::nullopt : std::optional<std::string>("Soyadı ğüş"));
    EXPECT_EQ(row[3].text, std::to_string(i % 100));
    EXPECT_EQ(row[5].raw, doubleBytes(i / 3.0));
    EXPECT_EQ(row[6].raw, doubleBytes(40000.0 + i / 10.0));
    EXPECT_EQ(row[7].text, i % 2 == 0 ? "1" : "0");
    EXPECT_EQ(row[8].text, std::to_string(i % 30000 - 15000));
  }
  EXPECT_EQ(read.rows.back()[0].text, std::to_string(kRows));
}

}  // namespace
}  // namespace korvel::mdb
