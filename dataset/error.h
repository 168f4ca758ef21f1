// The error that the data layers raise.
#pragma once

#include <stdexcept>

namespace korvel {

// An error raised by a data layer. Its message is the whole text that the
// window's error box shows (before the box adds its full stop).
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace korvel
