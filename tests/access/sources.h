// Test helpers: the four Access datasets of the start-up with their field
// lists, and fixture tables that match them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access/access.h"
#include "mdbwriter.h"

namespace korvel::testing {

struct FieldSpec {
  std::string column;
  FieldKind kind;
  int size = 0;
};

struct SourceSpec {
  std::string dataset;    // "Server", "cariler", "stoklar", "taksit"
  std::string file;       // "server.mdb" or "datalar.mdb"
  std::string table;      // the table of the file
  std::string tableName;  // TableName of the dataset, or empty
  std::string sql;        // SQL text of the dataset, or empty
  std::vector<FieldSpec> fields;
};

const SourceSpec& sourceSpec(const std::string& dataset);
const std::vector<std::string>& sourceNames();

// The component name of a field: dataset name and column, with characters
// that cannot stand in a name left out ("taksit" + "adı" gives "taksitad").
std::string componentName(const std::string& dataset, const std::string& column);

// The dataset as the form makes it, with its connection string on `folder`.
std::unique_ptr<AccessDataSet> makeSource(const std::string& dataset, const std::string& folder);

// A fixture table for the dataset: every column its fields name, of a kind
// they take, with a few rows.
mdb::Table sourceTable(const std::string& dataset);

// The table with one column changed to another type (its values made NULL),
// or left out when `type` is empty.
mdb::Table withColumn(mdb::Table table, const std::string& column,
                      std::optional<mdb::ColumnType> type);

// Text of a field of the dataset's current row, by column name.
std::string text(const DataSet& dataSet, const std::string& column);

}  // namespace korvel::testing
