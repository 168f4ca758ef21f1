/*
 * Builds the SQL texts that live queries send: the query text with its parameters put in, INSERT
 * and UPDATE statements, and the literal of each value. Every walk over a stored text goes through
 * copyQuoted, so a colon, a blank or the word from inside quotes is copied or skipped and never
 * read as a parameter or a name. All value literals come from appendValueLiteral, which
 * valueLiteral, InsertText and buildUpdate share. The escaping of texts is passed in, so the same
 * code serves a connection's escaping or escapeText.
 */
#include "mysql/statements.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "dataset/ascii.h"
#include "dataset/codepage.h"
#include "dataset/dates.h"
#include "dataset/numbers.h"

namespace korvel::sql {

namespace {

std::string quoted(const std::string& text, const Escape& escape) {
  return "'" + escape(text) + "'";
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isBreak(char c) { return c == '\r' || c == '\n'; }

// Copies a quoted part of a stored text starting at text[i] (the quote) and
// returns the index after its closing quote.
size_t copyQuoted(const std::string& text, size_t i, std::string& out) {
  // Inside single or double quotes a backslash takes the next byte along, but not inside
  // backquotes. A doubled quote stays inside, so 'it''s' is copied whole. Without a closing quote
  // the rest of the text is copied and text.size() returned.
  const char quote = text[i];
  out += text[i++];
  while (i < text.size()) {
    const char c = text[i];
    out += c;
    ++i;
    if (c == '\\' && quote != '`' && i < text.size()) {
      out += text[i++];
    } else if (c == quote) {
      if (i < text.size() && text[i] == quote) {
        out += text[i++];
      } else {
        break;
      }
    }
  }
  return i;
}

std::string dateText(double value) {
  // A value whose whole part is 0 is written as the zero date without decoding, so 0.5 also gives
  // 0000-00-00.
  if (std::trunc(value) == 0) return "0000-00-00";
  int y = 0, m = 0, d = 0;
  decodeDate(value, y, m, d);
  return zeroPadded(y, 4) + "-" + zeroPadded(m, 2) + "-" + zeroPadded(d, 2);
}

std::string timeText(double value, char separator) {
  int h = 0, n = 0, s = 0, ms = 0;
  // Milliseconds are decoded but not written, so 13:05:09.250 goes out as 13:05:09.
  decodeTime(value, h, n, s, ms);
  const std::string sep(1, separator);
  return zeroPadded(h, 2) + sep + zeroPadded(n, 2) + sep + zeroPadded(s, 2);
}

// floatToSql raises for NaN and infinity, whatever the form.
std::string floatLiteral(double value, FloatForm floats) {
  if (floats == FloatForm::Exact || !std::isfinite(value)) return floatToSql(value);
  // General form is floatToText with a point as decimal separator, whatever the format settings
  // hold.
  return floatToText(value, '.');
}

double asDouble(const FieldValue& value) {
  // Callers handle strings first, so the value holds int64_t or double here; an integer is widened
  // and decoded like the same double.
  if (auto i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  return std::get<double>(value);
}

}  // namespace

std::string escapeText(const std::string& text) {
  // Each of the seven listed bytes becomes two, so it's gives it\'s; every other byte is copied
  // unchanged.
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\'':
        out += "\\'";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string quoteIdentifier(const std::string& name) {
  // a`b gives `a``b`.
  std::string out = "`";
  for (char c : name) {
    out += c;
    if (c == '`') out += '`';
  }
  return out + "`";
}

std::string quoteTableName(const std::string& name) {
  // A leading backquote means the name is taken as already quoted. Otherwise each dot starts a new
  // part: db.t gives `db`.`t`. When no dot is left, npos as the length takes the rest of the name.
  if (!name.empty() && name.front() == '`') return name;
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t dot = name.find('.', start);
    out += quoteIdentifier(name.substr(start, dot == std::string::npos ? dot : dot - start));
    if (dot == std::string::npos) return out;
    out += '.';
    start = dot + 1;
  }
}

std::string tableOfQuery(const std::vector<std::string>& lines) {
  std::string text;
  // Joining with a line feed keeps the last word of one line apart from the first of the next.
  for (const auto& line : lines) text += line + "\n";
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = text[i];
    if (c == '\'' || c == '"' || c == '`') {
      std::string skipped;
      i = copyQuoted(text, i, skipped);
      continue;
    }
    if (!isNameByte(c)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && isNameByte(text[end])) ++end;
    std::string word = text.substr(i, end - i);
    i = end;
    // Only a whole word of exactly four name bytes that sameName matches to from counts, not one
    // inside FROMAGE or inside quotes.
    if (word.size() != 4 || !sameName(word, "from")) continue;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // The name runs over name bytes, dots and backquoted parts: FROM `my db`.t WHERE gives `my
    // db`.t, kept as written so quoteTableName leaves it unchanged.
    size_t stop = i;
    while (stop < text.size()) {
      const char ch = text[stop];
      if (ch == '`') {
        std::string skipped;
        stop = copyQuoted(text, stop, skipped);
      } else if (isNameByte(ch) || ch == '.') {
        ++stop;
      } else {
        break;
      }
    }
    return text.substr(i, stop - i);
  }
  return "";
}

std::string buildQueryText(const std::vector<std::string>& lines, const Params& params,
                           const Escape& escape) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  // Without parameters the text goes out untouched, including the CR LF after the last line.
  if (params.empty()) return text;

  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'' || c == '"' || c == '`') {
      i = copyQuoted(text, i, out);
    } else if (isBlank(c)) {
      while (i < text.size() && isBlank(text[i])) ++i;
      out += ' ';
    } else if (c == ':' && i + 1 < text.size() && isNameByte(text[i + 1])) {
      size_t end = i + 1;
      while (end < text.size() && isNameByte(text[end])) ++end;
      const std::string name = text.substr(i + 1, end - i - 1);
      const std::pair<std::string, std::optional<std::string>>* param = nullptr;
      for (const auto& p : params)
        if (sameName(p.first, name)) {
          param = &p;
          break;
        }
      if (param) {
        out += param->second ? quoted(*param->second, escape) : "NULL";
      } else {
        out += text.substr(i, end - i);
      }
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  size_t begin = 0, end = out.size();
  while (begin < end && (isBlank(out[begin]) || isBreak(out[begin]))) ++begin;
  while (end > begin && (isBlank(out[end - 1]) || isBreak(out[end - 1]))) --end;
  return out.substr(begin, end - begin);
}

double generalFloat(double value) {
  // NaN and infinity have no 15-digit text to read back, so they are returned unchanged.
  if (!std::isfinite(value)) return value;
  const std::string text = floatToText(value, '.');
  double general = value;
  // If from_chars fails, general keeps the value it was given.
  std::from_chars(text.data(), text.data() + text.size(), general);
  return general;
}

void appendValueLiteral(std::string& out, const ValueForm& form, const FieldValue& value,
                        const EscapeInto& escape, const FormatSettings& format, FloatForm floats) {
  const auto quotedInto = [&](const std::string& text) {
    out += '\'';
    escape(out, text);
    out += '\'';
  };
  // A string is quoted whatever the kind, so text given to a numeric column still goes as '...'.
  if (auto text = std::get_if<std::string>(&value)) return quotedInto(*text);
  switch (form.kind) {
    case FieldKind::Boolean: {
      // The truth value picks one of the two ENUM texts, so 0 gives 'N' with the defaults.
      const bool yes = std::holds_alternative<int64_t>(value) ? std::get<int64_t>(value) != 0
                                                              : std::get<double>(value) != 0;
      return quotedInto(yes ? form.trueText : form.falseText);
    }
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::AutoInc:
    case FieldKind::LargeInt:
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::BCD:
      // Integers are written exactly in decimal; only doubles depend on the FloatForm.
      if (auto i = std::get_if<int64_t>(&value)) {
        out += std::to_string(*i);
        return;
      }
      out += floatLiteral(std::get<double>(value), floats);
      return;
    case FieldKind::Date:
      out += '\'';
      out += dateText(asDouble(value));
      out += '\'';
      return;
    case FieldKind::Time:
      out += '\'';
      out += timeText(asDouble(value), format.timeSeparator);
      out += '\'';
      return;
    case FieldKind::DateTime: {
      const double v = asDouble(value);
      const std::string sep(1, format.timeSeparator);
      // On day zero the time part is not decoded either, so 0.5 gives '0000-00-00 00:00:00'.
      if (std::trunc(v) == 0) {
        out += "'0000-00-00 00";
        out += sep;
        out += "00";
        out += sep;
        out += "00'";
      } else {
        out += '\'';
        out += dateText(v);
        out += ' ';
        out += timeText(v, format.timeSeparator);
        out += '\'';
      }
      return;
    }
    default:
      // Every other kind takes the number as quoted text.
      if (auto i = std::get_if<int64_t>(&value)) return quotedInto(std::to_string(*i));
      return quotedInto(floatLiteral(std::get<double>(value), floats));
  }
}

std::string valueLiteral(const ValueForm& form, const FieldValue& value, const Escape& escape,
                         const FormatSettings& format, FloatForm floats) {
  std::string out;
  appendValueLiteral(
      out, form, value, [&](std::string& to, const std::string& text) { to += escape(text); },
      format, floats);
  return out;
}

void InsertText::add(const std::string& column, const ValueForm& form, const FieldValue& value,
                     const EscapeInto& escape, const FormatSettings& format) {
  // The separator goes into both lists at once, so the n-th column always pairs with the n-th
  // value.
  if (!columns_.empty()) {
    columns_ += ", ";
    values_ += ", ";
  }
  columns_ += '`';
  // The backquote doubling of quoteIdentifier, appended in place; a name without backquotes is
  // copied in one step.
  if (column.find('`') == std::string::npos) {
    columns_ += column;
  } else {
    for (char c : column) {
      columns_ += c;
      if (c == '`') columns_ += '`';
    }
  }
  columns_ += '`';
  appendValueLiteral(values_, form, value, escape, format);
}

std::string InsertText::text(const std::string& table) const {
  // Nothing added means every column was NULL, and no statement is made.
  if (columns_.empty()) return "";
  const std::string name = quoteTableName(table);
  std::string out;
  out.reserve(name.size() + columns_.size() + values_.size() + 24);
  out += "INSERT INTO ";
  out += name;
  out += " (";
  out += columns_;
  out += ") VALUES (";
  out += values_;
  out += ')';
  return out;
}

std::string buildInsert(const std::string& table, const std::vector<ColumnValue>& row,
                        const Escape& escape, const FormatSettings& format) {
  InsertText insert;
  const EscapeInto into = [&](std::string& to, const std::string& text) { to += escape(text); };
  for (const auto& c : row)
    if (c.value) insert.add(c.column, c.form, *c.value, into, format);
  return insert.text(table);
}

std::string buildUpdate(const std::string& table, const std::vector<ColumnValue>& assignments,
                        const std::vector<ColumnValue>& conditions, const Escape& escape,
                        const FormatSettings& format) {
  if (assignments.empty()) return "";
  std::string text = "UPDATE " + quoteTableName(table) + " SET ";
  bool firstItem = true;
  for (const auto& a : assignments) {
    if (!firstItem) text += ", ";
    firstItem = false;
    text += quoteIdentifier(a.column) + "=" +
            (a.value ? valueLiteral(a.form, *a.value, escape, format) : std::string("NULL"));
  }
  // Assignments are built first, but without conditions the statement would change every row, so
  // it is refused.
  if (conditions.empty())
    throw DataError("Cannot update a row of table '" + table +
                    "' that has no key and no comparable column");
  text += " WHERE ";
  firstItem = true;
  for (const auto& c : conditions) {
    if (!firstItem) text += " AND ";
    firstItem = false;
    text += quoteIdentifier(c.column);
    // Conditions use exact form so the row is found by the value it holds. A NULL in a notNull
    // column is compared as '', anything else with IS NULL.
    if (c.value)
      text += "=" + valueLiteral(c.form, *c.value, escape, format, FloatForm::Exact);
    else
      text += c.notNull ? "=''" : " IS NULL";
  }
  return text;
}

}  // namespace korvel::sql
