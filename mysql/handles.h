// Connector/C handles that free themselves: a connection that closes and a
// result that is freed when its owner goes, on every path out of a block; and
// the rows of a result as texts.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct st_mysql MYSQL;
typedef struct st_mysql_res MYSQL_RES;

namespace korvel {

struct CloseConnection {
  void operator()(MYSQL* connection) const;
};
// Freeing a result that is read row by row first reads off the rows still
// unread, so that the connection is ready for its next statement.
struct FreeResult {
  void operator()(MYSQL_RES* result) const;
};

using ConnectionHandle = std::unique_ptr<MYSQL, CloseConnection>;
using ResultHandle = std::unique_ptr<MYSQL_RES, FreeResult>;

// Every row of a result (the rest of it, when some were read), each value as
// its text, NULL as nullopt.
std::vector<std::vector<std::optional<std::string>>> rowTexts(MYSQL_RES* result);

}  // namespace korvel
