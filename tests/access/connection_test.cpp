// The program folder, the connection strings built on it, and the Data Source
// that a dataset takes from its connection string.
#include <gtest/gtest.h>

#include "access/access.h"

namespace korvel {
namespace {

// A trailing separator is dropped unless only separators precede it, so "/" and "//" stay whole. A
// path with no separator gives an empty folder.
TEST(ProgramFolder, CutsAfterTheLastSeparator) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"/opt/korvel/KorvelConvert", "/opt/korvel"},
      {"/home/operator/Masaüstü/aktarım/KorvelConvert", "/home/operator/Masaüstü/aktarım"},
      {"/KorvelConvert", "/"},    // the root keeps its separator
      {"//KorvelConvert", "//"},  // a separator before the last one keeps it
      {"/opt//KorvelConvert", "/opt//"},
      {"/opt/korvel/", "/opt/korvel"},
      {"KorvelConvert", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(programFolder(c.path), c.folder) << c.path;
}

// Provider and Persist Security Info are fixed text. The folder and the file are joined with one
// "/", so folder "/" gives "//server.mdb".
TEST(JetConnectionString, JoinsProviderFolderAndFile) {
  const struct {
    const char* folder;
    const char* file;
    const char* expected;
  } cases[] = {
      {"/opt/korvel", "server.mdb",
       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/korvel/server.mdb;Persist Security "
       "Info=False"},
      {"/opt/korvel", "datalar.mdb",
       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/korvel/datalar.mdb;Persist Security "
       "Info=False"},
      {"/", "server.mdb",
       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=//server.mdb;Persist Security Info=False"},
  };
  for (const auto& c : cases) {
    const std::string built = jetConnectionString(c.folder, c.file);
    EXPECT_EQ(built, c.expected);
    // dataSourceOf must give back exactly the joined folder and file that went in.
    EXPECT_EQ(dataSourceOf(built), std::string(c.folder) + "/" + c.file);
  }
  // A program at the root has folder "/", so its server file becomes "//server.mdb".
  EXPECT_EQ(dataSourceOf(jetConnectionString(programFolder("/KorvelConvert"), "server.mdb")),
            "//server.mdb");
}

// Keys match in any case and any order, spaces around keys and values are trimmed, and other keys
// are ignored. A double- or single-quoted value may hold ';', and a doubled quote inside one
// stands for one quote.
TEST(DataSourceOf, ReadsTheJetProviderString) {
  const struct {
    const char* connectionString;
    const char* dataSource;
  } cases[] = {
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/b.mdb", "/a/b.mdb"},
      {"provider=microsoft.jet.oledb.4.0;data source=/a/b.mdb;", "/a/b.mdb"},
      {" Provider = Microsoft.Jet.OLEDB.4.0 ; Data Source = /a/b c.mdb ; Mode=Read", "/a/b c.mdb"},
      {"Data Source=\"/a/x;y.mdb\";Provider=Microsoft.Jet.OLEDB.4.0", "/a/x;y.mdb"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source='/a/it''s.mdb';Jet OLEDB:Database "
       "Password=x",
       "/a/it's.mdb"},
  };
  for (const auto& c : cases) EXPECT_EQ(dataSourceOf(c.connectionString), c.dataSource);
}

// Each string must throw DataError with exactly this text. A blank string counts as missing,
// another provider is named in the message, and an empty Data Source counts as none.
TEST(DataSourceOf, RefusesWhatItCannotOpen) {
  const struct {
    const char* connectionString;
    const char* message;
  } cases[] = {
      {"", "Missing Connection or ConnectionString"},
      {"   ", "Missing Connection or ConnectionString"},
      {"Provider=SQLOLEDB;Data Source=server",
       "Provider 'SQLOLEDB' is not supported; the Access files need Microsoft.Jet.OLEDB.4.0"},
      {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/a/b.mdb",
       "Provider 'Microsoft.ACE.OLEDB.12.0' is not supported; the Access files need "
       "Microsoft.Jet.OLEDB.4.0"},
      {"Data Source=/a/b.mdb",
       "The connection string names no provider; the Access files need Microsoft.Jet.OLEDB.4.0"},
      {"Provider=Microsoft.Jet.OLEDB.4.0", "The connection string names no Data Source"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=",
       "The connection string names no Data Source"},
  };
  for (const auto& c : cases) {
    try {
      dataSourceOf(c.connectionString);
      // Reached only when dataSourceOf returns instead of throwing.
      ADD_FAILURE() << "accepted: " << c.connectionString;
    } catch (const DataError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.connectionString;
    }
  }
}

}  // namespace
}  // namespace korvel
