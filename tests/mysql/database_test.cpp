// DATA: settings, connecting, refusals and the write-while-connected error.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>

#include "tests/mysql/mysqlfixture.h"

namespace korvel::test {
namespace {

using Clock = std::chrono::steady_clock;

// A TCP port on 127.0.0.1 on which nothing listens.
int closedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

using DatabaseTest = MySqlFixture;

// The DataError that the action raises; nullopt when none.
std::optional<DataError> errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const DataError& e) {
    return e;
  }
  return std::nullopt;
}

TEST(DatabaseSettings, StoredDefaultsAndPortLine) {
  MySqlDatabase data("DATA");
  EXPECT_EQ(data.port(), 3306);
  EXPECT_EQ(data.connectionTimeout(), 30);
  EXPECT_EQ(data.params(), (std::vector<std::string>{"Port=3306", "TIMEOUT=30"}));
  EXPECT_EQ(data.host(), "");
  EXPECT_FALSE(data.connected());
  data.setPort(3307);
  EXPECT_EQ(data.params(), (std::vector<std::string>{"Port=3307", "TIMEOUT=30"}));
  data.close();  // nothing when closed
}

TEST_F(DatabaseTest, ConnectsOverTcpWithItsDatabaseAndCharacterSet) {
  data().open();
  ASSERT_TRUE(data().connected());
  const auto rows = data().query(
      "SELECT DATABASE(), @@character_set_client, @@character_set_results, HOST "
      "FROM information_schema.PROCESSLIST WHERE ID=CONNECTION_ID()");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], databaseName());
  EXPECT_EQ(rows[0][1], "utf8mb4");
  EXPECT_EQ(rows[0][2], "utf8mb4");
  // A TCP client shows as address:port, a socket client as "localhost".
  EXPECT_EQ(rows[0][3]->rfind("127.0.0.1:", 0), 0u) << *rows[0][3];
  data().open();  // nothing when connected
  EXPECT_TRUE(data().connected());
}

TEST_F(DatabaseTest, EmptyHostConnectsToLocalhostOverTcp) {
  data().setHost("");
  data().open();
  const auto host = data().query(
      "SELECT HOST FROM information_schema.PROCESSLIST WHERE ID=CONNECTION_ID()")[0][0];
  ASSERT_TRUE(host.has_value());
  EXPECT_NE(*host, "localhost");  // no Unix socket
  EXPECT_NE(host->find(':'), std::string::npos) << *host;
}

TEST_F(DatabaseTest, InteractiveClientFlagReachesTheServer) {
  // An interactive client gets interactive_timeout as its wait_timeout.
  sql().exec("SET GLOBAL interactive_timeout=12345");
  data().open();
  const auto wait = data().query("SELECT @@session.wait_timeout")[0][0];
  sql().exec("SET GLOBAL interactive_timeout=28800");
  EXPECT_EQ(wait, "12345");
}

TEST_F(DatabaseTest, EmptyDatabaseNameConnectsWithoutDefaultDatabase) {
  data().setDatabaseName("");
  data().open();
  EXPECT_EQ(data().query("SELECT DATABASE()")[0][0], std::nullopt);
  sql().exec("CREATE TABLE firma (SIRKOD VARCHAR(3))");
  MySqlQuery& q = query("MYCARI", {"select * from  firma"});
  EXPECT_EQ(messageOf([&] { q.open(); }), "mySQL Error Code: (1046)\r\nNo database selected");
  EXPECT_FALSE(q.active());
}

TEST_F(DatabaseTest, RefusedLoginNamesNoPassword) {
  const std::string wrong = "Wrong-Secret-4711";
  data().setUserPassword(wrong);
  const std::string message = messageOf([&] { data().open(); });
  EXPECT_EQ(message.rfind(
                "mySQL Error Code: (1045)\r\nAccess denied for user '" + server().user + "'@", 0),
            0u)
      << message;
  EXPECT_EQ(message.find(wrong), std::string::npos);
  EXPECT_FALSE(data().connected());
}

TEST_F(DatabaseTest, UnknownDatabaseIsRefused) {
  data().setDatabaseName("no_such_database_here");
  EXPECT_EQ(messageOf([&] { data().open(); }),
            "mySQL Error Code: (1049)\r\nUnknown database 'no_such_database_here'");
  EXPECT_FALSE(data().connected());
}

