// The texts that the live queries send: the query with its parameters put in,
// INSERT and UPDATE statements and the literal of each value. Pure functions:
// the escaping of texts comes from outside (the connection, or escapeText()),
// and so do the format settings whose time separator times are written with.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dataset/field.h"
#include "dataset/format.h"

namespace korvel::sql {

// Turns a text into the inside of a quoted literal.
using Escape = std::function<std::string(const std::string&)>;
// The same, written at the end of a text being built.
using EscapeInto = std::function<void(std::string& out, const std::string&)>;

// The backslash form without a connection: a backslash before NUL (as \0),
// tab (\t), line feed (\n), carriage return (\r), ", ' and \.
std::string escapeText(const std::string& text);

// `name`, a backquote inside doubled.
std::string quoteIdentifier(const std::string& name);
// A table name as the query names it: a plain name or db.name quoted part by
// part; a name already in backquotes is kept.
std::string quoteTableName(const std::string& name);
// The first name after the word "from" in the query's lines ("" when none),
// as written there.
std::string tableOfQuery(const std::vector<std::string>& lines);

using Params = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The text sent for a query. Without parameters: each stored line followed by
// CR LF. With parameters: the lines joined by CR LF, every run of blanks and
// tabs made one blank, each ":NAME" of a parameter replaced by its value as a
// quoted text (NULL when it has none), blanks and line breaks cut off at both
// ends. Quoted parts of the stored text are left as they are.
std::string buildQueryText(const std::vector<std::string>& lines, const Params& params,
                           const Escape& escape);

// How a float is written. General: at most 15 significant digits (12.3, 0.7,
// 224, 1E20), the form that values and assignments take, so that 3 × 4.1
// stores 12.3. Exact: the shortest text that reads back as the same double,
// the form of conditions, which must find the row by the value it holds.
enum class FloatForm { General, Exact };

// A value as a column of the given kind takes it in a statement.
struct ValueForm {
  FieldKind kind = FieldKind::String;
  std::string trueText = "Y";  // the two values of an ENUM read as Boolean
  std::string falseText = "N";
};
// A time is written with the time separator of `format` ('13:05:09'), a date
// as yyyy-mm-dd. Raises DataError for a float that is NaN or infinite.
std::string valueLiteral(const ValueForm& form, const FieldValue& value, const Escape& escape,
                         const FormatSettings& format, FloatForm floats = FloatForm::General);
// The literal written at the end of out.
void appendValueLiteral(std::string& out, const ValueForm& form, const FieldValue& value,
                        const EscapeInto& escape, const FormatSettings& format,
                        FloatForm floats = FloatForm::General);
inline std::string valueLiteral(FieldKind kind, const FieldValue& value, const Escape& escape,
                                const FormatSettings& format,
                                FloatForm floats = FloatForm::General) {
  return valueLiteral(ValueForm{kind}, value, escape, format, floats);
}
// The double that a value in general form brings to the server: the nearest
// to its 15 significant digits (12.299999999999999 gives 12.3).
double generalFloat(double value);

// One column of a row as a statement names it.
struct ColumnValue {
  std::string column;
  ValueForm form;
  std::optional<FieldValue> value;
  bool notNull = false;  // for conditions: a NULL is compared as =''
};

// "INSERT INTO `t` (`a`, `b`) VALUES (x, y)" with the columns that are not
// NULL, in the given order; "" when every column is NULL.
std::string buildInsert(const std::string& table, const std::vector<ColumnValue>& row,
                        const Escape& escape, const FormatSettings& format);

// The same statement put together a column at a time, without copies of the
// columns: add() each column that is not NULL, then text().
class InsertText {
 public:
  // Room for about that many columns from the start.
  explicit InsertText(size_t columns = 0) {
    columns_.reserve(columns * 16);
    values_.reserve(columns * 24);
  }
  void add(const std::string& column, const ValueForm& form, const FieldValue& value,
           const EscapeInto& escape, const FormatSettings& format);
  bool empty() const { return columns_.empty(); }
  std::string text(const std::string& table) const;

 private:
  std::string columns_;
  std::string values_;
};
// "UPDATE `t` SET `a`=x, `b`=NULL WHERE `k`=v AND `n` IS NULL"; "" when there
// is nothing to set. Values in general form, conditions in exact form. A
// statement without conditions would change every row of the table: it is
// refused with DataError "Cannot update a row of table '<table>' that has no
// key and no comparable column".
std::string buildUpdate(const std::string& table, const std::vector<ColumnValue>& assignments,
                        const std::vector<ColumnValue>& conditions, const Escape& escape,
                        const FormatSettings& format);

}  // namespace korvel::sql
