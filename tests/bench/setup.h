// What the benchmark prepares: N-row source tables written with the fixture
// writer, and target databases on the server made from schema/korvel.sql,
// copied fresh for every run.
#pragma once

#include <string>
#include <vector>

#include "tests/mdbwriter/mdbwriter.h"
#include "tests/support/testdb.h"

namespace korvel::bench {

// Source rows of the three tables, as the transfers' tests write them:
// Turkish texts, prices with the decimal comma, distinct barcodes.
std::vector<std::vector<mdb::Value>> carikartlarRows(int n);
std::vector<std::vector<mdb::Value>> stoklarRows(int n);
std::vector<std::vector<mdb::Value>> taksitRows(int n);

// The target tables of the schema file.
extern const std::vector<std::string> kTargetTables;

// A database with the schema's tables, empty.
void createTemplate(test::SqlClient& admin, const std::string& database,
                    const std::string& schemaFile);
// Fills `stok` of `database` with `rows` cards of company "2" (barcodes that no
// source row uses) by doubling INSERT ... SELECT statements.
void prefillStok(test::SqlClient& admin, const std::string& database, long rows);
// `copy` made anew with the tables and rows of `from`.
void copyDatabase(test::SqlClient& admin, const std::string& from, const std::string& copy);
void dropDatabase(test::SqlClient& admin, const std::string& database);

}  // namespace korvel::bench
