// The MySQL connection DATA.
#include "mysql/database.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>

#include "mysql/query.h"

namespace korvel {

namespace {

std::string errorText(unsigned int number, const std::string& message) {
  // The number goes in parentheses and the message follows after a CR LF.
  return "mySQL Error Code: (" + std::to_string(number) + ")\r\n" + message;
}

// Takes every appearance of the password out of a client message; a short
// password is left alone, as it would only match by chance.
std::string withoutPassword(std::string message, const std::string& password) {
  if (password.size() < 4) return message;
  // Each search starts again from the beginning, so every appearance is replaced, overlapping ones
  // included.
  for (size_t at; (at = message.find(password)) != std::string::npos;)
    message.replace(at, password.size(), "****");
  return message;
}

}  // namespace

bool lostConnection(const DataError& error) {
  // Decided only by the error's server number; an error whose number is none of these is not a
  // lost connection.
  switch (error.serverErrorNumber()) {
    case CR_SERVER_GONE_ERROR:     // gone away before the statement
    case CR_SERVER_LOST:           // lost during the statement
    case CR_SERVER_LOST_EXTENDED:  // lost, with the system's error
    case ER_CONNECTION_KILLED:     // KILL CONNECTION, or the server's own kill
    case ER_SERVER_SHUTDOWN:       // the server is stopping and closes every link
      return true;
    default:
      return false;
  }
}

MySqlDatabase::MySqlDatabase(std::string name) : name_(std::move(name)) {}

MySqlDatabase::~MySqlDatabase() {
  // Only marks each attached query that its database is gone; the queries are not closed here.
  for (MySqlQuery* q : queries_) q->databaseAlive_ = false;
}

void MySqlDatabase::checkClosedFor(const std::string& current, const std::string& value) const {
  // Raises only when connected and the value differs, so writing the present value again is
  // allowed while open.
  if (connected() && current != value)
    throw DataError(name_ + ": Cannot perform this operation on an open database");
}

void MySqlDatabase::setDatabaseName(const std::string& value) {
  checkClosedFor(databaseName_, value);
  databaseName_ = value;
}

void MySqlDatabase::setUserName(const std::string& value) {
  checkClosedFor(userName_, value);
  userName_ = value;
}

void MySqlDatabase::setUserPassword(const std::string& value) {
  checkClosedFor(userPassword_, value);
  userPassword_ = value;
}

void MySqlDatabase::setHost(const std::string& value) {
  checkClosedFor(host_, value);
  host_ = value;
}

void MySqlDatabase::setPort(int port) {
  // The port is compared as text; the first params line beginning with "Port=" is replaced, or a
  // new one appended when none exists.
  checkClosedFor(std::to_string(port_), std::to_string(port));
  port_ = port;
  const std::string line = "Port=" + std::to_string(port);
  auto it = std::find_if(params_.begin(), params_.end(),
                         [](const std::string& p) { return p.rfind("Port=", 0) == 0; });
  if (it != params_.end())
    *it = line;
  else
    params_.push_back(line);
}

void MySqlDatabase::open() {
  if (handle_) return;
  // The new handle goes into handle_ only after a successful connect, so a failure leaves
  // connected() false.
  ConnectionHandle m(mysql_init(nullptr));
  if (!m)
    throw DataError(errorText(CR_OUT_OF_MEMORY, "MySQL client: out of memory"), CR_OUT_OF_MEMORY);
  const unsigned int protocol = MYSQL_PROTOCOL_TCP;
  // The connect time-out comes from connectionTimeout_, 30 unless changed.
  const unsigned int timeout = static_cast<unsigned int>(connectionTimeout_);
  mysql_optionsv(m.get(), MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(m.get(), MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_optionsv(m.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  const std::string host = host_.empty() ? "localhost" : host_;
  if (!mysql_real_connect(m.get(), host.c_str(), userName_.c_str(), userPassword_.c_str(),
                          databaseName_.empty() ? nullptr : databaseName_.c_str(),
                          static_cast<unsigned int>(port_), nullptr,
                          CLIENT_INTERACTIVE | CLIENT_ODBC)) {
    const unsigned int number = mysql_errno(m.get());
    // The message is stripped of the password before it is put into the error.
    throw DataError(errorText(number, withoutPassword(mysql_error(m.get()), userPassword_)),
                    number);
  }
  handle_ = std::move(m);
}

void MySqlDatabase::close() {
  if (!handle_) return;
  // Iterates over a copy of queries_, so that the list may change while its queries close. Queries
  // close before the handle is reset, so they still have a live connection.
  for (MySqlQuery* q : std::vector<MySqlQuery*>(queries_)) q->close();
  handle_.reset();
}

DataError MySqlDatabase::serverError() const {
  if (!handle_)
    return DataError(errorText(CR_CONNECTION_ERROR, "Not connected"), CR_CONNECTION_ERROR);
  const unsigned int number = mysql_errno(handle_.get());
  return DataError(errorText(number, mysql_error(handle_.get())), number);
}

std::optional<DataError> MySqlDatabase::readError() const {
  // nullopt only while connected with no error number; a dropped connection also counts as an
  // error.
  if (handle_ && mysql_errno(handle_.get()) == 0) return std::nullopt;
  return serverError();
}

DataError MySqlDatabase::failure() {
  // The error is read before dropIfLost resets the handle it comes from.
  DataError error = serverError();
  dropIfLost(error);
  return error;
}

void MySqlDatabase::dropIfLost(const DataError& error) {
  // The datasets keep their rows and states; only the dead link goes.
  if (lostConnection(error)) handle_.reset();
}

void MySqlDatabase::send(const std::string& statement) {
  if (!handle_) open();
  // The hook sees every statement before it is sent, also one that then fails.
  if (hook_) hook_(statement);
  if (mysql_real_query(handle_.get(), statement.data(), statement.size()) != 0) throw failure();
}

ResultHandle MySqlDatabase::takeResult(Reading reading) {
  ResultHandle result(reading == Reading::Whole ? mysql_store_result(handle_.get())
                                                : mysql_use_result(handle_.get()));
  // No result with a field count of 0 is a statement without rows (an UPDATE, say); with a nonzero
  // count the result should have come, so it is the server's error.
  if (!result && mysql_field_count(handle_.get()) != 0) throw failure();
  return result;
}

void MySqlDatabase::execute(const std::string& statement) {
  send(statement);
  // Reads and frees every result of the statement until mysql_next_result returns nonzero, so the
  // connection is free for the next statement.
  do {
    ResultHandle dropped(mysql_store_result(handle_.get()));
  } while (mysql_next_result(handle_.get()) == 0);
}

std::vector<std::vector<std::optional<std::string>>> MySqlDatabase::query(
    const std::string& statement) {
  send(statement);
  const ResultHandle result = takeResult(Reading::Whole);
  // A statement without a result set gives no rows.
  if (!result) return {};
  return rowTexts(result.get());
}

std::string MySqlDatabase::escape(const std::string& text) {
  std::string out;
  escapeInto(out, text);
  return out;
}

void MySqlDatabase::escapeInto(std::string& out, const std::string& text) {
  if (!handle_) open();
  const size_t at = out.size();
  // Reserves 2n + 1 bytes after the existing content, the most the escape can write, then shrinks
  // to what it wrote: "it's" gets 9 bytes of room and takes 5.
  out.resize(at + text.size() * 2 + 1);
  const unsigned long n =
      mysql_real_escape_string(handle_.get(), out.data() + at, text.data(), text.size());
  out.resize(at + n);
}

void MySqlDatabase::attach(MySqlQuery* query) { queries_.push_back(query); }

void MySqlDatabase::detach(MySqlQuery* query) {
  // Removes every appearance of the query, duplicates included.
  queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end());
}

}  // namespace korvel
