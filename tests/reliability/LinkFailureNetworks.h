#pragma once

#include <cstddef>
#include <map>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

#include "graph/TypesUnit.h"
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

// R and 1 - R by enumerating every state of the links, each link failing with LinkFailure
// (its Q when the network carries one) and working with Pr: each sum of its own states.
struct StateSums {
  long double R = 0, Unreliability = 0;
};

inline StateSums EnumerateStates(const Graph& g) {
  const int n = NodeCount(g);
  if (n <= 1) return {1, 0};
  struct Link {
    int a, b;
    long double p, q;
  };
  std::vector<Link> links;
  for (int v = 1; v <= n; ++v) {
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      if (g.Adj[k] > v)
        links.push_back({v, g.Adj[k], g.Pr[k], LinkFailure(g, static_cast<std::size_t>(k))});
    }
  }
  if (links.size() > 24) throw std::invalid_argument("too many links to enumerate");
  StateSums sums;
  std::vector<int> parent(n + 1);
  const auto find = [&parent](int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (unsigned long state = 0; state < (1UL << links.size()); ++state) {
    std::iota(parent.begin(), parent.end(), 0);
    long double probability = 1;
    int components = n;
    for (std::size_t e = 0; e < links.size(); ++e) {
      if (state >> e & 1) {
        probability *= links[e].p;
        const int ra = find(links[e].a), rb = find(links[e].b);
        if (ra != rb) {
          parent[ra] = rb;
          --components;
        }
      } else {
        probability *= links[e].q;
      }
    }
    (components == 1 ? sums.R : sums.Unreliability) += probability;
  }
  return sums;
}

}  // namespace netrel::testing
