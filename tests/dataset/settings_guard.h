// Test helper: runs a test with given format settings and restores the old ones.
#pragma once

#include "dataset/error.h"
#include "dataset/format.h"

namespace korvel {

class SettingsGuard {
 public:
  explicit SettingsGuard(const FormatSettings& settings) : saved_(FormatSettings::current()) {
    FormatSettings::current() = settings;
  }
  ~SettingsGuard() { FormatSettings::current() = saved_; }
  SettingsGuard(const SettingsGuard&) = delete;
  SettingsGuard& operator=(const SettingsGuard&) = delete;

 private:
  FormatSettings saved_;
};

// The message of the DataError that f raises; "(none)" when it raises nothing.
template <typename F>
std::string errorOf(F&& f) {
  try {
    f();
  } catch (const DataError& e) {
    return e.what();
  }
  return "(none)";
}

}  // namespace korvel
