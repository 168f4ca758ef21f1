/*
 * Builds the benchmark's data. Three functions make n rows each for the Access source tables, with
 * texts numbered by row so that codes and barcodes differ from row to row. The rest prepare
 * MariaDB databases through an admin SqlClient: createTemplate makes an empty database from a
 * schema file, prefillStok grows its stok table by doubling, and copyDatabase clones the
 * kTargetTables of a database into a new one, so that every run can start from an identical copy.
 * Each step that creates a database first drops one of that name.
 */
#include "tests/bench/setup.h"

#include <fstream>
#include <sstream>

namespace korvel::bench {

using mdb::Value;
using Rows = std::vector<std::vector<Value>>;

const std::vector<std::string> kTargetTables = {"firma", "stok", "stkfis", "stkdet", "kredistkdet"};

namespace {

// Formats one long into the pattern, e.g. "S%06ld" with 42 gives "S000042"; snprintf cuts anything
// beyond 127 bytes.
std::string numbered(const char* pattern, long i) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, pattern, i);
  return buffer;
}

// Picked by i % 6, so the rows cycle through the six names.
const char* const kCities[] = {"Ankara", "İstanbul", "İzmir", "Bursa", "Denizli", "Çorum"};

}  // namespace

Rows carikartlarRows(int n) {
  Rows rows;
  rows.reserve(n);
  for (int i = 1; i <= n; ++i) {
    // An empty variant stands for a null cell; every third row (i % 3 == 0) gets it in place of
    // the mobile number.
    const Value null = std::monostate{};
    // The cells cycle with i: for i = 10 the city is kCities[4], the fifteenth cell is 10 % 7 *
    // 100 = 300 and the nineteenth is 1 + 10 % 2 = 1.
    rows.push_back({int64_t(i),
                    numbered("Yılmaz Gıda Şube %ld Ltd. Şti.", i),
                    numbered("Atatürk Cad. No: %ld", i),
                    std::string("Kızılay"),
                    std::string("Çankaya"),
                    std::string(kCities[i % 6]),
                    std::string("Çankaya"),
                    numbered("98%08ld", i),
                    std::string("Ayşe Yılmaz"),
                    std::string("0312 444 12 12"),
                    i % 3 == 0 ? null : Value(std::string("0532 111 22 33")),
                    std::string("0312 444 12 13"),
                    std::string("www.yilmazgida.com.tr"),
                    std::string("info@yilmazgida.com.tr"),
                    int64_t(i % 7 * 100),
                    int64_t(0),
                    std::string("1"),
                    numbered("C%05ld", i),
                    int64_t(1 + i % 2),
                    std::string("5")});
  }
  return rows;
}

Rows stoklarRows(int n) {
  Rows rows;
  rows.reserve(n);
  for (int i = 1; i <= n; ++i)
    rows.push_back({numbered("S%06ld", i), numbered("869%010ld", i),
                    numbered("Zeytinyağı %ld lt ŞİŞE", i), std::string("ADET"), std::string("18"),
                    std::string("95,50"), std::string("120,75"), int64_t(1 + i % 40),
                    int64_t(1 + i % 5), int64_t(10 + i % 3)});
  return rows;
}

Rows taksitRows(int n) {
  Rows rows;
  rows.reserve(n);
  for (int i = 1; i <= n; ++i)
    rows.push_back({double(i), numbered("Gülşen Kaya %ld", i),
                    numbered("2024-%02ld-15", 1 + i % 12), 1200.0, 400.0, 800.0});
  return rows;
}

void createTemplate(test::SqlClient& admin, const std::string& database,
                    const std::string& schemaFile) {
  // Dropping first lets a rerun start from an empty database of the same name.
  dropDatabase(admin, database);
  admin.exec("CREATE DATABASE `" + database + "` CHARACTER SET utf8mb4");
  admin.exec("USE `" + database + "`");
  // The file's statements: comments dropped, split at ";" ending a line.
  std::ifstream in(schemaFile);
  if (!in) throw std::runtime_error("cannot read " + schemaFile);
  std::string current, line;
  while (std::getline(in, line)) {
    // Lines starting with "--" are skipped whole, and a statement is sent only when a line ends in
    // ";"; a ";" in mid-line or followed by spaces does not end one, and text after the last such
    // line is not sent.
    if (line.rfind("--", 0) == 0) continue;
    current += line + "\n";
    if (!line.empty() && line.back() == ';') {
      admin.exec(current);
      current.clear();
    }
  }
}

void prefillStok(test::SqlClient& admin, const std::string& database, long rows) {
  const std::string stok = "`" + database + "`.stok";
  const std::string columns =
      "SIRKOD, KODU, ADI, BIRIM, GRUPKODU, GRUPKODU1, GRUPKODU2, KDV, ALISFIYAT, SFIYAT1, "
      "BARKODU, STOKTIPKODU, STOKTIP_ADI";
  admin.exec("INSERT INTO " + stok + " (" + columns +
             ") VALUES ('2', 'P000001', 'Hazır Kart Çay 1 kg', 'ADET', 1, 10, 0, 18, 95.5, "
             "120.75, 1000000, '0', 'MAMÜL')");
  long have = 1;
  while (have < rows) {
    // Each round copies min(have, rows - have) rows, so the table doubles until the last round
    // tops it up: for rows 10 the count goes 1, 2, 4, 8, 10. Each round adds `have` to the copies'
    // barcodes, so starting from 1000000 the rows get 1000000 up to 1000009, all different.
    const long add = std::min(have, rows - have);
    admin.exec("INSERT INTO " + stok + " (" + columns +
               ") SELECT SIRKOD, KODU, ADI, BIRIM, GRUPKODU, GRUPKODU1, GRUPKODU2, KDV, "
               "ALISFIYAT, SFIYAT1, BARKODU + " +
               std::to_string(have) + ", STOKTIPKODU, STOKTIP_ADI FROM " + stok +
               " ORDER BY SIRA LIMIT " + std::to_string(add));
    have += add;
  }
}

void copyDatabase(test::SqlClient& admin, const std::string& from, const std::string& copy) {
  dropDatabase(admin, copy);
  admin.exec("CREATE DATABASE `" + copy + "` CHARACTER SET utf8mb4");
  for (const std::string& t : kTargetTables) {
    // CREATE TABLE ... LIKE copies each table's definition, then INSERT ... SELECT copies its
    // rows; only the kTargetTables are copied.
    admin.exec("CREATE TABLE `" + copy + "`.`" + t + "` LIKE `" + from + "`.`" + t + "`");
    admin.exec("INSERT INTO `" + copy + "`.`" + t + "` SELECT * FROM `" + from + "`.`" + t + "`");
  }
}

void dropDatabase(test::SqlClient& admin, const std::string& database) {
  // IF EXISTS makes dropping an absent database no error.
  admin.exec("DROP DATABASE IF EXISTS `" + database + "`");
}

}  // namespace korvel::bench