TEST_F(DatabaseTest, UnreachablePortFailsFast) {
  data().setPort(closedPort());
  const auto start = Clock::now();
  const std::string message = messageOf([&] { data().open(); });
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(message.rfind("mySQL Error Code: (2002)\r\nCan't connect to server on '127.0.0.1'", 0),
            0u)
      << message;
  EXPECT_FALSE(data().connected());
}

TEST_F(DatabaseTest, WritingAnotherSettingWhileConnectedFails) {
  const std::string refused = "DATA: Cannot perform this operation on an open database";
  data().open();
  const std::vector<std::pair<std::string, std::function<void()>>> writes = {
      {"database", [&] { data().setDatabaseName("other"); }},
      {"user", [&] { data().setUserName("other"); }},
      {"password", [&] { data().setUserPassword("other"); }},
      {"host", [&] { data().setHost("localhost"); }},
      {"port", [&] { data().setPort(server().port + 1); }},
  };
  for (const auto& [what, write] : writes) EXPECT_EQ(messageOf(write), refused) << what;
  // The same values again are no change.
  EXPECT_NO_THROW(data().setDatabaseName(databaseName()));
  EXPECT_NO_THROW(data().setUserName(server().user));
  EXPECT_NO_THROW(data().setUserPassword(server().password));
  EXPECT_NO_THROW(data().setHost(server().host));
  EXPECT_NO_THROW(data().setPort(server().port));
  EXPECT_TRUE(data().connected());
  data().close();
  for (const auto& [what, write] : writes) EXPECT_NO_THROW(write()) << what;
}

TEST_F(DatabaseTest, QueryOpenConnectsAndCloseClosesQueries) {
  sql().exec("CREATE TABLE firma (SIRKOD VARCHAR(3))");
  MySqlQuery& q = query("MYCARI", {"select * from  firma"});
  ASSERT_FALSE(data().connected());
  q.open();
  EXPECT_TRUE(data().connected());
  q.append();
  q.fieldByName("SIRKOD").setText("1");
  data().close();
  EXPECT_FALSE(q.active());
  EXPECT_EQ(sql().scalar("SELECT COUNT(*) FROM firma"), "0");
}

TEST_F(DatabaseTest, QueryOpenEndsWithTheConnectError) {
  data().setUserPassword("another-wrong-password");
  MySqlQuery& q = query("MYCARI", {"select * from  firma"});
  const std::string message = messageOf([&] { q.open(); });
  EXPECT_EQ(message.rfind("mySQL Error Code: (1045)\r\n", 0), 0u) << message;
  EXPECT_EQ(message.find("another-wrong-password"), std::string::npos);
  EXPECT_FALSE(q.active());
  EXPECT_FALSE(data().connected());
  // Settled settings: the next open connects.
  data().setUserPassword(server().password);
  sql().exec("CREATE TABLE firma (SIRKOD VARCHAR(3))");
  q.open();
  EXPECT_TRUE(q.active());
}

TEST_F(DatabaseTest, ServerErrorOfAStatement) {
  data().open();
  EXPECT_EQ(
      messageOf([&] { data().execute("SELECT * FROM missing_table"); }),
      "mySQL Error Code: (1146)\r\nTable '" + databaseName() + ".missing_table' doesn't exist");
}

// Each error carries the number its message shows: the server's for a
// refusal, the client library's for a failed connect, none for this program's
// own; only a dropped or lost connection counts as lost.
TEST_F(DatabaseTest, ErrorsCarryTheirNumber) {
  sql().exec("CREATE TABLE firma (SIRKOD VARCHAR(3))");
  MySqlQuery& q = query("MYCARI", {"select * from missing_table"});
  const struct {
    const char* what;
    std::function<void()> action;
    unsigned number;
  } cases[] = {
      {"statement", [&] { data().execute("SELECT * FROM missing_table"); }, 1146},
      {"query", [&] { data().query("SELECT nothing FROM firma"); }, 1054},
      {"open of a dataset", [&] { q.open(); }, 1146},
      {"setting while connected", [&] { data().setUserName("other"); }, 0},
      {"login",
       [&] {
         data().close();
         data().setUserPassword("Wrong-Secret-4711");
         data().open();
       },
       1045},
      {"connect",
       [&] {
         data().setPort(closedPort());
         data().open();
       },
       2002},
  };
  for (const auto& c : cases) {
    const std::optional<DataError> error = errorOf(c.action);
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->serverErrorNumber(), c.number) << c.what;
    const std::string shown = "mySQL Error Code: (" + std::to_string(c.number) + ")\r\n";
    EXPECT_EQ(std::string(error->what()).starts_with(shown), c.number != 0)
        << c.what << ": " << error->what();
    EXPECT_FALSE(lostConnection(*error)) << c.what;
  }
}

