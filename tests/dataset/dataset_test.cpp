// The dataset base: persistent fields and their look-up by column name.
#include "dataset/dataset.h"

#include <gtest/gtest.h>

#include "settings_guard.h"

namespace korvel {
namespace {

// The smallest concrete dataset: no rows; only the field list is under test.
class EmptyDataSet : public DataSet {
 public:
  using DataSet::DataSet;
  // Only the field list is exercised, so open and close just flip a flag and navigation does
  // nothing. eof is always true because there are no rows.
  void open() override { active_ = true; }
  void close() override { active_ = false; }
  bool active() const override { return active_; }
  void first() override {}
  void next() override {}
  bool eof() const override { return true; }
  int recordCount() const override { return 0; }
  int recNo() const override { return 0; }
  // Makes the protected error() reachable, so the test can see that a message gets the dataset's
  // name as a prefix.
  DataError failure(const std::string& message) const { return error(message); }

 private:
  bool active_ = false;
};

// addField keeps the new field in the dataset's own list, in the order added, and returns a
// reference to it; the field points back at its dataset. A new field starts NULL and unmodified.
// The sixth argument marks a field as required, and the Float field passes 0 as its size.
TEST(DataSetFields, AddedInOrderAndOwned) {
  EmptyDataSet server("Server");
  Field& db = server.addField("Serverdatabasename", "databasename", FieldKind::WideString, 50);
  Field& host = server.addField("ServerHost_IP", "Host_IP", FieldKind::WideString, 50);
  Field& sira = server.addField("STOKKODSIRA", "SIRA", FieldKind::Float, 0, true);
  ASSERT_EQ(server.fields().size(), 3u);
  EXPECT_EQ(server.fields()[0].get(), &db);
  EXPECT_EQ(server.fields()[1].get(), &host);
  EXPECT_EQ(host.dataSet(), &server);
  EXPECT_EQ(host.name(), "ServerHost_IP");
  EXPECT_EQ(host.fieldName(), "Host_IP");
  EXPECT_EQ(host.kind(), FieldKind::WideString);
  EXPECT_EQ(host.size(), 50);
  EXPECT_FALSE(host.required());
  EXPECT_TRUE(sira.required());
  EXPECT_TRUE(host.isNull());
  EXPECT_FALSE(host.modified());
}

// findField searches by column name, the second argument of addField, not by component name. It
// uses sameName's case rules and returns nullptr when nothing matches. fieldByName does the same
// search but raises a DataError whose message starts with the dataset's name.
TEST(DataSetFields, FoundByColumnNameWithoutRegardToCase) {
  EmptyDataSet taksit("taksit");
  Field& ad = taksit.addField("taksitad", "adı", FieldKind::WideString, 255);
  Field& host = taksit.addField("ServerHost_IP", "Host_IP", FieldKind::WideString, 50);
  EXPECT_EQ(taksit.findField("HOST_IP"), &host);
  EXPECT_EQ(taksit.findField("host_ip"), &host);
  EXPECT_EQ(taksit.findField("ADI"), &ad);
  EXPECT_EQ(&taksit.fieldByName("adı"), &ad);
  EXPECT_EQ(taksit.findField("ServerHost_IP"), nullptr);  // the component name does not count
  EXPECT_EQ(taksit.findField("MAIL"), nullptr);
  EXPECT_EQ(errorOf([&] { taksit.fieldByName("MAIL"); }), "taksit: Field 'MAIL' not found");
  EXPECT_EQ(taksit.failure("Parameter 'X' not found").what(),
            std::string("taksit: Parameter 'X' not found"));
}

}  // namespace
}  // namespace korvel
