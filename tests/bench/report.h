// The benchmark's printed header and table.
#pragma once

#include <string>
#include <vector>

#include "tests/bench/measure.h"

namespace korvel::bench {

struct Header {
  long cpus = 0;
  std::string cpuModel, server, flush, load;
  long rows = 0, stokRows = 0, prefillCards = 0;
};

// One transfer's run: the program's figures and the raw loop's, with the
// loop and pass figures apart for the stock-card transfer.
struct Result {
  std::string name;
  long rows = 0;  // source rows
  bool split = false;
  long passRows = 0;  // stok rows that the pass visits
  Figures program, raw;
  std::vector<std::string> notes;  // what went wrong
};

void printHeader(const Header& header);
void printTable(const std::vector<Result>& results);

}  // namespace korvel::bench
