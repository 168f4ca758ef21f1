// Statement texts without a server: query text with parameters, value
// literals, INSERT and UPDATE.
#include "mysql/statements.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dataset/dates.h"

namespace korvel::sql {
namespace {

const Escape kEscape = escapeText;
// The settings statements are built with: a time separator of ':'.
const FormatSettings kFormat;

// The double blanks and the trailing blank in these lines show how the text changes once
// parameters are given. The next two tests take the same kind of lines with and without
// parameters.
const std::vector<std::string> kBarkodLines = {"select *  from  stok", "where",
                                               "SIRKOD=:XSIRKOD AND", "BARKODU=:XBARKOD "};

// With an empty parameter list each line keeps its blanks as written, double blanks included.
// Every line, the last one too, ends in CR LF.
TEST(QueryText, LinesWithoutParametersKeepTheirBlanksAndEndInCrLf) {
  EXPECT_EQ(buildQueryText({"select *  from  stok"}, {}, kEscape), "select *  from  stok\r\n");
  EXPECT_EQ(buildQueryText({"select  *  from  carihareket", "where"}, {}, kEscape),
            "select  *  from  carihareket\r\nwhere\r\n");
}

// Against the test above, giving parameters changes three things. Blank runs fold to one blank,
// each :NAME becomes its value in single quotes, and the last line loses its trailing blank and
// has no CR LF after it.
TEST(QueryText, ParametersGoInAsQuotedTexts) {
  const Params params = {{"XSIRKOD", "1"}, {"XBARKOD", "123"}};
  EXPECT_EQ(buildQueryText(kBarkodLines, params, kEscape),
            "select * from stok\r\nwhere\r\nSIRKOD='1' AND\r\nBARKODU='123'");
}

TEST(QueryText, ParameterCases) {
  struct Case {
    std::vector<std::string> lines;
    // Params pairs a name with an optional value; a name given std::nullopt is written as NULL,
    // not as a quoted empty text.
    Params params;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // A value keeps its blanks and is not cut; names ignore letter case.
      {{"a=:x"}, {{"X", "  two  blanks  "}}, "a='  two  blanks  '"},
      {{"a=:x"}, {{"x", std::string(300, 'z')}}, "a='" + std::string(300, 'z') + "'"},
      // Quote, backslash, double quote, NUL, tab, line breaks.
      {{"a=:x"},
       {{"x", std::string("O'R\\e\"a\0b\tc\nd\re", 15)}},
       "a='O\\'R\\\\e\\\"a\\0b\\tc\\nd\\re'"},
      {{"a=:x"}, {{"x", "x\\' OR 1=1 -- "}}, "a='x\\\\\\' OR 1=1 -- '"},
      {{"a=:x"}, {{"x", "'; DROP TABLE stok; --"}}, "a='\\'; DROP TABLE stok; --'"},
      // A parameter without a value is NULL; an unknown name stays.
      {{"a=:x AND b=:y"}, {{"x", std::nullopt}}, "a=NULL AND b=:y"},
      // Tabs and blank runs become one blank; quoted parts stay as they are.
      {{"\t select\t\t*  from t  ", "where  c='a  :x' and d=:x  "},
       {{"x", "v"}},
       "select * from t \r\nwhere c='a  :x' and d='v'"},
      {{"  ", "a=:x", "   "}, {{"x", ""}}, "a=''"},
  };
  // The cases have no names, so the first line is printed on failure to tell them apart.
  for (const auto& c : cases)
    EXPECT_EQ(buildQueryText(c.lines, c.params, kEscape), c.expected) << c.lines[0];
}

// The table is the first name after a FROM that stands as a word, so "fromage" does not count.
// FROM may stand on a line of its own, and a FROM inside quotes is skipped. A backquoted name with
// a blank is kept whole with its backquotes, a dotted name stays whole, and no FROM gives an empty
// text.
TEST(QueryText, TableIsTheFirstNameAfterFrom) {
  EXPECT_EQ(tableOfQuery({"select * from  firma"}), "firma");
  EXPECT_EQ(tableOfQuery(kBarkodLines), "stok");
  EXPECT_EQ(tableOfQuery({"select *  from stkdet"}), "stkdet");
  EXPECT_EQ(tableOfQuery({"SELECT a AS fromage", "FROM", "  `my table` where x=1"}), "`my table`");
  EXPECT_EQ(tableOfQuery({"select 'from x' from db1.tab"}), "db1.tab");
  EXPECT_EQ(tableOfQuery({"select 1"}), "");
}

// Backquotes inside a name are doubled. quoteTableName quotes each dotted part on its own and
// leaves a name that is already backquoted as it is.
TEST(Identifiers, BackquotesDoubled) {
  EXPECT_EQ(quoteIdentifier("SIRKOD"), "`SIRKOD`");
  EXPECT_EQ(quoteIdentifier("a`b"), "`a``b`");
  EXPECT_EQ(quoteTableName("stok"), "`stok`");
  EXPECT_EQ(quoteTableName("db1.stok"), "`db1`.`stok`");
  EXPECT_EQ(quoteTableName("`my table`"), "`my table`");
}

// Text kinds, Unknown included, are quoted and escaped, and multibyte letters pass through.
// Integer kinds and Float are bare digits. Date keeps only the day, dropping the .75, Time only
// the time of day, and DateTime both. A zero day prints as 0000-00-00, and a zero DateTime day
// prints all zeros even with 0.75 behind it. Booleans print 'Y' or 'N' unless the form gives its
// own two texts.
TEST(ValueForms, EachKind) {
  struct Case {
    ValueForm form;
    FieldValue value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{FieldKind::String}, std::string("abc"), "'abc'"},
      {{FieldKind::String}, std::string(""), "''"},
      {{FieldKind::String}, std::string("İŞÇĞÜÖ ı"), "'İŞÇĞÜÖ ı'"},
      {{FieldKind::Memo}, std::string("a\nb"), "'a\\nb'"},
      {{FieldKind::Blob}, std::string("\0\x01'", 3), "'\\0\x01\\''"},
      {{FieldKind::SmallInt}, int64_t{-12}, "-12"},
      {{FieldKind::Integer}, int64_t{2147483647}, "2147483647"},
      {{FieldKind::Word}, int64_t{65535}, "65535"},
      {{FieldKind::AutoInc}, int64_t{7}, "7"},
      {{FieldKind::LargeInt}, int64_t{-9007199254740993}, "-9007199254740993"},
      {{FieldKind::Float}, 224.0, "224"},
      {{FieldKind::Float}, 0.5, "0.5"},
      {{FieldKind::Float}, 1e20, "1E20"},
      {{FieldKind::Float}, int64_t{5}, "5"},
      {{FieldKind::Date}, 0.0, "'0000-00-00'"},
      {{FieldKind::Date}, encodeDate(2024, 2, 29), "'2024-02-29'"},
      {{FieldKind::Date}, encodeDate(1899, 12, 31), "'1899-12-31'"},
      {{FieldKind::Date}, encodeDate(2024, 2, 29) + 0.75, "'2024-02-29'"},
      {{FieldKind::Time}, 0.0, "'00:00:00'"},
      {{FieldKind::Time}, encodeTime(13, 5, 9), "'13:05:09'"},
      {{FieldKind::Time}, encodeTime(23, 59, 59), "'23:59:59'"},
      {{FieldKind::DateTime},
       encodeDate(2024, 1, 2) + encodeTime(3, 4, 5),
       "'2024-01-02 03:04:05'"},
      {{FieldKind::DateTime}, encodeDate(2024, 1, 2), "'2024-01-02 00:00:00'"},
      {{FieldKind::DateTime}, 0.75, "'0000-00-00 00:00:00'"},
      {{FieldKind::Boolean}, int64_t{1}, "'Y'"},
      {{FieldKind::Boolean}, int64_t{0}, "'N'"},
      {{FieldKind::Boolean, "t", "f"}, int64_t{1}, "'t'"},
      {{FieldKind::Unknown}, std::string("12.50"), "'12.50'"},
  };
  // The kind name and the expected text go into the failure message.
  for (const auto& c : cases)
    EXPECT_EQ(valueLiteral(c.form, c.value, kEscape, kFormat), c.expected)
        << kindName(c.form.kind) << " " << c.expected;
}

// A float in a value or an assignment: at most 15 significant digits; in a
// condition: the shortest text that reads back as the same double.
TEST(ValueForms, FloatsGeneralAndExact) {
  struct Case {
    double value;
    std::string general, exact;
  };
  // 3 * 4.1 shows the split: its double lies just below 12.3, so 15 digits round it to 12.3, while
  // the exact form needs 17. 1234567890123456 has 16 digits, so the general form goes to E
  // notation. Exponents take a capital E with no plus sign or leading zeros, and -0.0 prints
  // without its sign.
  const std::vector<Case> cases = {
      {224, "224", "224"},
      {0.5, "0.5", "0.5"},
      {1e20, "1E20", "1E20"},
      {0.1, "0.1", "0.1"},
      {-3.75, "-3.75", "-3.75"},
      {-0.0, "0", "0"},
      {3 * 4.1, "12.3", "12.299999999999999"},
      {7 * 0.1, "0.7", "0.7000000000000001"},
      {0.1 + 0.2, "0.3", "0.30000000000000004"},
      {1.0 / 3.0, "0.333333333333333", "0.3333333333333333"},
      {2062.6349999999998, "2062.635", "2062.6349999999998"},
      {1234567.8901234567, "1234567.89012346", "1234567.8901234567"},
      {123456789012345.0, "123456789012345", "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15", "1.234567890123456E15"},
      {0.0001, "0.0001", "0.0001"},
      {0.00001234, "1.234E-5", "1.234E-5"},
  };
  // Float and Currency must give the same texts in both forms.
  for (const auto& c : cases) {
    for (FieldKind kind : {FieldKind::Float, FieldKind::Currency}) {
      EXPECT_EQ(valueLiteral(kind, c.value, kEscape, kFormat), c.general) << c.exact;
      EXPECT_EQ(valueLiteral(kind, c.value, kEscape, kFormat, FloatForm::Exact), c.exact)
          << c.exact;
    }
    // A float in a text column: the same digits, quoted.
    EXPECT_EQ(valueLiteral(FieldKind::String, c.value, kEscape, kFormat), "'" + c.general + "'");
    // What the general form brings to the server: the double nearest to it.
    EXPECT_EQ(generalFloat(c.value), std::stod(c.general)) << c.exact;
  }
  // NaN and both infinities have no literal. Each form throws DataError for them instead of
  // printing a text.
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL})
    for (FloatForm form : {FloatForm::General, FloatForm::Exact})
      EXPECT_THROW(valueLiteral(FieldKind::Float, bad, kEscape, kFormat, form), DataError);
}

