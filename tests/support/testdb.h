// A database of its own on the test server for each test: created empty in
// set-up, dropped in tear-down. The server comes from tools/test through
// KORVEL_MYSQL_HOST, KORVEL_MYSQL_PORT, KORVEL_MYSQL_USER, KORVEL_MYSQL_PASSWORD.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mysql/handles.h"

namespace korvel::test {

struct ServerAddress {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  static std::optional<ServerAddress> fromEnvironment();
};

// A plain Connector/C connection for setting up and checking tables.
class SqlClient {
 public:
  explicit SqlClient(const ServerAddress& address, const std::string& database = "");
  ~SqlClient();
  SqlClient(const SqlClient&) = delete;
  SqlClient& operator=(const SqlClient&) = delete;
  void exec(const std::string& sql);  // throws std::runtime_error with the server's message
  // Rows of a query, NULL as nullopt.
  std::vector<std::vector<std::optional<std::string>>> query(const std::string& sql);
  // The one value of a query (first column of the first row).
  std::optional<std::string> scalar(const std::string& sql);
  MYSQL* handle() const { return mysql_.get(); }

 private:
  ConnectionHandle mysql_;
};

// Fixture: a fresh database named korvel_t_<random> on the test server.
class TestDatabase : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const ServerAddress& server() const { return address_; }
  const std::string& databaseName() const { return name_; }
  SqlClient& sql() { return *client_; }
  // Ends every other connection to this test's database, as a server that
  // drops them would.
  void killOtherConnections();

 private:
  ServerAddress address_;
  std::string name_;
  std::unique_ptr<SqlClient> client_;
};

}  // namespace korvel::test
