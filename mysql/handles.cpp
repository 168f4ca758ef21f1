/*
 * Gives the Connector/C handles deleters that close a connection or free a result, and copies the
 * rows still unread from a result into owned strings, keeping SQL NULL apart from empty text.
 */
#include "mysql/handles.h"

#include <mysql.h>

namespace korvel {

void CloseConnection::operator()(MYSQL* connection) const { mysql_close(connection); }

void FreeResult::operator()(MYSQL_RES* result) const { mysql_free_result(result); }

std::vector<std::vector<std::optional<std::string>>> rowTexts(MYSQL_RES* result) {
  std::vector<std::vector<std::optional<std::string>>> rows;
  const unsigned int n = mysql_num_fields(result);
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    const unsigned long* lengths = mysql_fetch_lengths(result);
    auto& values = rows.emplace_back();
    values.reserve(n);
    // Lengths come from the fetch, so a value with zero bytes inside is copied whole; a null
    // pointer in the row marks SQL NULL.
    for (unsigned int i = 0; i < n; ++i)
      values.push_back(row[i] ? std::optional<std::string>(std::string(row[i], lengths[i]))
                              : std::nullopt);
  }
  return rows;
}

}  // namespace korvel
