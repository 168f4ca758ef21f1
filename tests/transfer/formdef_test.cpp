// The form definition's dataset lists: counts, names and kinds as the program expects them.
#include "transfer/formdef.h"

#include <gtest/gtest.h>

#include <map>

#include "transfer/anaform.h"

namespace korvel {
namespace {

// Linear search for the first dataset with this name; an absent name throws, so the test fails
// with that message instead of using a reference to nothing.
const DataSetDef& find(const std::vector<DataSetDef>& defs, const std::string& name) {
  for (const auto& d : defs)
    if (d.name == name) return d;
  throw std::runtime_error("no dataset " + name);
}

TEST(FormDefinition, FieldListsHaveTheirStoredLengths) {
  // Field counts per dataset; MYCARI has none, as it reads through "select * from  firma".
  const std::map<std::string, size_t> expected = {
      {"Server", 5}, {"cariler", 20},          {"stoklar", 10},           {"taksit", 6},
      {"MYCARI", 0}, {"MYSTOK", 20},           {"BARKOD", 115},           {"STOKKOD", 2},
      {"KREDI", 23}, {"MYSTOKACILISFIS", 102}, {"MYSTOKACILISDETAY", 90}, {"stok", 1},
  };
  for (const auto& [name, count] : expected) {
    // Server, cariler, stoklar and taksit are looked up among the Access datasets and every other
    // name among the MySQL ones; a name in the wrong list makes find throw.
    const auto& defs =
        name == "Server" || name == "cariler" || name == "stoklar" || name == "taksit"
            ? accessDataSetDefs()
            : mySqlDataSetDefs();
    EXPECT_EQ(find(defs, name).fields.size(), count) << name;
  }
  // The map names eight MySQL datasets, and the list holds twelve.
  EXPECT_EQ(mySqlDataSetDefs().size(), 12u);
}

TEST(FormDefinition, ComponentNamesFollowTheNamingRule) {
  struct Case {
    std::string dataSet, column, component;
  } cases[] = {
      {"MYSTOK", "SIRKOD", "MYSTOKSIRKOD"},
      {"taksit", "adı", "taksitad"},
      {"BARKOD", "2BIRIM", "BARKODDSDesigner2BIRIM"},
      {"BARKOD", "3BIRIMMIKTAR", "BARKODDSDesigner3BIRIMMIKTAR"},
      {"Server", "Host_IP", "ServerHost_IP"},
  };
  // The rule as these cases show it: the dataset name followed by the column, with "adı" becoming
  // "ad", and "DSDesigner" put between them when the column starts with a digit.
  for (const auto& c : cases) EXPECT_EQ(fieldComponentName(c.dataSet, c.column), c.component);
}

TEST(FormDefinition, KindsSizesAndRequiredFlags) {
  const auto& barkod = find(mySqlDataSetDefs(), "BARKOD");
  EXPECT_EQ(barkod.fields[0].column, "SIRA");
  EXPECT_TRUE(barkod.fields[0].required);
  EXPECT_EQ(barkod.fields[3].column, "ADI");
  EXPECT_EQ(barkod.fields[3].size, 200);
  EXPECT_EQ(barkod.params, (std::vector<std::string>{"XSIRKOD", "XBARKOD"}));
  EXPECT_EQ(barkod.sql.back(), "BARKODU=:XBARKOD ");
  int required = 0;
  for (const auto& d : mySqlDataSetDefs())
    for (const auto& f : d.fields) required += f.required;
  EXPECT_EQ(required, 3);  // SIRA of BARKOD, STOKKOD and KREDI

  const auto& fis = find(mySqlDataSetDefs(), "MYSTOKACILISFIS");
  // Only SAAT and FISTAR have their kinds checked here; other columns may be of any kind.
  for (const auto& f : fis.fields) {
    if (f.column == "SAAT") {
      EXPECT_EQ(f.kind, FieldKind::Time);
    } else if (f.column == "FISTAR") {
      EXPECT_EQ(f.kind, FieldKind::Date);
    }
  }
  const auto& stoklar = find(accessDataSetDefs(), "stoklar");
  EXPECT_EQ(stoklar.fields[4].column, "KDV");
  EXPECT_EQ(stoklar.fields[4].kind, FieldKind::WideString);
  EXPECT_EQ(stoklar.fields[4].size, 3);
  EXPECT_EQ(find(accessDataSetDefs(), "taksit").fields[2].kind, FieldKind::DateTime);
  EXPECT_EQ(find(mySqlDataSetDefs(), "MYCARI").sql.front(), "select * from  firma");
}

TEST(FormDefinition, EveryFieldTheHandlersUseIsDefined) {
  std::map<std::string, int> components;
  for (const auto* defs : {&accessDataSetDefs(), &mySqlDataSetDefs()})
    for (const auto& d : *defs)
      for (const auto& f : d.fields) ++components[f.component];
#define KORVEL_CHECK_FIELD(n) EXPECT_EQ(components[#n], 1) << #n;
  // KORVEL_USED_FIELDS applies the check to each name the handlers use. operator[] yields 0 for a
  // name no field defines, and 2 or more for a name defined twice, so both cases fail.
  KORVEL_USED_FIELDS(KORVEL_CHECK_FIELD)
#undef KORVEL_CHECK_FIELD
}

TEST(FormDefinition, UnreadableListItemIsRefused) {
  // A misspelled kind word and the kind "float" are both refused with std::logic_error.
  EXPECT_THROW(parseFieldList("X", "A strnig 3"), std::logic_error);
  EXPECT_THROW(parseFieldList("X", "A float 3"), std::logic_error);
}

}  // namespace
}  // namespace korvel
