// mdbwrite <description.json> <out.mdb>: writes an Access 2000 file from a
// JSON description of its tables and rows.
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include "mdbwriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mdbwrite <description.json> <out.mdb>\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    std::ostringstream text;
    text << in.rdbuf();
    korvel::mdb::writeDatabase(argv[2], korvel::mdb::tablesFromJson(text.str()));
  } catch (const std::exception& e) {
    std::cerr << "mdbwrite: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
