// The main of every test program: runs its tests and tells ctest with exit
// code 77 when none failed but some were skipped (no test server, a locale or
// a tool missing), so that ctest reports the program as skipped, not passed.
// A failure still ends with 1, skipped cases or not.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0) return 77;
  return result;
}
