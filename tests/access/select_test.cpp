// The SELECT texts that an Access dataset runs: column lists, names in
// brackets, conditions, and the engine's messages for texts it cannot run.
#include <gtest/gtest.h>

#include "sources.h"

namespace korvel::testing {
namespace {

// Each test gets a fresh temporary folder holding datalar.mdb with the cariler, stoklar and taksit
// fixture tables; server.mdb is never written, so texts here reach only those three tables.
class AccessSelect : public ::testing::Test {
 protected:
  // Runs before each test body, so run() always finds the file.
  void SetUp() override {
    mdb::writeDatabase(dir_.file("datalar.mdb"),
                       {sourceTable("cariler"), sourceTable("stoklar"), sourceTable("taksit")});
  }

  // Opens the text on a dataset without persistent fields.
  AccessDataSet& run(const std::string& sql) {
    // Replaces the previous dataset, so a reference returned by an earlier run() dangles after the
    // next call; each loop below uses its reference before calling run again.
    dataSet_ = std::make_unique<AccessDataSet>("sorgu");
    dataSet_->setConnectionString(jetConnectionString(dir_.path(), "datalar.mdb"));
    dataSet_->setSql(sql);
    // open() throws DataError for a text it refuses; the dataset is already in dataSet_, so
    // failure() can inspect it afterwards.
    dataSet_->open();
    return *dataSet_;
  }

  std::string failure(const std::string& sql) {
    try {
      run(sql);
    } catch (const DataError& e) {
      // A refused text must leave the dataset closed; run() has set dataSet_ before open, so it is
      // not null here.
      EXPECT_FALSE(dataSet_->active());
      return e.what();
    }
    // Returned when the text opens, which no refusal case expects, so the comparison then fails
    // showing this word.
    return "opened";
  }