// The Escape passed in does all of the escaping. With a function that only doubles quotes, the
// backslash stays single, and valueLiteral adds only the enclosing quotes.
TEST(ValueForms, EscapingComesFromTheConnection) {
  const Escape doubling = [](const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out;
  };
  EXPECT_EQ(valueLiteral(FieldKind::String, std::string("a'b\\"), doubling, kFormat), "'a''b\\'");
}

// Times take the separator of the settings passed in, whatever the settings
// of the running program say.
TEST(ValueForms, TimeSeparatorComesFromTheSettingsPassedIn) {
  struct Case {
    char passed, global;
    FieldKind kind;
    double value;
    std::string expected;
  };
  const double at = encodeDate(2024, 1, 2) + encodeTime(3, 4, 5);
  const std::vector<Case> cases = {
      {'.', ':', FieldKind::Time, encodeTime(13, 5, 9), "'13.05.09'"},
      {':', '.', FieldKind::Time, encodeTime(13, 5, 9), "'13:05:09'"},
      {'.', ':', FieldKind::DateTime, at, "'2024-01-02 03.04.05'"},
      {':', '.', FieldKind::DateTime, at, "'2024-01-02 03:04:05'"},
      {'.', ':', FieldKind::DateTime, 0.25, "'0000-00-00 00.00.00'"},
      {'.', ':', FieldKind::Date, at, "'2024-01-02'"},
  };
  // The program-wide settings are saved here and put back after the loop, because each case
  // overwrites their time separator.
  const FormatSettings saved = FormatSettings::current();
  for (const auto& c : cases) {
    // The global separator is set to the other character each time. The expected text then proves
    // that valueLiteral, InsertText and buildUpdate read only the settings passed in.
    FormatSettings::current().timeSeparator = c.global;
    FormatSettings format;
    format.timeSeparator = c.passed;
    EXPECT_EQ(valueLiteral(c.kind, c.value, kEscape, format), c.expected) << c.expected;
    InsertText insert;
    // This function appends the literal unchanged, which is enough here because none of these
    // literals holds a quote.
    insert.add(
        "T", {c.kind}, c.value, [](std::string& out, const std::string& s) { out += s; }, format);
    EXPECT_EQ(insert.text("t"), "INSERT INTO `t` (`T`) VALUES (" + c.expected + ")");
    EXPECT_EQ(
        buildUpdate("t", {{"T", {c.kind}, c.value}}, {{"K", {c.kind}, c.value}}, kEscape, format),
        "UPDATE `t` SET `T`=" + c.expected + " WHERE `K`=" + c.expected);
  }
  FormatSettings::current() = saved;
}

