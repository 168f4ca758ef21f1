// A live query on DATA, whose Post after Append inserts a row and whose Post
// after Edit updates it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dataset/dataset.h"
#include "mysql/database.h"
#include "mysql/handles.h"

namespace korvel {

// A live query over one table of DATA.
//
// Open runs the query once, reads its whole result and binds the fields:
// persistent fields by column name, or, for a dataset without persistent
// fields, fields made from the columns (dropped again on Close). Of each row
// only the columns that the fields show and that an update's condition may
// name are held, compactly (beyond a few megabytes in a temporary file); a row
// becomes values when it is current. Rows posted by Append are not held: the
// walk goes over the rows fetched at open.
class MySqlQuery : public DataSet {
 public:
  MySqlQuery(std::string name, MySqlDatabase& database);
  ~MySqlQuery() override;

  MySqlDatabase& database() const { return database_; }

  // The stored lines of the SQL text and its parameters.
  void setSql(std::vector<std::string> lines);
  const std::vector<std::string>& sql() const { return sql_; }
  void addParam(const std::string& name);
  // The parameter of that name (case-insensitive); its text goes into the
  // query at the next Open. "<name>: Parameter '<p>' not found".
  void setParamText(const std::string& param, const std::string& text);
  std::optional<std::string> paramText(const std::string& param) const;
  void setRequestLive(bool live) { requestLive_ = live; }
  bool requestLive() const { return requestLive_; }

  void open() override;  // nothing when already open
  void close() override;
  bool active() const override;
  void first() override;
  void next() override;
  bool eof() const override;
  int recordCount() const override;
  int recNo() const override;

  // Append: a new row, every column NULL; a row not yet posted is dropped
  // first. Edit: the current row (Append on an empty result); nothing while
  // inserting or editing. First and Next also drop a row not yet posted.
  void append();
  void edit();
  // Insert or update as the state says; then browsing, the row still current.
  // A failure leaves the row unposted, still inserting or editing.
  void post();
  // Drops a row not yet posted; the fields show the current row again.
  void cancel();
  enum class State { Inactive, Browse, Insert, Edit };
  State state() const { return state_; }

  // The text that the last Open sent.
  const std::string& queryText() const;

 private:
  friend class MySqlDatabase;
  struct Impl;
  void requireLive() const;
  // A fresh, empty result: no text, columns or rows.
  void resetResult();
  // The steps of open.
  ResultHandle run();
  void describeColumns(MYSQL_RES* result);
  void keepColumns();
  void fetchRows(ResultHandle result);
  void typeColumns();
  void bindFields();
  void loadCurrentRow();
  void postInsert();
  void postUpdate();
  void loadTableInfo();

  std::unique_ptr<Impl> impl_;
  MySqlDatabase& database_;
  bool databaseAlive_ = true;
  std::vector<std::string> sql_;
  std::vector<std::pair<std::string, std::optional<std::string>>> params_;
  bool requestLive_ = false;
  State state_ = State::Inactive;
};

}  // namespace korvel
