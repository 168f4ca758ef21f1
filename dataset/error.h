// The error that the data layers raise.
#pragma once

#include <stdexcept>
#include <string>

namespace korvel {

// An error raised by a data layer. Its message is the whole text that the
// window's error box shows (before the box adds its full stop). An error that
// the MySQL server or its client library reported also carries that error's
// number, so that a lost connection is told from the other errors without
// asking the connection again.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  DataError(const std::string& message, unsigned serverErrorNumber)
      : std::runtime_error(message), serverErrorNumber_(serverErrorNumber) {}

  // The server's (or client library's) error number; 0 for an error of this
  // program's own.
  unsigned serverErrorNumber() const { return serverErrorNumber_; }

 private:
  unsigned serverErrorNumber_ = 0;
};

}  // namespace korvel