  mdb::TempDir dir_;
  std::unique_ptr<AccessDataSet> dataSet_;
};

std::vector<std::string> fieldNames(const DataSet& dataSet) {
  std::vector<std::string> names;
  for (const auto& field : dataSet.fields()) names.push_back(field->fieldName());
  return names;
}

// The first column of every row, as text.
std::vector<std::string> firstColumn(DataSet& dataSet) {
  std::vector<std::string> values;
  // Starts with first(), so whatever row was current before the call does not matter.
  for (dataSet.first(); !dataSet.eof(); dataSet.next())
    values.push_back(dataSet.fields()[0]->text());
  return values;
}

// Doubled spaces, capitals, a trailing semicolon, tabs and newlines must all open. carikartlar
// gives 21 columns because its fixture has NOTLAR beside the twenty named fields; taksit counts 3
// rows, the last all NULL.
TEST_F(AccessSelect, RunsTheStoredTextsAsWritten) {
  const struct {
    const char* sql;
    size_t columns;
    int rows;
  } cases[] = {{"select  *  from carikartlar", 21, 3},
               {"select *  from  stoklar", 10, 2},
               {"select  *  from taksit", 6, 3},
               {"SELECT * FROM CARIKARTLAR;", 21, 3},
               {"\tselect\n*\nfrom\ttaksit  ", 6, 3}};
  for (const auto& c : cases) {
    AccessDataSet& dataSet = run(c.sql);
    EXPECT_EQ(dataSet.fields().size(), c.columns) << c.sql;
    EXPECT_EQ(dataSet.recordCount(), c.rows) << c.sql;
  }
  // Names keep their stored case and their non-ASCII letters.
  EXPECT_EQ(fieldNames(run("select  *  from taksit")),
            (std::vector<std::string>{"kodu", "adı", "Vade", "Tutar", "Tahsilat", "Kalan"}));
}

TEST_F(AccessSelect, TakesTheNamedColumnsInTheirOrder) {
  // Plain, bracketed and aliased names; an alias becomes the field name, and the table may stand
  // in brackets too.
  AccessDataSet& dataSet =
      run("select UNVANI, kodu, [SEHIR] as Il, adres AS [Açık Adres] "
          "from [carikartlar]");
  EXPECT_EQ(fieldNames(dataSet), (std::vector<std::string>{"UNVANI", "kodu", "Il", "Açık Adres"}));
  // Fields follow the select list, so the second is kodu, a LongInteger column that arrives as the
  // Integer kind.
  EXPECT_STREQ(kindName(dataSet.fields()[1]->kind()), "Integer");
  // SEHIR of the first stored row, the one with KODU 5.
  EXPECT_EQ(dataSet.fields()[2]->text(), "İstanbul");
  EXPECT_EQ(dataSet.fields()[3]->text(), "Atatürk Cad. No:12");
  EXPECT_EQ(fieldNames(run("select adı from taksit")), (std::vector<std::string>{"adı"}));
}

// The fixture rows are stored with KODU 5, 3 and 9, and each expected list keeps that order, so
// filtering must not reorder rows.
TEST_F(AccessSelect, KeepsTheRowsThatPassTheCondition) {
  const struct {
    const char* where;
    std::vector<std::string> kodu;
  } cases[] = {
      {"KODU > 3", {"5", "9"}},
      {"KODU >= 5 and KODU <= 5", {"5"}},
      {"KODU = 3 or KODU = 9", {"3", "9"}},
      {"not (KODU = 3 or KODU = 9)", {"5"}},
      {"KODU <> 5", {"3", "9"}},
      {"BORCBAKIYE < -100", {"3"}},
      {"SEHIR = 'ankara'", {"3"}},  // texts compare without regard to case
      {"SEHIR = \"İzmir\"", {"9"}},
      {"SEMT is null", {"3", "9"}},
      {"SEMT is not null", {"5"}},
      {"MAIL is null and KODU < 9", {"3"}},
      {"BORCBAKIYE <> 0", {"3"}},  // a NULL passes no comparison
      {"not BORCBAKIYE = 0", {"3"}},
      {"UNVANI = 'Ege Yapı' or (KODU = 5 and HESAPTURU = 1)", {"5", "9"}},
      {"KODU > 100", {}},
  };
  for (const auto& c : cases) {
    // Each condition is appended to a select of KODU alone, so firstColumn yields KODU values. For
    // "BORCBAKIYE <> 0": row 5 holds 0, row 3 holds -250 and row 9 NULL, so only "3" remains.
    AccessDataSet& dataSet = run(std::string("select KODU from carikartlar where ") + c.where);
    EXPECT_EQ(firstColumn(dataSet), c.kodu) << c.where;
    // recordCount must agree with the rows the cursor walked, zero included for KODU > 100.
    EXPECT_EQ(dataSet.recordCount(), int(c.kodu.size()));
  }
}

// Each refused text must give the engine's own message; the empty text instead gives a message
// headed by the dataset name.
TEST_F(AccessSelect, RefusesWhatItCannotRun) {
  const struct {
    const char* sql;
    const char* message;
  } cases[] = {
      {"update carikartlar set KODU = 1",
       "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."},
      {"", "sorgu: No table name or SQL text to open"},
      {"select * from", "Syntax error in FROM clause."},
      {"select * from carikartlar order by KODU", "Syntax error in FROM clause."},
      {"select * carikartlar", "Syntax error in query expression 'select * carikartlar'."},
      {"select KODU, from carikartlar",
       "Syntax error in query expression 'select KODU, from carikartlar'."},
      {"select * from carikartlar where KODU = 'x",
       "Syntax error in query expression 'select * from carikartlar where KODU = 'x'."},
      {"select * from carikartlar where KODU",
       "Syntax error in query expression 'select * from carikartlar where KODU'."},
      {"select * from yok",
       "The Microsoft Jet database engine cannot find the input table or query 'yok'.  Make sure "
       "it exists and that its name is spelled correctly."},
      {"select NOPE from carikartlar", "No value given for one or more required parameters."},
      {"select * from carikartlar where NOPE = 1",
       "No value given for one or more required parameters."},
      {"select * from carikartlar where UNVANI = 5", "Data type mismatch in criteria expression."},
      {"select * from carikartlar where KODU = '5'", "Data type mismatch in criteria expression."},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.sql), c.message) << c.sql;
}

// A persistent field list binds only to the columns a select names. cariler's fields include
// ADRES, the first of them this select leaves out, so open fails naming it. taksit keeps its
// fields under select * with a condition: of kodu 7, 12.5 and NULL, only 12.5 passes.
TEST_F(AccessSelect, BindsPersistentFieldsToTheNamedColumnsOnly) {
  auto cariler = makeSource("cariler", dir_.path());
  cariler->setSql("select KODU, UNVANI from carikartlar");
  try {
    cariler->open();
    ADD_FAILURE() << "opened without ADRES";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "cariler: Field 'ADRES' not found");
  }
  auto taksit = makeSource("taksit", dir_.path());
  taksit->setSql("select * from taksit where kodu > 10");
  taksit->open();
  EXPECT_EQ(taksit->recordCount(), 1);
  EXPECT_EQ(taksit->fieldByName("adı").text(), "Ümit Çelik");
}

}  // namespace
}  // namespace korvel::testing
