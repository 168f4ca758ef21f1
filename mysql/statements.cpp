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
  if (std::trunc(value) == 0) return "0000-00-00";
  int y = 0, m = 0, d = 0;
  decodeDate(value, y, m, d);
  return zeroPadded(y, 4) + "-" + zeroPadded(m, 2) + "-" + zeroPadded(d, 2);
}

std::string timeText(double value) {
  int h = 0, n = 0, s = 0, ms = 0;
  decodeTime(value, h, n, s, ms);
  const std::string sep(1, FormatSettings::current().timeSeparator);
  return zeroPadded(h, 2) + sep + zeroPadded(n, 2) + sep + zeroPadded(s, 2);
}

// floatToSql raises for NaN and infinity, whatever the form.
std::string floatLiteral(double value, FloatForm floats) {
  if (floats == FloatForm::Exact || !std::isfinite(value)) return floatToSql(value);
  return floatToText(value, '.');
}

double asDouble(const FieldValue& value) {
  if (auto i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  return std::get<double>(value);
}

}  // namespace

std::string escapeText(const std::string& text) {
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
  std::string out = "`";
  for (char c : name) {
    out += c;
    if (c == '`') out += '`';
  }
  return out + "`";
}

std::string quoteTableName(const std::string& name) {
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
    if (word.size() != 4 || !sameName(word, "from")) continue;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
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
  if (!std::isfinite(value)) return value;
  const std::string text = floatToText(value, '.');
  double general = value;
  std::from_chars(text.data(), text.data() + text.size(), general);
  return general;
}

std::string valueLiteral(const ValueForm& form, const FieldValue& value, const Escape& escape,
                         FloatForm floats) {
  if (auto text = std::get_if<std::string>(&value)) return quoted(*text, escape);
  switch (form.kind) {
    case FieldKind::Boolean: {
      const bool yes = std::holds_alternative<int64_t>(value) ? std::get<int64_t>(value) != 0
                                                              : std::get<double>(value) != 0;
      return quoted(yes ? form.trueText : form.falseText, escape);
    }
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::AutoInc:
    case FieldKind::LargeInt:
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::BCD:
      if (auto i = std::get_if<int64_t>(&value)) return std::to_string(*i);
      return floatLiteral(std::get<double>(value), floats);
    case FieldKind::Date:
      return "'" + dateText(asDouble(value)) + "'";
    case FieldKind::Time:
      return "'" + timeText(asDouble(value)) + "'";
    case FieldKind::DateTime: {
      const double v = asDouble(value);
      const std::string sep(1, FormatSettings::current().timeSeparator);
      if (std::trunc(v) == 0) return "'0000-00-00 00" + sep + "00" + sep + "00'";
      return "'" + dateText(v) + " " + timeText(v) + "'";
    }
    default:
      if (auto i = std::get_if<int64_t>(&value)) return quoted(std::to_string(*i), escape);
      return quoted(floatLiteral(std::get<double>(value), floats), escape);
  }
}

std::string buildInsert(const std::string& table, const std::vector<ColumnValue>& row,
                        const Escape& escape) {
  std::string columns, values;
  for (const auto& c : row) {
    if (!c.value) continue;
    if (!columns.empty()) {
      columns += ", ";
      values += ", ";
    }
    columns += quoteIdentifier(c.column);
    values += valueLiteral(c.form, *c.value, escape);
  }
  if (columns.empty()) return "";
  return "INSERT INTO " + quoteTableName(table) + " (" + columns + ") VALUES (" + values + ")";
}

std::string buildUpdate(const std::string& table, const std::vector<ColumnValue>& assignments,
                        const std::vector<ColumnValue>& conditions, const Escape& escape) {
  if (assignments.empty()) return "";
  std::string text = "UPDATE " + quoteTableName(table) + " SET ";
  bool firstItem = true;
  for (const auto& a : assignments) {
    if (!firstItem) text += ", ";
    firstItem = false;
    text += quoteIdentifier(a.column) + "=" +
            (a.value ? valueLiteral(a.form, *a.value, escape) : std::string("NULL"));
  }
  if (conditions.empty())
    throw DataError("Cannot update a row of table '" + table +
                    "' that has no key and no comparable column");
  text += " WHERE ";
  firstItem = true;
  for (const auto& c : conditions) {
    if (!firstItem) text += " AND ";
    firstItem = false;
    text += quoteIdentifier(c.column);
    if (c.value)
      text += "=" + valueLiteral(c.form, *c.value, escape, FloatForm::Exact);
    else
      text += c.notNull ? "=''" : " IS NULL";
  }
  return text;
}

}  // namespace korvel::sql
