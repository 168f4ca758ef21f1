// Values, kinds and navigation of Access datasets over fixture files.
#include <gtest/gtest.h>

#include <cmath>

#include "dataset/codepage.h"
#include "sources.h"

namespace korvel::testing {
namespace {

using mdb::ColumnType;
using mdb::Value;

// A dataset on a one-table file, without persistent fields: one field per column.
std::unique_ptr<AccessDataSet> openTable(const mdb::TempDir& dir, const mdb::Table& table,
                                         const std::string& sql = "") {
  // Each call writes a fresh one-table file named test.mdb into the given folder, so a second call
  // in the same folder replaces the first file.
  mdb::writeDatabase(dir.file("test.mdb"), {table});
  auto dataSet = std::make_unique<AccessDataSet>("test");
  dataSet->setConnectionString(jetConnectionString(dir.path(), "test.mdb"));
  // With no SQL the whole table is opened by name. Otherwise the query decides which columns
  // become fields, as in "select metin from notlar", which yields a single field.
  if (sql.empty())
    dataSet->setTableName(table.name);
  else
    dataSet->setSql(sql);
  // No fields are added before open, so the fields come from the file's columns, one per column in
  // column order.
  dataSet->open();
  return dataSet;
}

// The count is in pieces, not bytes. For example, repeated("Ağaç ", 60) is 300 characters but more
// UTF-8 bytes. A count of 0 gives an empty string.
std::string repeated(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(AccessValues, EveryColumnTypeHasItsKindAndItsStoredValue) {
  mdb::TempDir dir;
  // The date is kept as a day count so it can be compared exactly against what the DateTime field
  // reads back.
  const double when = mdb::dateToDays(2024, 2, 29, 13, 45, 30);
  const std::string memo = repeated("Ağaç ", 60);  // 300 characters
  // The first two rows hold opposite extremes of each type. The third row is all NULL. The
  // AutoNumber cells are given as empty values, and the expected rows show the file numbering them
  // 1, 2 and 3.
  mdb::Table table{"turler",
                   {{"B", ColumnType::Boolean},
                    {"Y", ColumnType::Byte},
                    {"S", ColumnType::Integer},
                    {"L", ColumnType::LongInteger},
                    {"A", ColumnType::AutoNumber},
                    {"C", ColumnType::Currency},
                    {"F", ColumnType::Single},
                    {"D", ColumnType::Double},
                    {"T", ColumnType::DateTime},
                    {"X", ColumnType::Text, 40},
                    {"M", ColumnType::Memo}},
                   {{true, int64_t(255), int64_t(-32768), int64_t(-2147483648LL), Value(),
                     12345.6789, 1.1, 0.1 + 0.2, when, std::string("Türkçe ğüşıöç ĞÜŞİÖÇ"), memo},
                    {false, int64_t(0), int64_t(32767), int64_t(2147483647), Value(), -0.0001, -3.5,
                     1e300, 0.0, std::string(""), std::string("kısa")},
                    {Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(),
                     Value(), Value(), Value()}}};
  auto dataSet = openTable(dir, table);

  // This table runs parallel to the columns. A size of 0 means the size is not checked, so only
  // the Text column's declared 40 is compared.
  const struct {
    const char* kind;
    int size;
  } kinds[] = {{"Boolean", 0},  {"Word", 0},        {"SmallInt", 0}, {"Integer", 0},
               {"AutoInc", 0},  {"Currency", 0},    {"Float", 0},    {"Float", 0},
               {"DateTime", 0}, {"WideString", 40}, {"Memo", 0}};
  // The assertion stops the test before the loop could index past the end of the field list.
  ASSERT_EQ(dataSet->fields().size(), std::size(kinds));
  for (size_t i = 0; i < std::size(kinds); ++i) {
    const Field& field = *dataSet->fields()[i];
    EXPECT_EQ(field.fieldName(), table.columns[i].name);
    EXPECT_STREQ(kindName(field.kind()), kinds[i].kind) << field.fieldName();
    if (kinds[i].size) {
      EXPECT_EQ(field.size(), kinds[i].size);
    }
  }

  using V = std::optional<FieldValue>;
  // Boolean reads as the integer 1 or 0. The Single 1.1 comes back as double(1.1f), since it was
  // stored at float precision. The Double 0.1 + 0.2 comes back bit for bit as 0.30000000000000004.
  // An empty Text reads as an empty string, not as NULL. V() stands for NULL.
  const std::vector<std::vector<V>> expected = {
      {int64_t(1), int64_t(255), int64_t(-32768), int64_t(-2147483648LL), int64_t(1), 12345.6789,
       double(1.1f), 0.30000000000000004, when, std::string("Türkçe ğüşıöç ĞÜŞİÖÇ"), memo},
      {int64_t(0), int64_t(0), int64_t(32767), int64_t(2147483647), int64_t(2), -0.0001, -3.5,
       1e300, 0.0, std::string(), std::string("kısa")},
      // A Yes/No column has no NULL: it reads as No.
      {int64_t(0), V(), V(), V(), int64_t(3), V(), V(), V(), V(), V(), V()}};
  ASSERT_EQ(dataSet->recordCount(), 3);
  // next() sits in the loop's increment, so after the third row the dataset has been moved once
  // past the end.
  for (size_t row = 0; row < expected.size(); ++row, dataSet->next()) {
    for (size_t i = 0; i < expected[row].size(); ++i)
      EXPECT_EQ(dataSet->fields()[i]->value(), expected[row][i])
          << "row " << row << " column " << table.columns[i].name;
  }
  EXPECT_TRUE(dataSet->eof());
}

TEST(AccessValues, TextsComeInTheSystemCodePage) {
  mdb::TempDir dir;
  // The test expects every character here to come back unchanged through the system code page.
  const std::string turkish = "ÇĞİÖŞÜ çğıöşü â € ‰ “tırnak” – —";
  mdb::Table table{"metin",
                   {{"kisa", ColumnType::Text, 100}, {"uzun", ColumnType::Memo}},
                   {{std::string(turkish), std::string(turkish)},
                    {std::string("Ā ✓ ж ş"), std::string("Ā ✓ ж ş")}}};
  auto dataSet = openTable(dir, table);
  EXPECT_EQ(dataSet->fields()[0]->text(), turkish);
  EXPECT_EQ(dataSet->fields()[1]->text(), turkish);
  dataSet->next();
  // Characters that code page 1254 lacks become "?".
  EXPECT_EQ(dataSet->fields()[0]->text(), "? ? ? ş");
  EXPECT_EQ(dataSet->fields()[1]->text(), "? ? ? ş");
}

TEST(AccessValues, LongTextsAreReadWhole) {
  mdb::TempDir dir;
  // "İşçi" is 4 characters, so 63 × 4 + 3 = 255, which matches the column width set just below.
  const std::string full = repeated("İşçi", 63) + "abc";         // 255 characters
  const std::string memo300 = repeated("0123456789", 30);        // inline or one page
  const std::string memoLong = repeated("Şğüıöç ÇĞÜİÖŞ ", 400);  // 5,600 characters
  mdb::Table server = sourceTable("Server");
  // Column 3 is the one read back as Host_IP. It is widened in the file so that the full 255
  // characters are stored.
  server.columns[3].size = 255;
  server.rows[0][3] = full;
  mdb::writeDatabase(dir.file("server.mdb"), {server});
  auto source = makeSource("Server", dir.path());
  source->open();
  // The field's declared size (50) does not cut what is read.
  EXPECT_EQ(source->fieldByName("Host_IP").size(), 50);
  EXPECT_EQ(source->fieldByName("Host_IP").text(), full);

  mdb::Table notes{"notlar",
                   {{"no", ColumnType::LongInteger}, {"metin", ColumnType::Memo}},
                   {{int64_t(1), memo300}, {int64_t(2), memoLong}, {int64_t(3), std::string("x")}}};
  // The SQL path is used so that only the memo column becomes a field.
  auto dataSet = openTable(dir, notes, "select metin from notlar");
  ASSERT_EQ(dataSet->fields().size(), 1u);
  EXPECT_EQ(dataSet->fields()[0]->text(), memo300);
  dataSet->next();
  // utf8Length counts characters, not bytes: the 14-character piece repeated 400 times gives 5600.
  EXPECT_EQ(utf8Length(dataSet->fields()[0]->text()), 5600u);
  EXPECT_EQ(dataSet->fields()[0]->text(), memoLong);
  dataSet->next();
  EXPECT_EQ(dataSet->fields()[0]->text(), "x");
}

// The rows are written out of key order, so reading them back in the written order shows there is
// no sorting by KODU.
TEST(AccessNavigation, WalksTheRowsInFileOrder) {
  mdb::TempDir dir;
  mdb::Table table{"hareket",
                   {{"KODU", ColumnType::LongInteger}, {"ADI", ColumnType::Text, 20}},
                   {{int64_t(40), std::string("d")},
                    {int64_t(10), std::string("a")},
                    {int64_t(30), std::string("c")},
                    {int64_t(20), std::string("b")}}};
  auto dataSet = openTable(dir, table);
  // The lookup by "kodu" finds the column KODU, so field names match regardless of case. The
  // reference keeps reading whichever row is current.
  Field& kodu = dataSet->fieldByName("kodu");
  EXPECT_TRUE(dataSet->active());
  EXPECT_EQ(dataSet->recordCount(), 4);
  std::vector<int> seen;
  std::vector<int> recNos;
  while (!dataSet->eof()) {
    seen.push_back(kodu.asInteger());
    recNos.push_back(dataSet->recNo());
    dataSet->next();
  }
  EXPECT_EQ(seen, (std::vector<int>{40, 10, 30, 20}));
  EXPECT_EQ(recNos, (std::vector<int>{1, 2, 3, 4}));
  // Past the end the last row stays current.
  EXPECT_EQ(dataSet->recNo(), 4);
  EXPECT_EQ(kodu.asInteger(), 20);
  // A next() while already at the end moves nothing.
  dataSet->next();
  EXPECT_TRUE(dataSet->eof());
  EXPECT_EQ(dataSet->recNo(), 4);

  dataSet->first();
  EXPECT_FALSE(dataSet->eof());
  EXPECT_EQ(dataSet->recNo(), 1);
  EXPECT_EQ(kodu.asInteger(), 40);
  dataSet->next();
  dataSet->open();  // already open: nothing changes
  EXPECT_EQ(dataSet->recNo(), 2);

  dataSet->close();
  EXPECT_FALSE(dataSet->active());
  EXPECT_TRUE(dataSet->eof());
  // A closed dataset reports record number 0 and end of data.
  EXPECT_EQ(dataSet->recNo(), 0);
  EXPECT_TRUE(dataSet->fields().empty());  // the fields made at open go with the close
  // If no exception is thrown, ADD_FAILURE marks the test as failed. The expected message carries
  // the dataset's name "test" as its prefix.
  try {
    dataSet->recordCount();
    ADD_FAILURE() << "record count of a closed dataset";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "test: Cannot perform this operation on a closed dataset");
  }
  // The fields are rebuilt on reopen, so the old kodu reference from before close is not used
  // again and the field is looked up afresh.
  dataSet->open();
  EXPECT_EQ(dataSet->recNo(), 1);
  EXPECT_EQ(dataSet->fieldByName("KODU").asInteger(), 40);
}

TEST(AccessNavigation, AnEmptyTableIsAtItsEnd) {
  mdb::TempDir dir;
  // The table has the same name and columns as the taksit source but no rows.
  mdb::writeDatabase(dir.file("datalar.mdb"),
                     {mdb::Table{sourceTable("taksit").name, sourceTable("taksit").columns, {}}});
  auto taksit = makeSource("taksit", dir.path());
  taksit->open();
  EXPECT_TRUE(taksit->active());
  EXPECT_EQ(taksit->recordCount(), 0);
  EXPECT_TRUE(taksit->eof());
  EXPECT_EQ(taksit->recNo(), 0);
  // The source's fields exist even with no row, and each reads as NULL with empty text.
  for (const auto& field : taksit->fields()) {
    EXPECT_TRUE(field->isNull());
    EXPECT_EQ(field->text(), "");
  }
  // On an empty table neither first() nor next() moves the position off 0.
  taksit->first();
  taksit->next();
  EXPECT_TRUE(taksit->eof());
  EXPECT_EQ(taksit->recNo(), 0);
}

// The fields of a source made by makeSource outlive close, unlike the fields built at open, but
// once closed they read as NULL and empty.
TEST(AccessNavigation, PersistentFieldsReadEmptyOnceClosed) {
  mdb::TempDir dir;
  mdb::writeDatabase(dir.file("server.mdb"), {sourceTable("Server")});
  auto server = makeSource("Server", dir.path());
  server->open();
  EXPECT_EQ(text(*server, "username"), "aktarim");
  server->close();
  EXPECT_EQ(server->fields().size(), 5u);
  EXPECT_EQ(text(*server, "username"), "");
  EXPECT_TRUE(server->fieldByName("username").isNull());
}

TEST(AccessLargeTable, TwoHundredThousandRowsReadWhole) {
  mdb::TempDir dir;
  constexpr int64_t kRows = 200000;
  mdb::Table table{"buyuk",
                   {{"KODU", ColumnType::LongInteger},
                    {"ADI", ColumnType::Text, 30},
                    {"TUTAR", ColumnType::Double},
                    {"VADE", ColumnType::DateTime}},
                   {}};
  table.rows.reserve(kRows);
  // Each row gets KODU = i+1 and TUTAR = i/4. VADE is NULL for every i divisible by 10 and
  // otherwise 40000 + i % 1000.
  for (int64_t i = 0; i < kRows; ++i)
    table.rows.push_back({i + 1, std::string("Kayıt ") + std::to_string(i + 1), double(i) / 4,
                          i % 10 == 0 ? Value() : Value(double(40000 + i % 1000))});
  mdb::writeDatabase(dir.file("buyuk.mdb"), {table});

  // Fields are added before open, each under its own name and mapped to a column, so they are the
  // dataset's fields instead of ones built from the columns.
  AccessDataSet dataSet("buyuk");
  dataSet.setConnectionString(jetConnectionString(dir.path(), "buyuk.mdb"));
  dataSet.setSql("select * from buyuk");
  Field& kodu = dataSet.addField("buyukKODU", "KODU", FieldKind::Integer);
  Field& adi = dataSet.addField("buyukADI", "ADI", FieldKind::WideString, 30);
  Field& tutar = dataSet.addField("buyukTUTAR", "TUTAR", FieldKind::Float);
  Field& vade = dataSet.addField("buyukVADE", "VADE", FieldKind::DateTime);

  dataSet.open();

  ASSERT_EQ(dataSet.recordCount(), kRows);
  int64_t expected = 1;
  int64_t nulls = 0;
  bool inOrder = true;
  while (!dataSet.eof()) {
    // The order check builds up one flag instead of making a check per row, so a fault shows as a
    // single failure instead of up to 200000.
    inOrder = inOrder && kodu.asInteger() == expected && dataSet.recNo() == expected;
    if (vade.isNull()) ++nulls;
    ++expected;
    dataSet.next();
  }
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(expected, kRows + 1);
  // The NULL rows are i = 0, 10, 20, and so on, which is 200000 / 10 = 20000 rows.
  EXPECT_EQ(nulls, kRows / 10);
  // The last row stays current after the loop. That is i = 199999, giving TUTAR 199999 / 4 =
  // 49999.75 and VADE 40000 + 999, which is not NULL since 199999 % 10 is 9.
  EXPECT_EQ(adi.text(), "Kayıt 200000");
  EXPECT_EQ(tutar.asFloat(), double(kRows - 1) / 4);
  EXPECT_EQ(vade.asDateTime(), double(40000 + (kRows - 1) % 1000));
}

}  // namespace
}  // namespace korvel::testing
