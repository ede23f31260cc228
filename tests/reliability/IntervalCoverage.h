#pragma once

// How many of a run of independent confidence intervals may miss the value they estimate
// before the run tells that their level is not what they say. Each interval of level 1 - miss
// misses on its own with probability miss, so the misses of n intervals follow the binomial law
// B(n, miss): a count outside the range below is a rare event for a sound interval, and a count
// that too wide an interval (too few misses) or too narrow a one (too many) makes likely.

#include <cmath>
#include <vector>

namespace netrel::testing {

struct MissRange {
  int fewest = 0, most = 0;
};

// The misses of `intervals` sound intervals fall in [fewest, most] with probability at least
// 1 - alpha: fewest is the largest count with P(X < fewest) below alpha / 2, most the smallest
// with P(X > most) below alpha / 2 (X of law B(intervals, miss)). For 200 intervals at 95 %
// and alpha 1e-4 that is 1..24 (the tails 3.5e-5 and 2.6e-5).
inline MissRange MissesWithin(int intervals, double miss, double alpha) {
  std::vector<long double> pmf(static_cast<std::size_t>(intervals) + 1);
  pmf[0] = std::pow(1.0L - miss, static_cast<long double>(intervals));
  for (int k = 1; k <= intervals; ++k) {
    pmf[k] = pmf[k - 1] * static_cast<long double>(intervals - k + 1) / k * miss / (1 - miss);
  }
  MissRange range{0, intervals};
  long double below = 0;  // P(X < fewest + 1)
  while (range.fewest < intervals && below + pmf[range.fewest] < alpha / 2) {
    below += pmf[range.fewest++];
  }
  long double above = 0;  // P(X > most - 1)
  while (range.most > 0 && above + pmf[range.most] < alpha / 2) above += pmf[range.most--];
  return range;
}

}  // namespace netrel::testing
