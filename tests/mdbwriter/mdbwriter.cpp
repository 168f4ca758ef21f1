// Puts a whole database together: header page, catalog (MSysObjects), user
// tables with their data and LVAL pages, and the usage maps of every table.
#include "mdbwriter.h"

#include <memory>
#include <set>
#include <stdexcept>

#include "jet4_pages.h"
#include "jet4_table.h"
#include "jet4_text.h"

namespace korvel::mdb {

using namespace jet4;

namespace {

// The catalog's definition is always on page 2; page 1 holds usage maps.
constexpr uint32_t kMapPage = 1;
// Page 0 is the database header and page 1 the usage maps, both allocated before any definition,
// so the catalog's definition (jobs[0]) should be the first to land after them; writeDatabase
// throws a logic_error if it does not.
constexpr uint32_t kCatalogPage = 2;
// Id of the catalog row named "Tables"; every table row, system or user, uses it as ParentId,
// while this row's own parent is kDatabasesContainerId.
constexpr int64_t kTablesContainerId = 0x0F000001;
constexpr int64_t kDatabasesContainerId = 0x0F000000;
// Values for the catalog's Type column: kObjectTable on each table row, kObjectContainer on the
// single "Tables" row.
constexpr int64_t kObjectTable = 1;
constexpr int64_t kObjectContainer = 3;
// The int32_t cast makes these negative: 0x80000002u becomes -2147483646 rather than 2147483650,
// which keeps it inside the range of the LongInteger Flags column, where anything from 2^31 up is
// refused.
constexpr int64_t kSystemFlags = int32_t(0x80000002u);
constexpr int64_t kContainerFlags = int32_t(0x80000000u);
// Position of LvProp in catalogTable's column list, counted from 0.
constexpr size_t kLvPropColumn = 4;
constexpr uint8_t kLongBinaryType = 0x0B;
constexpr double kCatalogDate = 36526.0;  // 2000-01-01

// Column order here fixes the order of values in addCatalogRow. This table becomes jobs[0], so its
// definition is the one expected on kCatalogPage.
Table catalogTable() {
  Table t;
  t.name = "MSysObjects";
  t.columns = {{"DateCreate", ColumnType::DateTime},  {"DateUpdate", ColumnType::DateTime},
               {"Flags", ColumnType::LongInteger},    {"Id", ColumnType::LongInteger},
               {"LvProp", ColumnType::Memo},          {"Name", ColumnType::Text, 128},
               {"ParentId", ColumnType::LongInteger}, {"Type", ColumnType::Integer}};
  return t;
}

// Relationships between tables; mdb-schema looks for this table. Always empty here.
Table relationshipsTable() {
  // Gets a definition and a catalog row but never any rows.
  Table t;
  t.name = "MSysRelationships";
  t.columns = {
      {"ccolumn", ColumnType::LongInteger},         {"grbit", ColumnType::LongInteger},
      {"icolumn", ColumnType::LongInteger},         {"szColumn", ColumnType::Text, 64},
      {"szObject", ColumnType::Text, 64},           {"szReferencedColumn", ColumnType::Text, 64},
      {"szReferencedObject", ColumnType::Text, 64}, {"szRelationship", ColumnType::Text, 64}};
  return t;
}

// Values follow catalogTable's column order, with both dates set to kCatalogDate and LvProp left
// NULL; for a table row the Id is its first definition page.
void addCatalogRow(Table& catalog, int64_t id, int64_t parent, const std::string& name,
                   int64_t type, int64_t flags) {
  catalog.rows.push_back(
      {kCatalogDate, kCatalogDate, flags, id, std::monostate{}, name, parent, type});
}

// One table's work: layout is set when the job is made, firstPage when definition pages are set
// aside, state by writeRows and then the map loop, and dataPages feeds the used-page map.
struct TableJob {
  const Table* table = nullptr;
  TableLayout layout;
  uint32_t firstPage = 0;
  TableState state;
  std::vector<uint32_t> dataPages;
};

// Rows are added in input order to a RowPages made with the table's definition page; the encoder
// gets a second RowPages, made with kLvalOwner, for long values, and one buffer is reused for
// every row.
void writeRows(PageStore& store, TableJob& job) {
  RowPages data(store, job.firstPage);
  RowPages lval(store, kLvalOwner);
  RowEncoder encoder(job.layout, lval);
  std::vector<uint8_t> row;
  const auto& rows = job.table->rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    encoder.encode(rows[i], i, row);
    data.add(row);
  }
  // These fields reach the file only when the definition is rebuilt and placed after the maps.
  job.state.rowCount = uint32_t(rows.size());
  job.state.nextAutoNumber = encoder.nextAutoNumber();
  job.dataPages = data.pages();
}

}  // namespace

