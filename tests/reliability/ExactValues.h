// Independent values for the exact methods' tests: networks whose links state q beside p, and
// the reliability of complete networks by their own recurrence.
#pragma once

#include <cmath>
#include <vector>

#include "graph/TypesUnit.h"
#include "reliability/AllTReliabCalculation.h"

namespace netrel::testing {

// g with every link failing with q, stated beside p = 1 - q (rounded).
inline Graph WithFailure(Graph g, double q) {
  g.Pr.assign(g.Adj.size(), static_cast<double>(1 - static_cast<long double>(q)));
  g.Q.assign(g.Adj.size(), q);
  return g;
}

// R and 1 - R of K(n) with every link failing with q, by the size k of the component of node 1
// when the network is not connected: 1 - R(K_n) = sum_{k=1}^{n-1} C(n-1, k-1) R(K_k)
// q^(k(n-k)). 1 - R is a sum of non-negative terms; R = 1 - that, so R is exact to about 1e-18
// absolute only.
inline RelValue CompleteByRecurrence(int n, long double q) {
  std::vector<long double> r(n + 1, 1);
  long double lost = 0;
  for (int m = 2; m <= n; ++m) {
    lost = 0;
    long double binomial = 1;  // C(m-1, k-1)
    for (int k = 1; k < m; ++k) {
      lost += binomial * r[k] * std::pow(q, static_cast<long double>(k * (m - k)));
      binomial = binomial * (m - k) / k;
    }
    r[m] = 1 - lost;
  }
  return {r[n], lost};
}

}  // namespace netrel::testing
