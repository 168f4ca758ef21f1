// Arithmetic of the transfers that is fixed to the extended floating-point
// format (64-bit significand, rounding to nearest, ties to even): the gauge's
// progress value and the amount of a stock-quantity line.
#pragma once

#include <cstdint>

namespace korvel {

// The progress value after the row at position k (1-based) of n rows: the share
// k / n rounded to the extended format, times 100 rounded to the extended
// format, rounded down. Equals the exact percentage floor(100k/n) except for
// the shares 53/100 and 59/100, which give one less. Requires 0 <= k, 1 <= n.
int progressValue(int k, int n);

// quantity * price, the product rounded to the extended format and then to a
// double.
double extendedProduct(int32_t quantity, double price);

// The same two computations done with integers only, giving the same results
// on any platform; progressValue and extendedProduct use them where long
// double is not the extended format.
int emulatedProgressValue(int k, int n);
double emulatedExtendedProduct(int32_t quantity, double price);

}  // namespace korvel
