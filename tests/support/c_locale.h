// Test helper: sets the C library's locale (every category) for as long as it
// exists, as the window library does from the environment at start-up, and
// restores the previous one.
#pragma once

#include <clocale>
#include <string>

namespace korvel::test {

class ScopedCLocale {
 public:
  // ok() tells whether the locale is installed; when it is not, nothing changed.
  explicit ScopedCLocale(const std::string& name) : saved_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
  }
  ~ScopedCLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

}  // namespace korvel::test
