// The Access side: datasets over an Access (Jet 3/4) file, read with libmdb.
// A dataset takes its file from a Jet 4 provider connection string, runs its
// table or one-line SQL text at Open, fetches the whole result, and binds its
// persistent fields by column name.
#pragma once

#include <memory>
#include <string>

#include "dataset/dataset.h"

namespace korvel {

// The program folder of a program file path: cut after the last "/", that
// separator dropped unless the folder is the root ("/opt/korvel/KorvelConvert"
// gives "/opt/korvel", "/KorvelConvert" gives "/"; a path without "/" gives "").
std::string programFolder(const std::string& programPath);
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + "/" + file +
// ";Persist Security Info=False".
std::string jetConnectionString(const std::string& folder, const std::string& file);
// The "Data Source" of a Jet 4 provider string; DataError for an empty string
// ("Missing Connection or ConnectionString"), another provider or none, and a
// string without a Data Source.
std::string dataSourceOf(const std::string& connectionString);

// Open: the file's errors ("Could not find file '<path>'.", "Unrecognized
// database format '<path>'.", ...) and the engine's SQL errors come without the
// dataset's name; the binding errors come behind "<name>: ". A failed open
// leaves the dataset closed. Without persistent fields, open makes one field
// per result column and close drops them again. The cursor stays on the last
// row when next() runs past it; a closed or empty dataset has recNo() 0, its
// fields read as NULL, and recordCount() of a closed one raises
// "<name>: Cannot perform this operation on a closed dataset".
class AccessDataSet : public DataSet {
 public:
  explicit AccessDataSet(std::string name);
  ~AccessDataSet() override;

  void setConnectionString(const std::string& connectionString);
  const std::string& connectionString() const { return connectionString_; }
  // One of the two: the whole table, or a one-line SELECT text
  //   SELECT * | column [AS name], ... FROM table [WHERE condition] [;]
  // (names may be bracketed; conditions compare columns with number or quoted
  // literals, test IS [NOT] NULL, and join with AND, OR, NOT and parentheses).
  void setTableName(const std::string& tableName);
  void setSql(const std::string& sql);

  void open() override;
  void close() override;
  bool active() const override;
  void first() override;
  void next() override;
  bool eof() const override;
  int recordCount() const override;
  int recNo() const override;

 private:
  struct Result;
  void loadCurrent();

  std::string connectionString_;
  std::string tableName_;
  std::string sql_;
  std::unique_ptr<Result> result_;
  size_t position_ = 0;  // index of the current row in the result
  bool eof_ = true;
};

}  // namespace korvel
