// A live query: open, field binding and navigation.
#include <mysql.h>

#include "dataset/codepage.h"
#include "mysql/query_impl.h"

namespace korvel {

namespace {

using RawRow = std::vector<std::optional<std::string>>;

RawRow rawRow(MYSQL_ROW row, const unsigned long* lengths, unsigned int n) {
  RawRow out;
  out.reserve(n);
  for (unsigned int i = 0; i < n; ++i)
    out.push_back(row[i] ? std::optional<std::string>(std::string(row[i], lengths[i]))
                         : std::nullopt);
  return out;
}

unsigned charMaxLen(unsigned charsetnr) {
  if (charsetnr == sql::kBinaryCharset) return 1;
  const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(charsetnr);
  return cs && cs->char_maxlen > 0 ? cs->char_maxlen : 1;
}

// A column that the server fills when a new row leaves it out: any AUTO_INCREMENT
// column, of whatever integer type or sign, and a TIMESTAMP.
bool serverFilled(const QueryColumn& c) {
  if (c.type == MYSQL_TYPE_TIMESTAMP || c.type == MYSQL_TYPE_TIMESTAMP2) return true;
  return (c.flags & AUTO_INCREMENT_FLAG) != 0;
}

}  // namespace

Row MySqlQuery::Impl::convert(const RawRow& raw) const {
  Row row(columns.size());
  for (size_t i = 0; i < columns.size() && i < raw.size(); ++i)
    if (raw[i])
      row[i] = sql::valueFromServer(columns[i].columnType.kind, *raw[i], columns[i].enumValues);
  return row;
}

MySqlQuery::MySqlQuery(std::string name, MySqlDatabase& database)
    : DataSet(std::move(name)), impl_(std::make_unique<Impl>()), database_(database) {
  database_.attach(this);
}

MySqlQuery::~MySqlQuery() {
  if (databaseAlive_) database_.detach(this);
}

void MySqlQuery::setSql(std::vector<std::string> lines) { sql_ = std::move(lines); }

void MySqlQuery::addParam(const std::string& name) { params_.emplace_back(name, std::nullopt); }

void MySqlQuery::setParamText(const std::string& param, const std::string& text) {
  for (auto& p : params_)
    if (sameName(p.first, param)) {
      p.second = text;
      return;
    }
  throw error("Parameter '" + param + "' not found");
}

std::optional<std::string> MySqlQuery::paramText(const std::string& param) const {
  for (const auto& p : params_)
    if (sameName(p.first, param)) return p.second;
  throw error("Parameter '" + param + "' not found");
}

const std::string& MySqlQuery::queryText() const { return impl_->text; }

void MySqlQuery::setRowCacheLimit(size_t rows) { impl_->cacheLimit = rows; }

bool MySqlQuery::active() const { return state_ != State::Inactive; }

void MySqlQuery::requireActive() const {
  if (!active()) throw error("Cannot perform this operation on a closed dataset");
}

void MySqlQuery::requireLive() const {
  if (!requestLive_) throw error("Cannot modify a read-only dataset");
}

void MySqlQuery::open() {
  if (active()) return;
  if (!database_.connected()) database_.open();
  const size_t limit = impl_->cacheLimit;
  impl_ = std::make_unique<Impl>();
  Impl& q = *impl_;
  q.cacheLimit = limit;
  q.text = sql::buildQueryText(sql_, params_,
                               [this](const std::string& s) { return database_.escape(s); });
  q.table = sql::tableOfQuery(sql_);

  MYSQL* m = database_.handle();
  database_.sent(q.text);
  if (mysql_real_query(m, q.text.data(), q.text.size()) != 0) throw database_.failure();
  MYSQL_RES* result = mysql_use_result(m);
  if (!result) {
    if (mysql_field_count(m) != 0) throw database_.failure();
    throw error("Query returned no result set");
  }
  const unsigned int n = mysql_num_fields(result);
  const MYSQL_FIELD* reported = mysql_fetch_fields(result);
  std::vector<sql::ColumnReport> reports(n);
  for (unsigned int i = 0; i < n; ++i) {
    const MYSQL_FIELD& f = reported[i];
    QueryColumn c;
    c.name = f.name;
    c.orgName = f.org_name && *f.org_name ? f.org_name : f.name;
    c.type = f.type;
    c.flags = f.flags;
    c.binary = f.charsetnr == sql::kBinaryCharset;
    c.notNull = (f.flags & NOT_NULL_FLAG) != 0;
    reports[i] = {static_cast<int>(f.type), f.flags, f.length, f.charsetnr,
                  charMaxLen(f.charsetnr),  {}};
    c.length = static_cast<int>(f.length / reports[i].charMaxLen);
    if (q.orgTable.empty() && f.org_table && *f.org_table) {
      q.orgTable = f.org_table;
      q.schema = f.db ? f.db : "";
    }
    q.columns.push_back(std::move(c));
  }
  // The rows: all of a small result, only the first of a large one.
  std::vector<RawRow> raw;
  RawRow firstRaw;
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    if (q.count == 0) firstRaw = rawRow(row, mysql_fetch_lengths(result), n);
    if (raw.size() < q.cacheLimit && q.count == static_cast<int>(raw.size()))
      raw.push_back(rawRow(row, mysql_fetch_lengths(result), n));
    ++q.count;
  }
  const bool failed = mysql_errno(m) != 0;
  const DataError fetchError = database_.serverError();
  mysql_free_result(result);
  if (failed) {
    database_.dropIfLost();
    impl_ = std::make_unique<Impl>();
    impl_->cacheLimit = limit;
    throw fetchError;
  }
  q.complete = q.count == static_cast<int>(raw.size());
  if (!q.complete) raw.clear();

