#include "design/IsolationBound.h"

#include <algorithm>
#include <cmath>

namespace netrel {

long double IsolationBound(int nodes, std::int64_t maxLinks, double qLow, double qHigh) {
  if (nodes < 2 || maxLinks < 1 || !(qLow > 0)) return 0;
  const std::int64_t n = nodes;
  const std::int64_t links = std::min(maxLinks, n * (n - 1) / 2);
  // Degrees as even as 2 * links allows: r nodes of k + 1, the others of k.
  const std::int64_t k = 2 * links / n, r = 2 * links % n;
  const long double low = qLow, high = qHigh;
  const long double tk = std::pow(low, static_cast<long double>(k));
  const long double isolated =
      static_cast<long double>(n - r) * tk + static_cast<long double>(r) * tk * low;
  const long double pairs =
      isolated <= low - high / 2 ? isolated - isolated * isolated / (2 * low) : 0;
  return std::min<long double>(std::max(pairs, tk), 1);
}

}  // namespace netrel
