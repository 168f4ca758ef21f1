// Test fixture: runs a test with the C library's locale set to Turkish, as the
// program runs for its users (the Qt library takes the C locale from the
// environment at start-up). There, printf writes a decimal comma and
// tolower('I') is not 'i'. Skipped where the locale is not installed.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "tests/support/skip.h"

namespace korvel::test {

class TurkishCLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "tr_TR.UTF-8") && !std::setlocale(LC_ALL, "tr_TR.utf8"))
      KORVEL_SKIP("the locale tr_TR.UTF-8 is not installed");
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

}  // namespace korvel::test
