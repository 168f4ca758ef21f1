// The raw child: the captured statements sent through Connector/C alone.
#include <mysql.h>

#include <iostream>

#include "tests/bench/children.h"
#include "tests/bench/measure.h"
#include "tests/support/testdb.h"

namespace korvel::bench {

int runRaw(const std::string& database, const std::string& statementsFile, long split,
           const std::string& figuresFile) {
  // Without KORVEL_MYSQL_HOST and KORVEL_MYSQL_PORT there is no server, and the child ends with
  // status 1 and writes no figures.
  const auto address = test::ServerAddress::fromEnvironment();
  if (!address) {
    std::cerr << "no server: KORVEL_MYSQL_HOST and KORVEL_MYSQL_PORT are not set\n";
    return 1;
  }
  test::SqlClient client(*address, database);
  MYSQL* m = client.handle();
  // All statements are read before the peak is reset and the first sample taken, so their memory
  // falls in rss_before rather than in the stretch.
  const std::vector<std::string> statements = readStatements(statementsFile);

  resetPeak();
  const Sample before = sample();
  Sample atSplit = before;
  for (size_t i = 0; i < statements.size(); ++i) {
    // With split 500, loop_ covers statements 0 to 499 and pass_ those from 500 on; the sample
    // comes before the reset so each part keeps its own peak.
    if (split > 0 && long(i) == split) {
      atSplit = sample();
      resetPeak();
    }
    const std::string& s = statements[i];
    if (mysql_real_query(m, s.data(), s.size()) != 0) {
      std::cerr << "raw loop: " << mysql_error(m) << " in: " << s.substr(0, 200) << "\n";
      return 1;
    }
    if (mysql_field_count(m) > 0) {
      // A result from mysql_use_result must be fetched through before the connection takes the
      // next query, so every row is read and dropped.
      const ResultHandle result(mysql_use_result(m));
      while (mysql_fetch_row(result.get())) {
      }
    }
  }
  const Sample after = sample();

  Figures figures;
  addStretch(figures, "", before, after);
  figures["statements"] = double(statements.size());
  if (split > 0) {
    addStretch(figures, "loop_", before, atSplit);
    addStretch(figures, "pass_", atSplit, after);
  }
  writeFigures(figuresFile, figures);
  return 0;
}

}  // namespace korvel::bench
