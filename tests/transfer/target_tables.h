// The MySQL target tables of the transfers, as the transfers' tests create
// them: every column that a dataset's field list names, with a type that binds
// to its field, plus the keys the tests need. `firma`, which no list fixes,
// comes as a table of text columns and as one of numeric columns.
#pragma once

#include <string>
#include <vector>

#include "tests/support/testdb.h"

namespace korvel::test {

struct SqlColumn {
  std::string name;
  std::string type;  // "VARCHAR(3)", "DOUBLE", "DATE NOT NULL" ...
};

// The columns that the field list of a MySQL dataset of the form definition
// names ("KREDI", "BARKOD", ...), in list order, each with a type that binds.
std::vector<SqlColumn> definitionColumns(const std::string& dataSet);
// The columns without the one of that name.
std::vector<SqlColumn> without(std::vector<SqlColumn> columns, const std::string& name);

// "CREATE TABLE `table` (columns..., extra...)" in the tables' character set.
std::string createTableStatement(const std::string& table, const std::vector<SqlColumn>& columns,
                                 const std::vector<std::string>& extra = {});

// firma with the 27 columns that the account-card transfer sets, and an
// AUTO_INCREMENT key `id` that gives the order of insertion.
std::vector<SqlColumn> firmaTextColumns();     // texts everywhere, ACILISTARIHI a DATE
std::vector<SqlColumn> firmaNumericColumns();  // numbers where the values are numbers

// The standard targets: stok (SIRA an AUTO_INCREMENT key, an index on SIRKOD
// and BARKODU), stkdet and stkfis (with an `id` key), kredistkdet (with an
// `id` key), firma of text columns.
void createStok(SqlClient& sql);
void createStkdet(SqlClient& sql);
void createStkfis(SqlClient& sql);
void createKredistkdet(SqlClient& sql);
void createFirma(SqlClient& sql, const std::vector<SqlColumn>& columns,
                 const std::vector<std::string>& extra = {});

}  // namespace korvel::test
