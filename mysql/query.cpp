// A live query: open, field binding and navigation.
#include <mysql.h>

#include "dataset/ascii.h"
#include "dataset/codepage.h"
#include "mysql/query_impl.h"

namespace korvel {

namespace {

unsigned charMaxLen(unsigned charsetnr) {
  if (charsetnr == sql::kBinaryCharset) return 1;
  const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(charsetnr);
  return cs && cs->char_maxlen > 0 ? cs->char_maxlen : 1;
}

// A column that the server fills when a new row leaves it out: any AUTO_INCREMENT
// column, of whatever integer type or sign, and a TIMESTAMP.
bool serverFilled(const QueryColumn& c) {
  const int type = c.report.type;
  if (type == MYSQL_TYPE_TIMESTAMP || type == MYSQL_TYPE_TIMESTAMP2) return true;
  return (c.report.flags & AUTO_INCREMENT_FLAG) != 0;
}

// Whether the query asks for every column of its table ("select * from ...").
bool selectsEveryColumn(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  static constexpr std::string_view kSelect = "select";
  if (!startsWithAscii(std::string_view(text).substr(i), kSelect)) return false;
  i += kSelect.size();
  const size_t wordEnd = i;
  while (i < text.size() && blank(text[i])) ++i;
  if (i == wordEnd || i >= text.size() || text[i] != '*') return false;
  return i + 1 == text.size() || blank(text[i + 1]);
}

constexpr unsigned kKeyFlags = PRI_KEY_FLAG | UNIQUE_KEY_FLAG | MULTIPLE_KEY_FLAG | PART_KEY_FLAG;

}  // namespace

void MySqlQuery::Impl::loadFetched(size_t row) {
  rows.load(row, current, [this](size_t column, std::string_view text) {
    const QueryColumn& c = columns[column];
    return sql::valueFromServer(c.columnType.kind, text, c.report.enumValues);
  });
}

MySqlQuery::MySqlQuery(std::string name, MySqlDatabase& database)
    : DataSet(std::move(name)), database_(database) {
  resetResult();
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

bool MySqlQuery::active() const { return state_ != State::Inactive; }

void MySqlQuery::requireLive() const {
  if (!requestLive_) throw error("Cannot modify a read-only dataset");
}

void MySqlQuery::resetResult() { impl_ = std::make_unique<Impl>(); }

// Open: run the query, describe its columns, fetch its rows, bind the fields.
// A failure after the query ran leaves no result and no fields made for it;
// a failure of the run itself leaves the text that was sent.
void MySqlQuery::open() {
  if (active()) return;
  if (!database_.connected()) database_.open();
  resetResult();
  ResultHandle result = run();
  try {
    describeColumns(result.get());
    keepColumns();
    fetchRows(std::move(result));
    typeColumns();
    bindFields();
  } catch (...) {
    if (impl_->madeFields) dropFields();
    resetResult();
    throw;
  }
  state_ = State::Browse;
  Impl& q = *impl_;
  q.cur = q.count > 0 ? 0 : -1;
  q.eof = q.count == 0;
  q.current.assign(q.columns.size(), std::nullopt);
  if (q.count > 0) q.loadFetched(0);
  loadCurrentRow();
}

// Sends the query text; its result is read row by row.
ResultHandle MySqlQuery::run() {
  Impl& q = *impl_;
  q.text = sql::buildQueryText(sql_, params_,
                               [this](const std::string& s) { return database_.escape(s); });
  q.table = sql::tableOfQuery(sql_);
  database_.send(q.text);
  ResultHandle result = database_.takeResult(MySqlDatabase::Reading::RowByRow);
  if (!result) throw error("Query returned no result set");
  return result;
}

// The result's columns as the server reports them, and the names to find
// them by.
void MySqlQuery::describeColumns(MYSQL_RES* result) {
  Impl& q = *impl_;
  const unsigned int n = mysql_num_fields(result);
  const MYSQL_FIELD* reported = mysql_fetch_fields(result);
  q.columns.resize(n);
  for (unsigned int i = 0; i < n; ++i) {
    const MYSQL_FIELD& f = reported[i];
    QueryColumn& c = q.columns[i];
    c.name = f.name;
    c.orgName = f.org_name && *f.org_name ? f.org_name : f.name;
    c.orgTable = f.org_table ? f.org_table : "";
    c.binary = f.charsetnr == sql::kBinaryCharset;
    c.notNull = (f.flags & NOT_NULL_FLAG) != 0;
    c.report = {static_cast<int>(f.type), f.flags, f.length, f.charsetnr,
                charMaxLen(f.charsetnr),  {}};
    c.length = static_cast<int>(f.length / c.report.charMaxLen);
    if (q.orgTable.empty() && !c.orgTable.empty()) {
      q.orgTable = c.orgTable;
      q.schema = f.db ? f.db : "";
    }
  }
  q.names.assign(n, [&q](size_t i) -> std::string_view { return q.columns[i].name; });
  q.madeFields = fields().empty();
}

// Of each row only what can still be needed is kept: the columns of the
// fields, and those that an update's condition may name. A result of every
// column of its table holds its whole primary key, if it has one, or else its
// first unique key (each key column carries a key flag); otherwise the
// condition may take every column that is no memo or blob.
void MySqlQuery::keepColumns() {
  Impl& q = *impl_;
  const size_t n = q.columns.size();
  std::vector<bool> keep(n, q.madeFields);
  for (const auto& field : fields()) {
    const size_t column = q.names.find(field->fieldName());
    if (column != NameIndex::npos) keep[column] = true;
  }
  bool wholeTable = selectsEveryColumn(q.text) && !q.orgTable.empty();
  bool hasPrimary = false, hasUnique = false;
  for (const QueryColumn& c : q.columns) {
    wholeTable &= q.orgTable == c.orgTable;
    hasPrimary |= (c.report.flags & PRI_KEY_FLAG) != 0;
    hasUnique |= (c.report.flags & UNIQUE_KEY_FLAG) != 0;
  }
  std::vector<size_t> kept;
  for (size_t i = 0; i < n; ++i) {
    const unsigned flags = q.columns[i].report.flags;
    if (wholeTable && hasPrimary) {
      keep[i] = keep[i] || (flags & PRI_KEY_FLAG);
    } else if (wholeTable && hasUnique) {
      keep[i] = keep[i] || (flags & kKeyFlags);
    } else if (!keep[i]) {
      const FieldKind kind = sql::classifyColumn(q.columns[i].report).kind;
      keep[i] = (flags & kKeyFlags) || (kind != FieldKind::Memo && kind != FieldKind::Blob);
    }
    if (keep[i]) kept.push_back(i);
  }
  q.rows.reset(std::move(kept), n);
}

// The whole result is read now, so that the connection is free again. A
// failure while reading raises the server's error once the result is freed
// (and lets a lost connection go).
void MySqlQuery::fetchRows(ResultHandle result) {
  Impl& q = *impl_;
  while (MYSQL_ROW row = mysql_fetch_row(result.get()))
    q.rows.addFetched(row, mysql_fetch_lengths(result.get()));
  const std::optional<DataError> failed = database_.readError();
  result.reset();
  if (failed) {
    database_.dropIfLost(*failed);
    throw *failed;
  }
  q.count = static_cast<int>(q.rows.size());
}

// Each column's kind, with what the table tells of its ENUM values and its
// NULL rule where the result cannot (looked up when a column is an ENUM or
// when fields are made from the columns).
void MySqlQuery::typeColumns() {
  Impl& q = *impl_;
  bool hasEnum = false;
  for (const auto& c : q.columns)
    hasEnum |= (c.report.flags & ENUM_FLAG) || c.report.type == MYSQL_TYPE_ENUM;
  if (hasEnum || q.madeFields) loadTableInfo();
  for (QueryColumn& c : q.columns) {
    if (const TableInfo::Column* info = q.info.find(c.orgName)) {
      c.notNull = !info->nullable;
      c.report.enumValues = sql::parseEnumValues(info->columnType);
    }
    c.columnType = sql::classifyColumn(c.report);
    c.form.kind = c.columnType.kind;
    if (c.form.kind == FieldKind::Boolean)
      sql::booleanTexts(c.report.enumValues, c.form.trueText, c.form.falseText);
  }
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
    bindPersistentFields(
        q.names, [&q](size_t i) { return q.columns[i].columnType.kind; }, sql::bindsTo,
        [&q](Field& field, size_t i) {
          QueryColumn& column = q.columns[i];
          column.field = &field;
          // A memo or blob field takes its size from the column.
          if (field.kind() == FieldKind::Memo || field.kind() == FieldKind::Blob)
            field.setSize(column.length);
        });
  }
}

void MySqlQuery::close() {
  if (!active()) return;
  state_ = State::Inactive;
  if (impl_->madeFields) {
    dropFields();
  } else {
    for (const auto& f : fields()) {
      f->loadValue(std::nullopt);
      f->setModified(false);
    }
  }
  resetResult();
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

void MySqlQuery::first() {
  requireActive();
  cancel();
  Impl& q = *impl_;
  if (q.rows.size() > 0) {
    q.cur = 0;
    q.eof = false;
    q.loadFetched(0);
  } else if (q.count == 0) {
    q.cur = -1;
    q.eof = true;
  } else {
    // Nothing fetched, rows posted since: the row posted last stays current.
    q.eof = false;
  }
  loadCurrentRow();
}

void MySqlQuery::next() {
  requireActive();
  cancel();
  Impl& q = *impl_;
  // Posted rows are not held: the walk goes over the rows fetched at open.
  if (q.eof || q.cur + 1 >= static_cast<int>(q.rows.size())) {
    q.eof = true;
    return;
  }
  ++q.cur;
  q.loadFetched(static_cast<size_t>(q.cur));
  loadCurrentRow();
}

bool MySqlQuery::eof() const { return !active() || impl_->eof; }

int MySqlQuery::recordCount() const { return active() ? impl_->count : 0; }

int MySqlQuery::recNo() const { return active() && impl_->cur >= 0 ? impl_->cur + 1 : 0; }

}  // namespace korvel
