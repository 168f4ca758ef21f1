/*
 * Gives each MySQL test a DATA connection to that test's database and records every statement DATA
 * sends through a hook. It also builds live queries that the fixture owns until tear-down. Queries
 * come from hand-given SQL lines or from the form definition's dataset of a given name, and
 * createTableFor builds a table from that same definition.
 */
#include "tests/mysql/mysqlfixture.h"

#include <stdexcept>

namespace korvel::test {

// Only DataError is caught, so any other exception passes on to the test, and a normal return
// gives "(no error)".
std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const DataError& e) {
    return e.what();
  }
  return "(no error)";
}

void MySqlFixture::SetUp() {
  TestDatabase::SetUp();
  // When the base set-up skipped the test or failed, DATA is not made.
  if (IsSkipped() || HasFatalFailure()) return;
  data_ = std::make_unique<MySqlDatabase>("DATA");
  data_->setHost(server().host);
  data_->setPort(server().port);
  data_->setUserName(server().user);
  data_->setUserPassword(server().password);
  data_->setDatabaseName(databaseName());
  // Each statement DATA sends is appended to sent_, which takeSent drains.
  data_->setStatementHook([this](const std::string& s) { sent_.push_back(s); });
}

void MySqlFixture::TearDown() {
  // The queries go first because each was built on *data_.
  queries_.clear();
  data_.reset();
  TestDatabase::TearDown();
}

std::vector<std::string> MySqlFixture::takeSent() {
  std::vector<std::string> out;
  // The swap leaves sent_ empty, so each call returns only what was sent since the previous call.
  out.swap(sent_);
  return out;
}

std::vector<std::string> MySqlFixture::takeWrites() {
  std::vector<std::string> out;
  for (auto& s : takeSent())
    if (s.rfind("INSERT", 0) == 0 || s.rfind("UPDATE", 0) == 0) out.push_back(s);
  return out;
}

MySqlQuery& MySqlFixture::query(const std::string& name, std::vector<std::string> lines,
                                std::vector<std::string> params) {
  auto q = std::make_unique<MySqlQuery>(name, *data_);
  q->setSql(std::move(lines));
  for (const auto& p : params) q->addParam(p);
  // Hand-made queries are live, and formQuery then sets the definition's own flag in place of this
  // one.
  q->setRequestLive(true);
  queries_.push_back(std::move(q));
  return *queries_.back();
}

const DataSetDef& MySqlFixture::def(const std::string& name) {
  for (const auto& d : mySqlDataSetDefs())
    if (d.name == name) return d;
  throw std::logic_error("no dataset " + name);
}

MySqlQuery& MySqlFixture::formQuery(const std::string& name) {
  const DataSetDef& d = def(name);
  MySqlQuery& q = query(d.name, d.sql, d.params);
  q.setRequestLive(d.requestLive);
  for (const auto& f : d.fields) q.addField(f.component, f.column, f.kind, f.size, f.required);
  return q;
}

std::string MySqlFixture::columnTypeFor(const FieldDef& f) {
  switch (f.kind) {
    case FieldKind::String:
      return "VARCHAR(" + std::to_string(f.size) + ")";
    case FieldKind::Float:
      return "DOUBLE";
    case FieldKind::Integer:
      return "INT";
    case FieldKind::Date:
      return "DATE";
    case FieldKind::Time:
      return "TIME";
    case FieldKind::Memo:
      return "TEXT";
    case FieldKind::Blob:
      return "BLOB";
    // Kinds not listed here have no column type, so createTableFor fails for them unless `types`
    // gives one.
    default:
      throw std::logic_error("no column type for " + f.column);
  }
}

void MySqlFixture::createTableFor(const std::string& dataSet,
                                  const std::map<std::string, std::string>& types,
                                  const std::string& extra) {
  const DataSetDef& d = def(dataSet);
  std::string text = "CREATE TABLE `" + d.table + "` (";
  bool firstColumn = true;
  for (const auto& f : d.fields) {
    const auto given = types.find(f.column);
    const std::string type = given == types.end() ? columnTypeFor(f) : given->second;
    // firstColumn only clears on a column that is added, so a skipped first column leaves no
    // leading comma.
    if (type.empty()) continue;
    if (!firstColumn) text += ", ";
    firstColumn = false;
    text += "`" + f.column + "` " + type;
  }
  if (!extra.empty()) text += ", " + extra;
  sql().exec(text + ")");
}

}  // namespace korvel::test