// A column whose value is std::nullopt is left out of both lists, the AutoInc one included. A 0
// and an empty text are values and stay, and the rest keep their row order.
TEST(Insert, NonNullColumnsInRowOrder) {
  const std::vector<ColumnValue> row = {
      {"SIRA", {FieldKind::AutoInc}, std::nullopt},
      {"SIRKOD", {FieldKind::String}, std::string("1")},
      {"ADI", {FieldKind::String}, std::string("Çay 1'lik")},
      {"KDV", {FieldKind::Float}, 18.0},
      {"URETICIKODU", {FieldKind::Float}, std::nullopt},
      {"FISTAR", {FieldKind::Date}, encodeDate(2023, 12, 31)},
      {"SAAT", {FieldKind::Time}, encodeTime(8, 30, 0)},
      {"RAFKODU", {FieldKind::Integer}, int64_t{0}},
      {"ACIKLAMA", {FieldKind::Memo}, std::string("")},
  };
  EXPECT_EQ(buildInsert("stok", row, kEscape, kFormat),
            "INSERT INTO `stok` (`SIRKOD`, `ADI`, `KDV`, `FISTAR`, `SAAT`, `RAFKODU`, "
            "`ACIKLAMA`) VALUES ('1', 'Çay 1\\'lik', 18, '2023-12-31', '08:30:00', 0, '')");
  // Column names go through the same backquote doubling as quoteIdentifier.
  EXPECT_EQ(buildInsert("t", {{"a`b", {FieldKind::Integer}, int64_t{1}}}, kEscape, kFormat),
            "INSERT INTO `t` (`a``b`) VALUES (1)");
}