TEST_F(DatabaseTest, LostConnectionIsLetGoAndTheNextStatementConnectsAgain) {
  sql().exec("CREATE TABLE firma (SIRKOD VARCHAR(3))");
  MySqlQuery& q = query("MYCARI", {"select * from firma"});
  q.open();
  killOtherConnections();
  const std::optional<DataError> error =
      errorOf([&] { data().execute("INSERT INTO firma VALUES ('1')"); });
  ASSERT_TRUE(error);
  EXPECT_TRUE(lostConnection(*error)) << error->what();
  EXPECT_THAT(error->serverErrorNumber(), ::testing::AnyOf(2006u, 2013u));
  EXPECT_EQ(std::string(error->what())
                .rfind("mySQL Error Code: (" + std::to_string(error->serverErrorNumber()) + ")", 0),
            0u);
  EXPECT_FALSE(data().connected());
  EXPECT_TRUE(q.active());  // the dataset keeps its rows and state
  data().execute("INSERT INTO firma VALUES ('2')");
  EXPECT_TRUE(data().connected());
  EXPECT_EQ(sql().scalar("SELECT GROUP_CONCAT(SIRKOD) FROM firma"), "2");
}

// The errors that say the connection is gone, from the client library and from
// the server, and some that leave the connection usable.
TEST(LostConnection, NumbersThatMeanTheConnectionIsGone) {
  const struct {
    unsigned number;
    bool lost;
  } cases[] = {
      {2006, true},   // server has gone away
      {2013, true},   // lost during a query
      {2055, true},   // lost, with the system's error
      {1927, true},   // connection was killed
      {1053, true},   // server shutdown in progress
      {0, false},     // not a server error
      {1045, false},  // access denied
      {1146, false},  // no such table
      {1317, false},  // query interrupted (KILL QUERY): the connection stays
      {1969, false},  // statement time-out: the connection stays
      {2002, false},  // cannot connect: there is no connection to let go
      {2014, false},  // commands out of sync
      {4031, false},  // a server error of its own here, not a time-out
  };
  for (const auto& c : cases)
    EXPECT_EQ(lostConnection(DataError("x", c.number)), c.lost) << c.number;
}

// A result that fails part-way through its rows leaves the dataset closed and
// the connection ready for its next statement.
TEST_F(DatabaseTest, FailureWhileReadingRowsLeavesTheConnectionReady) {
  sql().exec("CREATE TABLE firma (id INT PRIMARY KEY)");
  sql().exec("CREATE TABLE alias (k INT, v INT, KEY (k))");
  sql().exec("INSERT INTO firma SELECT seq FROM seq_1_to_2000");
  sql().exec("INSERT INTO alias SELECT seq, seq FROM seq_1_to_2000");
  sql().exec("INSERT INTO alias VALUES (1999, 0)");
  MySqlQuery& q = query(
      "MYCARI", {"select id, (select v from alias where alias.k = firma.id) AS v from firma"});
  EXPECT_EQ(messageOf([&] { q.open(); }),
            "mySQL Error Code: (1242)\r\nSubquery returns more than 1 row");
  EXPECT_FALSE(q.active());
  EXPECT_TRUE(q.fields().empty());
  EXPECT_TRUE(data().connected());
  EXPECT_EQ(data().query("SELECT COUNT(*) FROM firma"),
            (std::vector<std::vector<std::optional<std::string>>>{{"2000"}}));
  sql().exec("DELETE FROM alias WHERE v = 0");
  q.open();
  EXPECT_EQ(q.recordCount(), 2000);
}

}  // namespace
}  // namespace korvel::test
