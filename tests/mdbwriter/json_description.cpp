// The JSON description of a database, as read by the mdbwrite tool.
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "mdbwriter.h"

namespace korvel::mdb {

namespace {

using nlohmann::json;

// Only the exact lowercase names are known, so "Text" is refused.
ColumnType typeNamed(const std::string& name) {
  static const std::map<std::string, ColumnType> kTypes = {{"boolean", ColumnType::Boolean},
                                                           {"byte", ColumnType::Byte},
                                                           {"integer", ColumnType::Integer},
                                                           {"long", ColumnType::LongInteger},
                                                           {"currency", ColumnType::Currency},
                                                           {"single", ColumnType::Single},
                                                           {"double", ColumnType::Double},
                                                           {"datetime", ColumnType::DateTime},
                                                           {"text", ColumnType::Text},
                                                           {"memo", ColumnType::Memo},
                                                           {"autonumber", ColumnType::AutoNumber},
                                                           {"decimal", ColumnType::Decimal}};
  const auto it = kTypes.find(name);
  if (it == kTypes.end()) throw std::runtime_error("unknown column type '" + name + "'");
  return it->second;
}

// Converts one JSON cell by its kind. Null becomes no value; booleans, integers, reals and strings
// become the matching alternative; arrays and objects are refused. Unsigned numbers above
// INT64_MAX throw rather than wrap.
Value valueFrom(const json& v, const std::string& where) {
  switch (v.type()) {
    case json::value_t::null:
      return std::monostate{};
    case json::value_t::boolean:
      return v.get<bool>();
    case json::value_t::number_integer:
      return v.get<int64_t>();
    case json::value_t::number_unsigned: {
      const uint64_t n = v.get<uint64_t>();
      if (n > uint64_t(INT64_MAX)) throw std::runtime_error(where + ": number too large");
      return int64_t(n);
    }
    case json::value_t::number_float:
      return v.get<double>();
    case json::value_t::string:
      return v.get<std::string>();
    default:
      throw std::runtime_error(where + ": a value must be null, boolean, number or text");
  }
}

// Fails both when the key is missing and when `object` is not an object at all, with one message
// for either case.
const json& member(const json& object, const char* name, const std::string& where) {
  if (!object.is_object() || !object.contains(name)) {
    throw std::runtime_error(where + ": missing \"" + name + "\"");
  }
  return object.at(name);
}

}  // namespace

// Parses the whole description and returns one Table per entry of "tables", in file order. Only
// shape and JSON types are checked here. Name rules, type limits and row lengths are left to
// layoutTable and RowEncoder::encode.
std::vector<Table> tablesFromJson(const std::string& jsonText) {
  json doc;
  try {
    // Syntax errors are rethrown as runtime_error, so callers need to catch only one exception
    // type.
    doc = json::parse(jsonText);
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string("malformed JSON: ") + e.what());
  }
  const json& list = member(doc, "tables", "description");
  if (!list.is_array()) throw std::runtime_error("\"tables\" must be an array");
  std::vector<Table> tables;
  for (const json& t : list) {
    Table table;
    const json& name = member(t, "name", "table");
    if (!name.is_string()) throw std::runtime_error("a table name must be text");
    table.name = name.get<std::string>();
    const std::string where = "table '" + table.name + "'";
    const json& columns = member(t, "columns", where);
    if (!columns.is_array()) throw std::runtime_error(where + ": \"columns\" must be an array");
    for (const json& c : columns) {
      Column column;
      const json& cname = member(c, "name", where + " column");
      const json& ctype = member(c, "type", where + " column");
      if (!cname.is_string() || !ctype.is_string()) {
        throw std::runtime_error(where + ": column name and type must be text");
      }
      column.name = cname.get<std::string>();
      column.type = typeNamed(ctype.get<std::string>());
      // Each optional integer key overwrites its field only when present; an absent key leaves the
      // Column's own default. Non-integer numbers such as 2.5 are refused.
      for (const auto& [key, field] : {std::pair<const char*, int*>{"size", &column.size},
                                       {"precision", &column.precision},
                                       {"scale", &column.scale}}) {
        if (!c.contains(key)) continue;
        if (!c.at(key).is_number_integer()) {
          throw std::runtime_error(where + " column '" + column.name + "': " + key +
                                   " must be a whole number");
        }
        *field = c.at(key).get<int>();
      }
      table.columns.push_back(column);
    }
    // A table without "rows" gets none. Each row must be an array, and its cells keep their order;
    // the cell count is not checked here.
    if (t.contains("rows")) {
      const json& rows = t.at("rows");
      if (!rows.is_array()) throw std::runtime_error(where + ": \"rows\" must be an array");
      for (size_t r = 0; r < rows.size(); ++r) {
        const std::string rowWhere = where + " row " + std::to_string(r + 1);
        if (!rows[r].is_array()) throw std::runtime_error(rowWhere + " must be an array");
        std::vector<Value> row;
        for (const json& v : rows[r]) row.push_back(valueFrom(v, rowWhere));
        table.rows.push_back(std::move(row));
      }
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

}  // namespace korvel::mdb
