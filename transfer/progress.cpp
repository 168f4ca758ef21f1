#include "transfer/progress.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvel {

namespace {

constexpr bool kLongDoubleIsExtended =
    std::numeric_limits<long double>::radix == 2 && std::numeric_limits<long double>::digits == 64;

__extension__ typedef unsigned __int128 Wide;

// A binary number: mantissa * 2^exponent.
struct Binary {
  Wide mantissa;
  int exponent;
};

int bitLength(Wide a) {
  int length = 0;
  while (a != 0) {
    ++length;
    a >>= 1;
  }
  return length;
}

// Rounds a * 2^e, plus a positive amount below 2^e when `sticky`, to nearest
// (ties to even) with at most `bits` significant bits and no place finer than
// 2^minExponent. Callers give enough bits that a sticky value is never exact.
Binary roundBinary(Wide a, int e, bool sticky, int bits, int minExponent) {
  const int length = bitLength(a);
  const int drop = std::max(length - bits, minExponent - e);
  if (drop <= 0) return {a, e};
  if (drop > length) return {0, e + drop};  // below half of the last place
  const Wide kept = a >> drop;
  const Wide rest = a & ((Wide(1) << drop) - 1);
  const Wide half = Wide(1) << (drop - 1);
  const bool up = rest > half || (rest == half && (sticky || (kept & 1) != 0));
  Binary result{kept + (up ? 1 : 0), e + drop};
  if (bitLength(result.mantissa) > bits) {
    result.mantissa >>= 1;
    ++result.exponent;
  }
  return result;
}

// The extended format's finest place (its smallest subnormal), and the double's.
constexpr int kExtendedMinExponent = -16445;
constexpr int kDoubleMinExponent = -1074;

}  // namespace

int emulatedProgressValue(int k, int n) {
  if (k <= 0) return 0;
  // k / n with at least 66 significant bits and a sticky bit for the remainder.
  const Wide numerator = Wide(static_cast<unsigned>(k)) << 96;
  const Wide divisor = static_cast<unsigned>(n);
  const Binary share =
      roundBinary(numerator / divisor, -96, numerator % divisor != 0, 64, kExtendedMinExponent);
  const Binary product =
      roundBinary(share.mantissa * 100, share.exponent, false, 64, kExtendedMinExponent);
  if (product.exponent >= 0) return static_cast<int>(product.mantissa << product.exponent);
  if (-product.exponent >= 128) return 0;
  return static_cast<int>(product.mantissa >> -product.exponent);
}

double emulatedExtendedProduct(int32_t quantity, double price) {
  if (quantity == 0 || price == 0 || !std::isfinite(price)) {
    return static_cast<double>(quantity) * price;  // exact
  }
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(price), &exponent);
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  const auto magnitude = static_cast<uint64_t>(std::llabs(static_cast<long long>(quantity)));
  const Binary extended =
      roundBinary(Wide(mantissa) * magnitude, exponent - 53, false, 64, kExtendedMinExponent);
  const Binary rounded =
      roundBinary(extended.mantissa, extended.exponent, false, 53, kDoubleMinExponent);
  const double value = std::ldexp(static_cast<double>(rounded.mantissa), rounded.exponent);
  return (quantity < 0) != std::signbit(price) ? -value : value;
}

int progressValue(int k, int n) {
  if constexpr (kLongDoubleIsExtended) {
    const long double share = static_cast<long double>(k) / static_cast<long double>(n);
    const long double percent = share * 100.0L;
    return static_cast<int>(std::floor(percent));
  } else {
    return emulatedProgressValue(k, n);
  }
}

double extendedProduct(int32_t quantity, double price) {
  if constexpr (kLongDoubleIsExtended) {
    return static_cast<double>(static_cast<long double>(quantity) * price);
  } else {
    return emulatedExtendedProduct(quantity, price);
  }
}

}  // namespace korvel