  try {
    bool hasEnum = false;
    for (const auto& c : q.columns) hasEnum |= (c.flags & ENUM_FLAG) || c.type == MYSQL_TYPE_ENUM;
    q.madeFields = fields().empty();
    if (hasEnum || q.madeFields) loadTableInfo();
    for (unsigned int i = 0; i < n; ++i) {
      QueryColumn& c = q.columns[i];
      if (const TableInfo::Column* info = q.info.find(c.orgName)) {
        c.notNull = !info->nullable;
        c.enumValues = sql::parseEnumValues(info->columnType);
        reports[i].enumValues = c.enumValues;
      }
      c.columnType = sql::classifyColumn(reports[i]);
      c.form.kind = c.columnType.kind;
      if (c.form.kind == FieldKind::Boolean)
        sql::booleanTexts(c.enumValues, c.form.trueText, c.form.falseText);
    }
    bindFields();
    for (auto& r : raw) q.rows.push_back(q.convert(r));
    if (q.count > 0) q.firstRow = q.complete ? q.rows.front() : q.convert(firstRaw);
  } catch (...) {
    if (q.madeFields) mutableFields().clear();
    impl_ = std::make_unique<Impl>();
    impl_->cacheLimit = limit;
    throw;
  }
  state_ = State::Browse;
  q.cur = q.count > 0 ? 0 : -1;
  q.eof = q.count == 0;
  if (q.count > 0) q.current = q.firstRow;
  loadCurrentRow();
}

// Fields made from the columns, or the persistent fields bound to them.
void MySqlQuery::bindFields() {
  Impl& q = *impl_;
  if (q.madeFields) {
    for (QueryColumn& c : q.columns) {
      if (c.columnType.kind == FieldKind::Unknown) continue;
      const TableInfo::Column* info = q.info.find(c.orgName);
      const bool hasDefault = info && info->hasDefault;
      bool required = c.notNull ? !hasDefault : q.info.inKey(c.orgName);
      if (serverFilled(c)) required = false;
      c.field = &addField(name() + c.name, c.name, c.columnType.kind, c.columnType.size, required);
    }
  } else {
    for (const auto& field : fields()) {
      QueryColumn* column = nullptr;
      for (QueryColumn& c : q.columns)
        if (sameName(c.name, field->fieldName())) {
          column = &c;
          break;
        }
      if (!column) throw error("Field '" + field->fieldName() + "' not found");
      if (!sql::bindsTo(field->kind(), column->columnType.kind))
        throw error("Type mismatch for field '" + field->fieldName() + "', expecting: " +
                    kindName(field->kind()) + " actual: " + kindName(column->columnType.kind));
      column->field = field.get();
      // A memo or blob field takes its size from the column.
      if (field->kind() == FieldKind::Memo || field->kind() == FieldKind::Blob)
        field->setSize(column->length);
    }
  }
}

void MySqlQuery::close() {
  if (!active()) return;
  state_ = State::Inactive;
  const size_t limit = impl_->cacheLimit;
  if (impl_->madeFields) {
    mutableFields().clear();
  } else {
    for (const auto& f : fields()) {
      f->loadValue(std::nullopt);
      f->setModified(false);
    }
  }
  impl_ = std::make_unique<Impl>();
  impl_->cacheLimit = limit;
}

void MySqlQuery::loadCurrentRow() {
  const Impl& q = *impl_;
  for (size_t i = 0; i < q.columns.size(); ++i) {
    Field* f = q.columns[i].field;
    if (!f) continue;
    const bool has = q.cur >= 0 && i < q.current.size() && q.current[i].has_value();
    f->loadValue(has ? std::optional<FieldValue>(sql::valueForField(f->kind(), *q.current[i]))
                     : std::nullopt);
    f->setModified(false);
  }
}

void MySqlQuery::fetchAllRows() {
  Impl& q = *impl_;
  if (q.complete) return;
  const auto raw = database_.query(q.text);
  q.rows.clear();
  for (const auto& r : raw) q.rows.push_back(q.convert(r));
  q.complete = true;
  q.count = static_cast<int>(q.rows.size());
  if (q.cur >= q.count) q.cur = q.count - 1;
  q.firstRow = q.count > 0 ? q.rows.front() : Row();
}

void MySqlQuery::first() {
  requireActive();
  cancel();
  Impl& q = *impl_;
  if (q.count == 0) {
    q.cur = -1;
    q.eof = true;
  } else {
    q.cur = 0;
    q.eof = false;
    q.current = q.complete ? q.rows.front() : q.firstRow;
  }
  loadCurrentRow();
}

void MySqlQuery::next() {
  requireActive();
  cancel();
  Impl& q = *impl_;
  if (q.eof || q.cur + 1 >= q.count) {
    q.eof = true;
    return;
  }
  fetchAllRows();
  if (q.cur + 1 >= q.count) {
    q.eof = true;
    return;
  }
  ++q.cur;
  q.current = q.rows[q.cur];
  loadCurrentRow();
}

bool MySqlQuery::eof() const { return !active() || impl_->eof; }

int MySqlQuery::recordCount() const { return active() ? impl_->count : 0; }

int MySqlQuery::recNo() const { return active() && impl_->cur >= 0 ? impl_->cur + 1 : 0; }

}  // namespace korvel
