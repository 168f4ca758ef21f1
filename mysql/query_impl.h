// Inside a live query: the result's columns, the rows held and the cursor.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dataset/nameindex.h"
#include "mysql/columns.h"
#include "mysql/query.h"
#include "mysql/rowstore.h"
#include "mysql/statements.h"

namespace korvel {

struct QueryColumn {
  std::string name;      // as the result names it
  std::string orgName;   // the table's column
  std::string orgTable;  // the table it comes from; empty for a computed column
  // What the server reports (type, flags, length, character set) and, once
  // the table is looked up, an ENUM's values.
  sql::ColumnReport report;
  sql::ColumnType columnType;
  int length = 0;  // characters (bytes when binary) the server reports
  bool binary = false;
  bool notNull = false;
  sql::ValueForm form;
  Field* field = nullptr;
};

// What the server's information schema tells of the queried table, looked up
// at most once per open.
struct TableInfo {
  bool loaded = false;
  struct Column {
    std::string name;
    bool nullable = true;
    bool hasDefault = false;
    std::string columnType;
  };
  std::vector<Column> columns;
  std::vector<std::string> primaryKey;
  std::vector<std::vector<std::string>> uniqueKeys;  // in the table's key order
  const Column* find(const std::string& name) const;
  bool inKey(const std::string& name) const;
};

struct MySqlQuery::Impl {
  std::string text;   // the query as sent at open
  std::string table;  // the table that INSERT and UPDATE name
  // The database and the table of the result's first column that comes from
  // a table.
  std::string schema;
  std::string orgTable;
  std::vector<QueryColumn> columns;
  TableInfo info;
  bool madeFields = false;

  NameIndex names;  // the columns by name

  // The rows fetched at open, each with the columns that can still be needed:
  // those of the fields and those that find a row again on update.
  RowStore rows;
  int count = 0;  // the rows fetched and the rows posted since
  int cur = -1;   // index of the current row, -1 without one
  bool eof = true;
  Row current;  // the current row's values as fetched or posted

  // Makes the fetched row at that index the current one.
  void loadFetched(size_t row);
};

}  // namespace korvel
