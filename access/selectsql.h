// The one-line SELECT texts that the Access datasets run:
//   SELECT * | column [AS alias], ... FROM table [WHERE condition] [;]
// Names may be bracketed ([Host IP]); a condition compares columns with number
// or quoted text literals (=, <>, <, >, <=, >=), tests IS [NOT] NULL, and
// joins tests with AND, OR, NOT and parentheses.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "access/mdbtable.h"

namespace korvel::access {

struct Condition {
  enum class Kind { And, Or, Not, Compare, IsNull, IsNotNull };
  enum class Compare { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };
  Kind kind = Kind::Compare;
  Compare compare = Compare::Equal;
  std::string column;
  std::variant<double, std::string> literal;
  std::vector<std::unique_ptr<Condition>> operands;
};

struct SelectColumn {
  std::string column;  // name in the table
  std::string name;    // name in the result (the alias, or the column)
};

struct SelectQuery {
  std::vector<SelectColumn> columns;  // empty: every column of the table
  std::string table;
  std::unique_ptr<Condition> where;
};

// DataError with the engine's message for a text it cannot run.
SelectQuery parseSelect(const std::string& sql);

// The rows of the table that pass the condition, in file order; DataError for
// a column the table lacks or a literal of the wrong kind.
std::vector<size_t> selectRows(const TableData& table, const Condition* where);
// The table column of a name (compared without regard to case), or nullopt.
std::optional<size_t> findColumn(const TableData& table, const std::string& name);

}  // namespace korvel::access
