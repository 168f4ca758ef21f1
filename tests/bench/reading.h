// The Access side on its own: what one open of a small table costs, and the
// program's start-up over three large tables beside mdb-export over the same
// tables, measured in the same run.
#pragma once

#include <string>

#include "tests/support/testdb.h"

namespace korvel::bench {

// The child: mean wall time of opens of the small table in <folder>/small.mdb
// in a fresh process, then the form's start-up with <folder>/server.mdb and
// <folder>/datalar.mdb, then opens of the small table again with the large
// tables held. Figures go to `figuresFile`.
int runReading(const std::string& folder, const std::string& figuresFile);

// The parent: writes the files into `folder` (server.mdb pointing at
// `database`), runs the child and mdb-export by turns and prints the figures.
// `spawnSelf` starts this program with the given arguments and returns its
// status. False when a run failed.
bool measureReading(const test::ServerAddress& address, const std::string& database,
                    const std::string& folder, long rows,
                    int (*spawnSelf)(const std::vector<std::string>&));

}  // namespace korvel::bench
