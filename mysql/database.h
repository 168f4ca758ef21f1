// The MySQL connection DATA over MariaDB Connector/C: its settings, connecting
// and the statements sent on it; and which errors say that the connection is
// gone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dataset/dataset.h"
#include "mysql/handles.h"

namespace korvel {

class MySqlQuery;

// Whether the error says that the connection is gone: the server went away
// or the link was lost (during a query, or with the system's error given),
// the connection was killed, or the server is shutting down. An error of the
// statement itself (a refusal, a failed query) leaves the connection usable.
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

}  // namespace korvel
