// The Access dataset: opens its file, runs its table or SELECT text, fetches
// the whole result and binds its persistent fields by column name.
#include "access/access.h"

#include "access/mdbtable.h"
#include "access/selectsql.h"
#include "dataset/codepage.h"

namespace korvel {

namespace {

// The column kinds that a persistent field of a kind takes when it is bound.
bool accepts(FieldKind field, FieldKind column) {
  // Any kind not listed here, such as Boolean, binds only to a column of exactly its own kind.
  // Inside a group the kinds take each other freely, with one exception: an Integer field takes an
  // AutoInc column, but an AutoInc field refuses SmallInt and Word columns.
  switch (field) {
    case FieldKind::String:
    case FieldKind::WideString:
      return column == FieldKind::String || column == FieldKind::WideString;
    case FieldKind::Integer:
      return column == FieldKind::SmallInt || column == FieldKind::Integer ||
             column == FieldKind::Word || column == FieldKind::AutoInc;
    case FieldKind::AutoInc:
      return column == FieldKind::AutoInc || column == FieldKind::Integer;
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::BCD:
      return column == FieldKind::Float || column == FieldKind::Currency ||
             column == FieldKind::BCD;
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime:
      return column == FieldKind::Date || column == FieldKind::Time ||
             column == FieldKind::DateTime;
    default:
      return field == column;
  }
}

}  // namespace

// Everything an open dataset holds: the whole table as read, and the index maps that turn a cursor
// position and a bound field into a table cell. Its presence is what active() tests.
struct AccessDataSet::Result {
  access::TableData table;
  std::vector<size_t> columns;                   // result column -> table column
  std::vector<std::string> names;                // result column names
  std::vector<size_t> rows;                      // result row -> table row
  std::vector<std::pair<Field*, size_t>> bound;  // field -> result column
  bool defaultFields = false;                    // fields made at open, dropped at close
};

AccessDataSet::AccessDataSet(std::string name) : DataSet(std::move(name)) {}

AccessDataSet::~AccessDataSet() = default;

void AccessDataSet::setConnectionString(const std::string& connectionString) {
  connectionString_ = connectionString;
}

// The two sources exclude each other, so open() runs whichever was set last.
void AccessDataSet::setTableName(const std::string& tableName) {
  tableName_ = tableName;
  sql_.clear();
}

void AccessDataSet::setSql(const std::string& sql) {
  sql_ = sql;
  tableName_.clear();
}

void AccessDataSet::open() {
  // Settings changed while open take effect only after close() and a new open().
  if (active()) return;
  const std::string path = dataSourceOf(connectionString_);
  // The file is checked before the SQL is parsed, so a missing or foreign file is reported ahead
  // of any SQL error.
  access::checkAccessFile(path);

  access::SelectQuery query;
  if (!tableName_.empty()) {
    query.table = tableName_;
  } else if (!sql_.empty()) {
    query = access::parseSelect(sql_);
  } else {
    throw error("No table name or SQL text to open");
  }

  // The result is built locally and moved into result_ only at the end, so a throw anywhere before
  // that leaves active() false.
  auto result = std::make_unique<Result>();
  result->table = access::readTable(path, query.table);
  const access::TableData& table = result->table;
  // An empty column list, from a table name or SELECT *, means every table column in table order
  // under its own name.
  if (query.columns.empty()) {
    for (size_t i = 0; i < table.columns.size(); ++i) {
      result->columns.push_back(i);
      result->names.push_back(table.columns[i].name);
    }
  } else {
    for (const auto& selected : query.columns) {
      const auto column = access::findColumn(table, selected.column);
      // An unknown column gets the engine-style message without the dataset's name.
      if (!column) throw DataError("No value given for one or more required parameters.");
      result->columns.push_back(*column);
      result->names.push_back(selected.name);
    }
  }
  result->rows = access::selectRows(table, query.where.get());

  // Each field is named after its result column and bound to that column's index. The flag makes
  // close() drop these fields again.
  if (fields().empty()) {
    // No persistent fields: one field per result column, as long as it is open.
    for (size_t i = 0; i < result->columns.size(); ++i) {
      const access::TableColumn& column = table.columns[result->columns[i]];
      Field& field = addField(result->names[i], result->names[i], column.kind, column.size);
      result->bound.emplace_back(&field, i);
    }
    result->defaultFields = true;
  } else {
    // Persistent fields are matched by result name (an AS alias, not the table column's name), and
    // accepts() decides whether their kinds fit. Each pair records a result column index, not a
    // table column index.
    NameIndex names;
    names.assign(result->names.size(),
                 [&](size_t i) -> std::string_view { return result->names[i]; });
    bindPersistentFields(
        names, [&](size_t i) { return table.columns[result->columns[i]].kind; }, accepts,
        [&](Field& field, size_t column) { result->bound.emplace_back(&field, column); });
  }

  result_ = std::move(result);
  position_ = 0;
  // With no rows, eof() is true at once and loadCurrent() sets every bound field to NULL.
  eof_ = result_->rows.empty();
  loadCurrent();
}

void AccessDataSet::close() {
  // This must run before the reset, because the flag lives in result_. Persistent fields survive
  // and are set to NULL by the loop below.
  if (result_ && result_->defaultFields) dropFields();
  result_.reset();
  position_ = 0;
  eof_ = true;
  for (const auto& field : fields()) field->loadValue(std::nullopt);
}

bool AccessDataSet::active() const { return result_ != nullptr; }

void AccessDataSet::first() {
  requireActive();
  position_ = 0;
  eof_ = result_->rows.empty();
  loadCurrent();
}

void AccessDataSet::next() {
  requireActive();
  // Past the last row the cursor stays on it and only the end flag is set.
  if (position_ + 1 < result_->rows.size()) {
    ++position_;
    loadCurrent();
  } else {
    eof_ = true;
  }
}

// A closed dataset always reads as at its end.
bool AccessDataSet::eof() const { return !active() || eof_; }

int AccessDataSet::recordCount() const {
  requireActive();
  return static_cast<int>(result_->rows.size());
}

int AccessDataSet::recNo() const {
  if (!active() || result_->rows.empty()) return 0;
  return static_cast<int>(position_) + 1;
}

// hasRow is false only for an empty result, where position_ stays 0.
void AccessDataSet::loadCurrent() {
  const bool hasRow = position_ < result_->rows.size();
  for (const auto& [field, column] : result_->bound) {
    if (!hasRow) {
      field->loadValue(std::nullopt);
      continue;
    }
    // Two mappings apply: the bound result column goes through columns to a table column, and the
    // position goes through rows to a table row. For example, position 2 reads table row rows[2].
    field->loadValue(result_->table.value(result_->columns[column], result_->rows[position_]));
  }
}

}  // namespace korvel
