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
// gives "/opt/korvel", "/KorvelConvert" gives "/").
std::string programFolder(const std::string& programPath);
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + "/" + file +
// ";Persist Security Info=False".
std::string jetConnectionString(const std::string& folder, const std::string& file);
// The "Data Source" of a Jet 4 provider string; DataError for an empty string
// ("Missing Connection or ConnectionString") or another provider.
std::string dataSourceOf(const std::string& connectionString);

class AccessDataSet : public DataSet {
 public:
  explicit AccessDataSet(std::string name);
  ~AccessDataSet() override;

  void setConnectionString(const std::string& connectionString);
  const std::string& connectionString() const { return connectionString_; }
  // One of the two: the whole table, or a one-line SELECT text.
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
  void requireActive() const;

  std::string connectionString_;
  std::string tableName_;
  std::string sql_;
  std::unique_ptr<Result> result_;
  size_t position_ = 0;  // index of the current row in the result
  bool eof_ = true;
};

}  // namespace korvel