void writeDatabase(const std::string& path, const std::vector<Table>& tables) {
  // Names are compared with only ASCII letters folded to lower case, so "t" and "T" clash but "Ç"
  // and "ç" do not; the prefix check uses the fold too, refusing both "MSysThing" and "msysx".
  std::set<std::u16string> names;
  for (const Table& t : tables) {
    std::u16string folded = utf8ToUtf16(t.name);
    for (char16_t& c : folded) {
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    }
    if (folded.rfind(u"msys", 0) == 0) {
      throw std::runtime_error("table name '" + t.name + "' is reserved for system tables");
    }
    if (!names.insert(folded).second) {
      throw std::runtime_error("two tables named '" + t.name + "'");
    }
  }

  // Allocation order fixes the page numbers: 0 header, 1 maps, then definitions from 2.
  PageStore store;
  store.allocate(kPageDatabase);
  store.allocate(kPageData);  // usage maps

  // Not const because its rows are added after the jobs take its address; writeRows reads them
  // later, so every catalog row gets written.
  Table catalog = catalogTable();
  const Table relationships = relationshipsTable();
  const std::vector<const Table*> systemTables = {&catalog, &relationships};
  std::vector<TableJob> jobs;
  const auto addJob = [&jobs](const Table& t, bool system) {
    jobs.emplace_back();
    jobs.back().table = &t;
    jobs.back().layout = layoutTable(t, system);
  };
  // System tables go first, so jobs[0] is the catalog, and user tables follow in input order,
  // which becomes their catalog order.
  for (const Table* t : systemTables) addJob(*t, true);
  for (const Table& t : tables) addJob(t, false);
  // LvProp holds property blocks (long binary); every table here has none.
  jobs[0].layout.columns[kLvPropColumn].typeCode = kLongBinaryType;
  // Definitions do not grow with the rows, so their pages can be set aside now.
  for (TableJob& job : jobs) {
    // Sized with the still-empty state, so the size must not depend on row count or maps; all
    // pages of one definition are allocated back to back before any data page.
    const uint32_t pages = definitionPageCount(tableDefinition(job.layout, job.state).size());
    job.firstPage = store.allocate(kPageTableDef);
    for (uint32_t k = 1; k < pages; ++k) store.allocate(kPageTableDef);
  }
  if (jobs[0].firstPage != kCatalogPage) throw std::logic_error("catalog not on page 2");

  // The container row comes first, then one row per job, including the catalog and
  // MSysRelationships themselves with kSystemFlags.
  addCatalogRow(catalog, kTablesContainerId, kDatabasesContainerId, "Tables", kObjectContainer,
                kContainerFlags);
  for (size_t i = 0; i < jobs.size(); ++i) {
    const bool system = i < systemTables.size();
    addCatalogRow(catalog, jobs[i].firstPage, kTablesContainerId, jobs[i].table->name, kObjectTable,
                  system ? kSystemFlags : 0);
  }

  // Runs for the catalog too, now that its rows are complete.
  for (TableJob& job : jobs) writeRows(store, job);

  // Each table gets a used map over its data pages and an empty free map; the references add
  // returns go into the state before the definition is rebuilt and placed.
  RowPages maps(store, 0);
  maps.startOn(kMapPage);
  for (TableJob& job : jobs) {
    job.state.usedMap = maps.add(makeUsageMap(store, job.dataPages));
    job.state.freeMap = maps.add(makeUsageMap(store, {}));
    placeDefinition(store, job.firstPage, tableDefinition(job.layout, job.state));
  }
  // The header is filled last, then the whole store goes to path.
  writeHeaderPage(store.page(0));
  store.writeFile(path);
}

}  // namespace korvel::mdb
