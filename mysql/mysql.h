// The MySQL side: one connection (DATA) over MariaDB Connector/C and live
// queries on it, whose Post after Append inserts a row and whose Post after
// Edit updates it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataset/dataset.h"

typedef struct st_mysql MYSQL;

namespace korvel {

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
  // Errors: "mySQL Error Code: (<number>)\r\n<message>"; DATA stays closed.
  void open();
  void close();
  bool connected() const { return handle_ != nullptr; }

  // For the live queries: run one statement (sent with its length), raising
  // the server's error as above.
  void execute(const std::string& statement);
  MYSQL* handle() const { return handle_; }
  // Escape a text for a quoted SQL literal, as the connection needs it.
  std::string escape(const std::string& text) const;

 private:
  std::string name_;
  std::string databaseName_, userName_, userPassword_, host_;
  int port_ = 3306;
  int connectionTimeout_ = 30;
  std::vector<std::string> params_{"Port=3306", "TIMEOUT=30"};
  MYSQL* handle_ = nullptr;
};

// A live query over one table of DATA.
class MySqlQuery : public DataSet {
 public:
  MySqlQuery(std::string name, MySqlDatabase& database);
  ~MySqlQuery() override;

  // The stored lines of the SQL text and its parameters.
  void setSql(std::vector<std::string> lines);
  const std::vector<std::string>& sql() const { return sql_; }
  void addParam(const std::string& name);
  // The parameter of that name (case-insensitive); its text goes into the
  // query at the next Open. "<name>: Parameter '<p>' not found".
  void setParamText(const std::string& param, const std::string& text);
  void setRequestLive(bool live) { requestLive_ = live; }

  void open() override;
  void close() override;
  bool active() const override;
  void first() override;
  void next() override;
  bool eof() const override;
  int recordCount() const override;
  int recNo() const override;

  void append();
  void edit();
  void post();
  enum class State { Inactive, Browse, Insert, Edit };
  State state() const { return state_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  MySqlDatabase& database_;
  std::vector<std::string> sql_;
  std::vector<std::pair<std::string, std::optional<std::string>>> params_;
  bool requestLive_ = false;
  State state_ = State::Inactive;
};

}  // namespace korvel
