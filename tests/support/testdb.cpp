/*
 * Gives each test a database of its own on the test server, and a plain connector connection to
 * fill and check it. SetUp reads the server from the environment and skips when none is given.
 * Otherwise it creates a randomly named database through a separate connection with no default
 * database, then keeps a client connected to that database. TearDown closes the client before
 * dropping the database in the same way. A statement the server refuses throws std::runtime_error
 * with the server's message and the statement.
 */
#include "tests/support/testdb.h"

#include <mysql.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

#include "tests/support/skip.h"

namespace korvel::test {

// Host and port must both be set, or there is no server. The user falls back to root and the
// password to empty. A port that is not a number reads as 0.
std::optional<ServerAddress> ServerAddress::fromEnvironment() {
  const char* host = std::getenv("KORVEL_MYSQL_HOST");
  const char* port = std::getenv("KORVEL_MYSQL_PORT");
  if (!host || !port) return std::nullopt;
  ServerAddress a;
  a.host = host;
  a.port = std::atoi(port);
  const char* user = std::getenv("KORVEL_MYSQL_USER");
  const char* password = std::getenv("KORVEL_MYSQL_PASSWORD");
  a.user = user ? user : "root";
  a.password = password ? password : "";
  return a;
}

SqlClient::SqlClient(const ServerAddress& address, const std::string& database)
    : mysql_(mysql_init(nullptr)) {
  // TCP is forced so that a host of localhost still goes to the given port, not to a local socket.
  unsigned int protocol = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(mysql_.get(), MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(mysql_.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (!mysql_real_connect(mysql_.get(), address.host.c_str(), address.user.c_str(),
                          address.password.c_str(), database.empty() ? nullptr : database.c_str(),
                          address.port, nullptr, 0))
    throw std::runtime_error("test server: " + std::string(mysql_error(mysql_.get())));
}

SqlClient::~SqlClient() = default;

void SqlClient::exec(const std::string& sql) {
  if (mysql_real_query(mysql_.get(), sql.data(), sql.size()) != 0)
    throw std::runtime_error(std::string(mysql_error(mysql_.get())) + " in: " + sql);
  // Drain any result so that the connection is ready for the next statement.
  do {
    // Each pending result is stored and let go in turn. mysql_next_result returns 0 only while
    // another result follows.
    ResultHandle dropped(mysql_store_result(mysql_.get()));
  } while (mysql_next_result(mysql_.get()) == 0);
}

std::vector<std::vector<std::optional<std::string>>> SqlClient::query(const std::string& sql) {
  if (mysql_real_query(mysql_.get(), sql.data(), sql.size()) != 0)
    throw std::runtime_error(std::string(mysql_error(mysql_.get())) + " in: " + sql);
  const ResultHandle result(mysql_store_result(mysql_.get()));
  // A statement without a result set gives an empty row list.
  if (!result) return {};
  return rowTexts(result.get());
}

std::optional<std::string> SqlClient::scalar(const std::string& sql) {
  auto rows = query(sql);
  // No rows, no columns and a NULL first cell all give nullopt, so callers cannot tell them apart.
  if (rows.empty() || rows[0].empty()) return std::nullopt;
  return rows[0][0];
}

void TestDatabase::SetUp() {
  auto address = ServerAddress::fromEnvironment();
  if (!address) KORVEL_SKIP("no test server: run the tests through tools/test");
  address_ = *address;
  std::random_device rd;
  // Dropping first clears any leftover database that happens to carry the same name.
  name_ = "korvel_t_" + std::to_string(rd()) + std::to_string(rd() % 100000);
  SqlClient admin(address_);
  admin.exec("DROP DATABASE IF EXISTS `" + name_ + "`");
  admin.exec("CREATE DATABASE `" + name_ + "` CHARACTER SET utf8mb4");
  client_ = std::make_unique<SqlClient>(address_, name_);
}

void TestDatabase::killOtherConnections() {
  for (const auto& row : sql().query("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" +
                                     name_ + "' AND ID <> CONNECTION_ID()"))
    sql().exec("KILL CONNECTION " + row[0].value_or("0"));
}

void TestDatabase::TearDown() {
  client_.reset();
  // A SetUp that skipped leaves the name empty, so there is no database to drop.
  if (name_.empty()) return;
  SqlClient admin(address_);
  admin.exec("DROP DATABASE IF EXISTS `" + name_ + "`");
}

}  // namespace korvel::test
