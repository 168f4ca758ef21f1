// Connection strings and SELECT texts read the same whatever the C library's
// locale is: in the Turkish one, tolower('I') is not 'i'.
#include <gtest/gtest.h>

#include "sources.h"
#include "tests/support/turkish_c_locale.h"

namespace korvel::testing {
namespace {

using AccessInTurkishCLocale = test::TurkishCLocale;

TEST_F(AccessInTurkishCLocale, KeysAndNamesCompareWithoutRegardToCase) {
  EXPECT_EQ(dataSourceOf("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=/opt/x/server.mdb;"
                         "PERSIST SECURITY INFO=False"),
            "/opt/x/server.mdb");

  mdb::TempDir dir;
  mdb::writeDatabase(dir.file("datalar.mdb"), {sourceTable("cariler")});
  AccessDataSet dataSet("sorgu");
  dataSet.setConnectionString(jetConnectionString(dir.path(), "datalar.mdb"));
  dataSet.setSql("SELECT KODU, UNVANI FROM CARIKARTLAR WHERE SIRKOD IS NOT NULL OR KODU > 0");
  dataSet.open();
  EXPECT_EQ(dataSet.recordCount(), 3);
}

}  // namespace
}  // namespace korvel::testing