// When no column is left to send, the result is an empty text, not a statement without columns.
TEST(Insert, AllNullSendsNothing) {
  EXPECT_EQ(buildInsert("stok", {{"A", {FieldKind::String}, std::nullopt}}, kEscape, kFormat), "");
  EXPECT_EQ(buildInsert("stok", {}, kEscape, kFormat), "");
}

// INSERT takes the general form, so 3 * 4.1 and 0.1 + 0.2 go in as 12.3 and 0.3.
TEST(Insert, FloatsInGeneralForm) {
  EXPECT_EQ(buildInsert("stkdet",
                        {{"MIKTAR", {FieldKind::Float}, 3.0},
                         {"TUTAR", {FieldKind::Float}, 3 * 4.1},
                         {"KDV", {FieldKind::Float}, 0.1 + 0.2}},
                        kEscape, kFormat),
            "INSERT INTO `stkdet` (`MIKTAR`, `TUTAR`, `KDV`) VALUES (3, 12.3, 0.3)");
}

// In SET a std::nullopt becomes =NULL. In WHERE the fourth member decides: false gives IS NULL,
// true compares to ''. A float condition takes the exact form, and a Date of 0 compares to the
// zero date.
TEST(Update, AssignmentsAndConditions) {
  const std::vector<ColumnValue> set = {
      {"ALAN", {FieldKind::Float}, 5.0},
      {"ADI", {FieldKind::String}, std::nullopt},
  };
  const std::vector<ColumnValue> where = {
      {"SIRA", {FieldKind::Float}, 0.1 + 0.2},
      {"KODU", {FieldKind::String}, std::nullopt, false},
      {"BIRIM", {FieldKind::String}, std::nullopt, true},
      {"FISTAR", {FieldKind::Date}, 0.0},
  };
  EXPECT_EQ(buildUpdate("stok", set, where, kEscape, kFormat),
            "UPDATE `stok` SET `ALAN`=5, `ADI`=NULL WHERE `SIRA`=0.30000000000000004 AND "
            "`KODU` IS NULL AND `BIRIM`='' AND `FISTAR`='0000-00-00'");
  // With nothing to set, no statement is built, even though conditions are given.
  EXPECT_EQ(buildUpdate("stok", {}, where, kEscape, kFormat), "");
}

// Assignments take the general form, conditions the exact one.
TEST(Update, FloatsAssignedInGeneralFormAndComparedExactly) {
  // The one double 0.1 + 0.2 comes out as 0.3 after SET and as 0.30000000000000004 after WHERE in
  // the same statement.
  EXPECT_EQ(
      buildUpdate("stok", {{"ALAN", {FieldKind::Float}, 0.1 + 0.2}},
                  {{"SIRA", {FieldKind::Float}, 0.1 + 0.2}, {"KDV", {FieldKind::Float}, 3 * 4.1}},
                  kEscape, kFormat),
      "UPDATE `stok` SET `ALAN`=0.3 WHERE `SIRA`=0.30000000000000004 AND "
      "`KDV`=12.299999999999999");
}

// Without a condition the statement would change every row: refused.
TEST(Update, WithoutConditionsIsRefused) {
  // The refusal comes from the empty condition list; a set list is given so that the empty-set
  // case below is not what stops it.
  const std::vector<ColumnValue> set = {{"NOTLAR", {FieldKind::Memo}, std::string("x")}};
  try {
    buildUpdate("notlar", set, {}, kEscape, kFormat);
    // Reaching this line means buildUpdate returned a text. ADD_FAILURE records that without
    // ending the test, so the check below still runs.
    ADD_FAILURE() << "no error";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot update a row of table 'notlar' that has no key and no comparable column");
  }
  EXPECT_EQ(buildUpdate("notlar", {}, {}, kEscape, kFormat),
            "");  // nothing to set: nothing to refuse
}

}  // namespace
}  // namespace korvel::sql
