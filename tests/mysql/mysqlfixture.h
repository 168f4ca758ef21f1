// A connection DATA to the test database of each test, live queries made from
// the form definition's lists or by hand, and the statements DATA sends.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mysql/database.h"
#include "mysql/query.h"
#include "tests/support/testdb.h"
#include "transfer/formdef.h"

namespace korvel::test {

// The message of the DataError that the action raises; "(no error)" when none.
std::string messageOf(const std::function<void()>& action);

class MySqlFixture : public TestDatabase {
 protected:
  void SetUp() override;
  void TearDown() override;

  // DATA with the test server's settings and this test's database.
  MySqlDatabase& data() { return *data_; }
  // Statements DATA sent since the last call (or since set-up).
  std::vector<std::string> takeSent();
  // Only the INSERT and UPDATE statements of takeSent().
  std::vector<std::string> takeWrites();

  // A live query with the given lines and no persistent fields.
  MySqlQuery& query(const std::string& name, std::vector<std::string> lines,
                    std::vector<std::string> params = {});
  // The form definition's dataset of that name, with its fields.
  MySqlQuery& formQuery(const std::string& name);
  static const DataSetDef& def(const std::string& name);
  // "CREATE TABLE table (...)" with a column for every field of the dataset,
  // of a type that its kind binds to, or the type given for it in `types`
  // (an empty type leaves the column out); `extra` goes after the columns.
  void createTableFor(const std::string& dataSet,
                      const std::map<std::string, std::string>& types = {},
                      const std::string& extra = "");
  static std::string columnTypeFor(const FieldDef& field);

 private:
  std::unique_ptr<MySqlDatabase> data_;
  std::vector<std::unique_ptr<MySqlQuery>> queries_;
  std::vector<std::string> sent_;
};

}  // namespace korvel::test
