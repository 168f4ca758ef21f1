// The MySQL side: one connection (DATA) over MariaDB Connector/C and live
// queries on it, whose Post after Append inserts a row and whose Post after
// Edit updates it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "mysql/handles.h"

namespace korvel {

class MySqlQuery;

// Whether the error says that the server dropped or lost the connection
// (gone away, lost during a query).
bool lostConnection(const DataError& error);

class MySqlDatabase {
 public:
  explicit MySqlDatabase(std::string name);  // "DATA"
  ~MySqlDatabase();
  MySqlDatabase(const MySqlDatabase&) = delete;
  MySqlDatabase& operator=(const MySqlDatabase&) = delete;

  const std::string& name() const { return name_; }

  // Settings. Writing a value other than the present one while connected
  // raises "DATA: Cannot perform this operation on an open database".
  void setDatabaseName(const std::string& value);
  void setUserName(const std::string& value);
  void setUserPassword(const std::string& value);
  void setHost(const std::string& value);
  void setPort(int port);  // also replaces the "Port=" line of params()
  const std::string& databaseName() const { return databaseName_; }
  const std::string& userName() const { return userName_; }
  const std::string& host() const { return host_; }
  int port() const { return port_; }
  bool hasPassword() const { return !userPassword_.empty(); }
  // The stored params lines ("Port=3306", "TIMEOUT=30").
  const std::vector<std::string>& params() const { return params_; }
  int connectionTimeout() const { return connectionTimeout_; }

  // Connects over TCP (an empty host means "localhost") with a 30 s connect
  // time-out, the flags CLIENT_INTERACTIVE and CLIENT_ODBC and utf8mb4.
  // Errors: "mySQL Error Code: (<number>)\r\n<message>", the number also as
  // the error's serverErrorNumber(); DATA stays closed.
  // Nothing happens when already connected.
  void open();
  // Closes every query of this connection first (dropping unposted rows),
  // then disconnects; nothing when closed.
  void close();
  bool connected() const { return handle_ != nullptr; }

  // Run one statement (sent with its length), raising the server's error as
  // above; both connect first when closed. query() also returns the rows of
  // its result as texts, NULL as nullopt. An error that says the connection
  // was dropped or lost lets the connection go (connected() is false), so that
  // the next open or post connects again with the same settings; the datasets
  // keep their rows and states.
  void execute(const std::string& statement);
  std::vector<std::vector<std::optional<std::string>>> query(const std::string& statement);
  // Escape a text for a quoted SQL literal, as the connection needs it (quotes
  // doubled under NO_BACKSLASH_ESCAPES). Connects first when closed.
  std::string escape(const std::string& text);
  // The same, written at the end of out.
  void escapeInto(std::string& out, const std::string& text);

  // Called with the text of every statement before it is sent (tests, tracing).
  void setStatementHook(std::function<void(const std::string&)> hook) { hook_ = std::move(hook); }

 private:
  friend class MySqlQuery;
  void checkClosedFor(const std::string& current, const std::string& value) const;
  void attach(MySqlQuery* query);
  void detach(MySqlQuery* query);

  // Sends one statement (connecting first when closed), raising its error.
  void send(const std::string& statement);
  // The result of the statement just sent, stored whole or read row by row
  // (when the connection carries nothing else until it is freed). An empty
  // handle when the statement returns no rows; the server's error when it
  // should have.
  enum class Reading { Whole, RowByRow };
  ResultHandle takeResult(Reading reading);
  // The error of the last failed call on the connection, in the form above.
  DataError serverError() const;
  // The error that ended the reading of a result row by row; nullopt when
  // every row was read.
  std::optional<DataError> readError() const;
  // The error of the last failed call, after which a connection that the
  // server dropped or lost is let go.
  DataError failure();
  void dropIfLost(const DataError& error);

  std::string name_;
  std::string databaseName_, userName_, userPassword_, host_;
  int port_ = 3306;
  int connectionTimeout_ = 30;
  std::vector<std::string> params_{"Port=3306", "TIMEOUT=30"};
  ConnectionHandle handle_;
  std::vector<MySqlQuery*> queries_;
  std::function<void(const std::string&)> hook_;
};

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
