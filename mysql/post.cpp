// A live query: new and edited rows, and what the table's keys and defaults are.
#include <mysql.h>

#include <cmath>
#include <limits>

#include "dataset/codepage.h"
#include "dataset/format.h"
#include "mysql/query_impl.h"

namespace korvel {

// A linear search with sameName; nullptr when no column matches, including when the table info has
// not been loaded.
const TableInfo::Column* TableInfo::find(const std::string& name) const {
  for (const auto& c : columns)
    if (sameName(c.name, name)) return &c;
  return nullptr;
}

// True when the name is in the primary key or in any unique key; bindFields uses it to make a
// nullable key column required.
bool TableInfo::inKey(const std::string& name) const {
  for (const auto& k : primaryKey)
    if (sameName(k, name)) return true;
  for (const auto& key : uniqueKeys)
    for (const auto& k : key)
      if (sameName(k, name)) return true;
  return false;
}

// Runs once per result: loaded is set at the end, and resetResult on the next open gives a fresh
// Impl that loads again. Each call on database_ connects first when closed.
void MySqlQuery::loadTableInfo() {
  Impl& q = *impl_;
  if (q.info.loaded) return;
  auto quoted = [this](const std::string& s) { return "'" + database_.escape(s) + "'"; };
  // Uses the schema that the result reported, and otherwise the connection's current database.
  const std::string schema = q.schema.empty() ? "DATABASE()" : quoted(q.schema);
  std::string table = q.orgTable;
  if (table.empty()) {
    table = q.table;
    // A name parsed from the query may carry backticks, for example `orders`, which becomes
    // orders.
    if (table.size() > 1 && table.front() == '`') table = table.substr(1, table.size() - 2);
  }
  const std::string where = " WHERE TABLE_SCHEMA=" + schema + " AND TABLE_NAME=" + quoted(table);
  TableInfo info;
  for (const auto& r :
       database_.query("SELECT COLUMN_NAME, IS_NULLABLE, COLUMN_DEFAULT IS NOT NULL, COLUMN_TYPE "
                       "FROM information_schema.COLUMNS" +
                       where + " ORDER BY ORDINAL_POSITION")) {
    // A NULL IS_NULLABLE counts as nullable; COLUMN_DEFAULT IS NOT NULL arrives as the text "1" or
    // "0".
    info.columns.push_back({r[0].value_or(""), r[1].value_or("YES") != "NO",
                            r[2].value_or("0") == "1", r[3].value_or("")});
  }
  // The statistics list the keys in the table's own order, the primary key first.
  std::vector<std::string> keyNames;
  for (const auto& r : database_.query("SELECT INDEX_NAME, COLUMN_NAME, SEQ_IN_INDEX "
                                       "FROM information_schema.STATISTICS" +
                                       where + " AND NON_UNIQUE=0")) {
    const std::string key = r[0].value_or("");
    const std::string column = r[1].value_or("");
    if (key == "PRIMARY") {
      info.primaryKey.push_back(column);
      continue;
    }
    // keyNames[k] and uniqueKeys[k] stay parallel, grouping rows by index name. For example, rows
    // (u1,a), (u2,b), (u1,c) give {{a,c},{b}}.
    size_t k = 0;
    while (k < keyNames.size() && keyNames[k] != key) ++k;
    if (k == keyNames.size()) {
      keyNames.push_back(key);
      info.uniqueKeys.emplace_back();
    }
    info.uniqueKeys[k].push_back(column);
  }
  // If either lookup throws, q.info is left as it was, so the next call tries again.
  info.loaded = true;
  q.info = std::move(info);
}

void MySqlQuery::cancel() {
  // Outside Insert and Edit this does nothing, so append and First/Next can call it freely.
  if (state_ != State::Insert && state_ != State::Edit) return;
  state_ = State::Browse;
  // The fields show q.current again, and every modified flag is cleared, which discards the edits.
  loadCurrentRow();
}

void MySqlQuery::append() {
  requireActive();
  requireLive();
  cancel();
  state_ = State::Insert;
  // Every field starts as NULL, and postInsert sends only the values that are not NULL.
  for (const auto& f : fields()) {
    f->loadValue(std::nullopt);
    f->setModified(false);
  }
}

void MySqlQuery::edit() {
  requireActive();
  requireLive();
  if (state_ == State::Insert || state_ == State::Edit) return;
  // With no rows there is nothing to edit, so Edit becomes Append.
  if (impl_->count == 0) {
    append();
    return;
  }
  state_ = State::Edit;
  for (const auto& f : fields()) f->setModified(false);
}

void MySqlQuery::post() {
  requireActive();
  if (state_ != State::Insert && state_ != State::Edit) return;
  // This check runs before any statement is sent; if it throws, the state stays Insert or Edit.
  for (const auto& f : fields())
    if (f->required() && f->isNull())
      throw DataError("Field '" + f->fieldName() + "' must have a value");
  if (state_ == State::Insert)
    postInsert();
  else
    postUpdate();
}

namespace {

// The value of a column as the row takes it: a string cut to its column, a
// float as the statement's 15 digits bring it (so that the row kept here
// holds what the server stored).
std::optional<FieldValue> columnValue(const QueryColumn& c, const Field& f) {
  if (!f.value()) return std::nullopt;
  if (c.columnType.kind == FieldKind::String)
    return sql::cutToColumn(*f.value(), c.columnType.size, c.binary);
  if (const double* d = std::get_if<double>(&*f.value()); d && isFloatKind(c.columnType.kind))
    return FieldValue{sql::generalFloat(*d)};
  return *f.value();
}

// A fetched value as a condition finds its row again. A FLOAT column holds a
// single-precision number, which the server shows with six digits: the row
// holds the float nearest to that text, not the double nearest to it.
std::optional<FieldValue> fetchedValue(const QueryColumn& c,
                                       const std::optional<FieldValue>& value) {
  if (c.report.type != MYSQL_TYPE_FLOAT || !value) return value;
  const double* number = std::get_if<double>(&*value);
  // A value out of float range, or NaN, which fails the <= test, stays a double because narrowing
  // it to float is not defined. For 0.1 the row holds (float)0.1, which is 0.100000001490116.
  if (!number || !(std::fabs(*number) <= std::numeric_limits<float>::max())) return value;
  return FieldValue{static_cast<double>(static_cast<float>(*number))};
}

}  // namespace

void MySqlQuery::postInsert() {
  Impl& q = *impl_;
  Row row(q.columns.size());
  sql::InsertText insert(q.columns.size());
  const sql::EscapeInto escape = [this](std::string& out, const std::string& s) {
    database_.escapeInto(out, s);
  };
  const FormatSettings& format = FormatSettings::current();
  for (size_t i = 0; i < q.columns.size(); ++i) {
    const QueryColumn& c = q.columns[i];
    // Columns without a field or of unknown kind stay NULL in the row that is kept.
    if (!c.field || c.columnType.kind == FieldKind::Unknown) continue;
    row[i] = columnValue(c, *c.field);
    if (row[i]) insert.add(c.name, c.form, *row[i], escape, format);
  }
  // When every value is NULL, no statement is sent and the row is dropped as by cancel.
  if (insert.empty()) {
    cancel();
    return;
  }
  database_.execute(insert.text(q.table.empty() ? q.orgTable : q.table));
  for (size_t i = 0; i < q.columns.size(); ++i)
    if (row[i]) row[i] = sql::valueForField(q.columns[i].columnType.kind, std::move(*row[i]));
  // The posted row is current but not held: the walk goes over the fetched rows.
  ++q.count;
  q.cur = q.count - 1;
  q.eof = false;
  q.current = std::move(row);
  state_ = State::Browse;
  loadCurrentRow();
}

void MySqlQuery::postUpdate() {
  Impl& q = *impl_;
  std::vector<sql::ColumnValue> assignments;
  Row row = q.current;
  row.resize(q.columns.size());
  for (size_t i = 0; i < q.columns.size(); ++i) {
    const QueryColumn& c = q.columns[i];
    // edit() cleared the modified flags, so only the changes made since then are assigned.
    if (!c.field || !c.field->modified()) continue;
    auto value = columnValue(c, *c.field);
    assignments.push_back({c.name, c.form, value, c.notNull});
    row[i] = value ? std::optional<FieldValue>(sql::valueForField(c.columnType.kind, *value))
                   : std::nullopt;
  }
  if (assignments.empty()) {
    cancel();
    return;
  }
  // The key is the primary key when all of its columns are in the result, else the first unique
  // key that is fully present. With no such key, every non-memo, non-blob column becomes a
  // condition.
  loadTableInfo();
  auto present = [&](const std::vector<std::string>& key) {
    if (key.empty()) return false;
    for (const auto& k : key) {
      bool found = false;
      for (const auto& c : q.columns) found |= sameName(c.orgName, k);
      if (!found) return false;
    }
    return true;
  };
  const std::vector<std::string>* key = nullptr;
  if (present(q.info.primaryKey)) {
    key = &q.info.primaryKey;
  } else {
    for (const auto& u : q.info.uniqueKeys)
      if (present(u)) {
        key = &u;
        break;
      }
  }
  std::vector<sql::ColumnValue> conditions;
  for (size_t i = 0; i < q.columns.size(); ++i) {
    const QueryColumn& c = q.columns[i];
    bool use = false;
    if (key) {
      for (const auto& k : *key) use |= sameName(c.orgName, k);
    } else {
      use = c.columnType.kind != FieldKind::Memo && c.columnType.kind != FieldKind::Blob;
    }
    // The conditions use the values as they were fetched, not the new values, so that the update
    // finds the server's row.
    if (use) conditions.push_back({c.name, c.form, fetchedValue(c, q.current[i]), c.notNull});
  }
  database_.execute(sql::buildUpdate(
      q.table.empty() ? q.orgTable : q.table, assignments, conditions,
      [this](const std::string& s) { return database_.escape(s); }, FormatSettings::current()));
  q.current = std::move(row);
  // A row that this query inserted lies past the fetched rows, so it is updated only in current.
  if (q.cur >= 0 && q.cur < static_cast<int>(q.rows.size()))
    q.rows.replace(static_cast<size_t>(q.cur), q.current);
  state_ = State::Browse;
  loadCurrentRow();
}

}  // namespace korvel
