#pragma once

#include <cmath>
#include <cstddef>
#include <map>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

#include "graph/TypesUnit.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel::testing {

// The network of FromLinks with every link given by its failure probability: Q holds q as
// stated, Pr holds 1 - q rounded to double (the digits Q keeps and Pr loses).
inline Graph FromFailures(int n, const LinkList& links, const std::vector<double>& failures) {
  std::vector<double> pr;
  for (double q : failures) pr.push_back(1 - q);
  Graph g = FromLinks(n, links, pr);
  std::map<std::pair<int, int>, double> qOf;
  for (std::size_t k = 0; k < links.size(); ++k) {
    qOf[links[k]] = failures[k];
    qOf[{links[k].second, links[k].first}] = failures[k];
  }
  for (int v = 1; v <= n; ++v) {
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) g.Q.push_back(qOf.at({v, g.Adj[k]}));
  }
  return g;
}

// R and 1 - R by enumerating every state of the links, each link failing with its Q where the
// network carries one.
using StateSums = EnumeratedValue;
inline StateSums EnumerateStates(const Graph& g) { return Enumerated(g); }

// A cycle of m links connects when at most one link fails: R = p^m + m q p^(m-1), and
// 1 - R = sum over k >= 2 of C(m, k) q^k p^(m-k), each a sum of non-negative terms.
inline StateSums CycleByHand(int m, long double p, long double q) {
  StateSums s;
  s.R = std::pow(p, m) + m * q * std::pow(p, m - 1);
  long double choose = m * (m - 1) / 2.0L;  // C(m, 2)
  for (int k = 2; k <= m; ++k) {
    s.Unreliability += choose * std::pow(q, k) * std::pow(p, m - k);
    choose = choose * (m - k) / (k + 1);
  }
  return s;
}

}  // namespace netrel::testing
