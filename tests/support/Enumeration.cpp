/*
 * Sums the probabilities of all 2^links link states, using a union-find to tell the connected
 * states from the rest. Each state starts from n single-node pieces, and a working link that joins
 * two pieces lowers the count by one. A final count of 1 adds the state's probability to R, any
 * other count to Unreliability.
 */
#include "tests/support/Enumeration.h"

#include <numeric>
#include <stdexcept>
#include <vector>

#include "tests/support/Networks.h"

namespace netrel::testing {

namespace {

// Returns the root of x, pointing nodes on the way at their grandparents so that later searches
// are shorter.
int Find(std::vector<int>& parent, int x) {
  while (parent[x] != x) x = parent[x] = parent[parent[x]];
  return x;
}

}  // namespace

long double EnumeratedReliability(const Graph& g) { return Enumerated(g).R; }

EnumeratedValue Enumerated(const Graph& g) {
  const int n = NodeCount(g);
  if (n <= 1) return {1.0L, 0.0L};
  // A link fails with its own failure probability where the network states one (Q).
  struct Link {
    int a, b;
    long double p, q;
  };
  std::vector<Link> links;
  for (int v = 1; v <= n; ++v)
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k)
      if (g.Adj[k] > v) {
        const long double p = g.Pr[k];
        links.push_back({v, g.Adj[k], p, g.Q.empty() ? 1 - p : g.Q[static_cast<std::size_t>(k)]});
      }
  // At most 2^30 states, so the shift below also fits an unsigned long of 32 bits.
  if (links.size() > 30) throw std::invalid_argument("too many links to enumerate");
  EnumeratedValue total;
  std::vector<int> parent(n + 1);
  for (unsigned long state = 0; state < (1UL << links.size()); ++state) {
    std::iota(parent.begin(), parent.end(), 0);
    long double probability = 1;
    int components = n;
    for (std::size_t e = 0; e < links.size(); ++e) {
      if (state >> e & 1) {
        probability *= links[e].p;
        const int ra = Find(parent, links[e].a), rb = Find(parent, links[e].b);
        if (ra != rb) {
          parent[ra] = rb;
          --components;
        }
      } else {
        probability *= links[e].q;
      }
    }
    (components == 1 ? total.R : total.Unreliability) += probability;
  }
  return total;
}

}  // namespace netrel::testing
