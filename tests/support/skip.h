// Skipping a test whose environment lacks something (the test server, a
// locale, an X tool). Under tools/test, which provides all of them and sets
// KORVEL_NO_SKIP, the test fails instead: nothing may be skipped there.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace korvel::test {

inline bool skipsAreFailures() {
  const char* value = std::getenv("KORVEL_NO_SKIP");
  return value && *value && std::string(value) != "0";
}

}  // namespace korvel::test

// KORVEL_SKIP("why" << detail): skips the test, or fails it under tools/test.
#define KORVEL_SKIP(message)                                                            \
  do {                                                                                  \
    if (::korvel::test::skipsAreFailures()) FAIL() << "may not skip here: " << message; \
    GTEST_SKIP() << message;                                                            \
  } while (false)
