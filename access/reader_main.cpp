// korvel-mdbread, the Access reader: started by the program for every table it
// reads (mdbtable.cpp), never by hand. It takes the limits, the file and the
// table's name as arguments, sends the table into the stream on descriptor 3
// (mdbwalk.h) and ends with status 0 only when the whole table was sent.
#include <string>
#include <vector>

#include "access/isolated.h"
#include "access/mdbwalk.h"

int main(int argc, char** argv) {
  using namespace korvel::access;
  return childMain(argc, argv, [](const std::vector<std::string>& arguments, StreamWriter& out) {
    if (arguments.size() != 2) throw Damaged{};
    sendTable(arguments[0], arguments[1], out);
  });
}
