// The gauge's progress value and the extended-precision line amount.
#include "transfer/progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace korvel {
namespace {

struct ProgressCase {
  int k, n, expected;
};

// The shown value of row k of n, by both computations.
class ProgressValueTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressValueTest, GivesTheWorkedValue) {
  const ProgressCase c = GetParam();
  EXPECT_EQ(progressValue(c.k, c.n), c.expected) << c.k << "/" << c.n;
  EXPECT_EQ(emulatedProgressValue(c.k, c.n), c.expected) << c.k << "/" << c.n;
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, ProgressValueTest,
                         ::testing::Values(ProgressCase{53, 100, 52}, ProgressCase{59, 100, 58},
                                           ProgressCase{52, 100, 52}, ProgressCase{54, 100, 54},
                                           ProgressCase{106, 200, 52}, ProgressCase{118, 200, 58},
                                           ProgressCase{1, 3, 33}, ProgressCase{2, 3, 66},
                                           ProgressCase{1, 101, 0}, ProgressCase{2, 101, 1},
                                           ProgressCase{1, 200, 0}, ProgressCase{2, 200, 1},
                                           // in double these would give 28, 56 and 57
                                           ProgressCase{29, 100, 29}, ProgressCase{57, 100, 57},
                                           ProgressCase{58, 100, 58}, ProgressCase{0, 5, 0},
                                           ProgressCase{1, 1, 100},
                                           ProgressCase{2147483646, 2147483647, 99}));

// The sequence shown over 100 rows: the exact percentage but at 53 and 59.
TEST(ProgressValue, HundredRowsShowThePercentageSaveTwoRows) {
  for (int k = 1; k <= 100; ++k) {
    const int expected = (k == 53 || k == 59) ? k - 1 : k;
    EXPECT_EQ(progressValue(k, 100), expected) << k;
  }
}

// Only the shares 53/100 and 59/100 fall below the exact percentage, and the
// last row always gives 100.
TEST(ProgressValue, ExactPercentageExceptTheTwoShares) {
  for (int n = 1; n <= 1000; ++n) {
    for (int k = 1; k <= n; ++k) {
      const int exact = static_cast<int>(100LL * k / n);
      const bool lower = 100LL * k == 53LL * n || 100LL * k == 59LL * n;
      ASSERT_EQ(progressValue(k, n), lower ? exact - 1 : exact) << k << "/" << n;
    }
    ASSERT_EQ(progressValue(n, n), 100) << n;
  }
}

// The integer computation agrees with the processor's extended format.
TEST(ProgressValue, EmulationAgreesWithTheExtendedFormat) {
  if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP() << "no extended long double";
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> count(1, std::numeric_limits<int>::max());
  for (int i = 0; i < 200000; ++i) {
    const int n = count(random);
    const int k = std::uniform_int_distribution<int>(0, n)(random);
    ASSERT_EQ(emulatedProgressValue(k, n), progressValue(k, n)) << k << "/" << n;
  }
  for (int n = 1; n <= 300; ++n)
    for (int k = 0; k <= n; ++k) ASSERT_EQ(emulatedProgressValue(k, n), progressValue(k, n));
}

// The amount of a line: quantity times price, in the extended format, then a double.
TEST(ExtendedProduct, WorkedValues) {
  EXPECT_EQ(extendedProduct(3, 2.5), 7.5);
  EXPECT_EQ(emulatedExtendedProduct(3, 2.5), 7.5);
  EXPECT_EQ(extendedProduct(3, 0.0), 0.0);
  EXPECT_EQ(emulatedExtendedProduct(7, 0.1), extendedProduct(7, 0.1));
}

TEST(ExtendedProduct, EmulationAgreesWithTheExtendedFormat) {
  if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP() << "no extended long double";
  std::mt19937_64 random(1254);
  std::uniform_int_distribution<int32_t> quantity(std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max());
  std::uniform_int_distribution<uint64_t> bits;
  int doubleRoundingSeen = 0;
  for (int i = 0; i < 300000; ++i) {
    const int32_t q = i % 3 == 0 ? static_cast<int32_t>(i % 1000) : quantity(random);
    double price = 0;
    if (i % 2 == 0) {
      price = std::uniform_real_distribution<double>(-1e6, 1e6)(random);
    } else {
      uint64_t b = bits(random);
      std::memcpy(&price, &b, sizeof price);
      if (!std::isfinite(price)) continue;
    }
    const double expected = extendedProduct(q, price);
    ASSERT_EQ(std::bit_cast<uint64_t>(emulatedExtendedProduct(q, price)),
              std::bit_cast<uint64_t>(expected))
        << q << " * " << price;
    if (expected != static_cast<double>(q) * price) ++doubleRoundingSeen;
  }
  // The sample reaches products where the two roundings differ from one.
  EXPECT_GT(doubleRoundingSeen, 0);
}

}  // namespace
}  // namespace korvel
