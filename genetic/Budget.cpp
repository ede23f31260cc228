#include "genetic/Budget.h"

#include <cmath>
#include <string>

#include "support/Errors.h"
#include "support/Text.h"

namespace netrel {

double LinkBudgetFormula(std::uint16_t n, std::uint16_t m, double cost) {
  // n*n - n is exact in 64 bits for every 16-bit n (32 bits would wrap above 46341 nodes).
  const std::int64_t twicePairs = std::int64_t{n} * n - n;
  const long double pairs = static_cast<long double>(twicePairs) / 2.0L;
  const long double extra = (pairs - m) * static_cast<long double>(cost) / 100.0L;
  const long double whole = std::trunc(extra);
  if (!(whole > -9.2e18L && whole < 9.2e18L)) {
    throw RangeError("Cost (%): " + FormatReal(cost) +
                     " gives a link budget outside the range of whole numbers");
  }
  return static_cast<double>(static_cast<std::int64_t>(whole) + m);
}

}  // namespace netrel
