// Pendant and series reductions: each leaves a smaller network whose reliability, times a
// factor, is that of the input. Run order of the results is kept as described, because the
// factoring chooses its next link by scanning Adj.
#include <cstdint>

#include "reliability/AllTReliabCalculation.h"
#include "reliability/internal/FastFactoring.h"

namespace netrel {

namespace {

using Real = long double;

// Follows the chain of pendant nodes that starts at pos inward, multiplying factor by the
// reliability of every link it removes; d holds the remaining degrees, 0 marks a removed
// node. failure, when given, gains the mass that each removed link loses.
void RemoveChain(const Graph& G, int pos, massiv& d, double& factor, long double* failure) {
  int idx = pos;
  while (d[idx] == 1) {
    int k = G.Start[idx - 1];
    while (k < G.Start[idx] && d[G.Adj[k]] == 0) ++k;
    if (k == G.Start[idx]) return;  // a run that disagrees with its degree
    const int y = G.Adj[k];
    if (failure) {
      *failure += factor * (G.Q.empty() ? 1 - static_cast<Real>(G.Pr[k]) : G.Q[k]);
    }
    factor = factor * G.Pr[k];
    d[idx] = 0;
    --d[y];
    idx = y;
  }
}

}  // namespace

void PendantDegrees(const Graph& G, double& factor, massiv& d, long double* failure) {
  const int n = NodeCount(G);
  d.resize(n + 1);
  for (int j = 1; j <= n; ++j) d[j] = static_cast<std::uint16_t>(Degree(G, j));
  for (int pos = 1; pos <= n; ++pos) RemoveChain(G, pos, d, factor, failure);
}

void RemovePendants(const Graph& G, double& factor, Graph& out) {
  const int n = NodeCount(G);
  if (n < 0) {
    out = G;
    return;
  }
  massiv d;
  PendantDegrees(G, factor, d);

  massiv number(n + 1);
  Graph result;
  result.Start.assign(1, 0);
  for (int j = 1; j <= n; ++j) {
    if (d[j] == 0) continue;
    number[j] = static_cast<std::uint16_t>(result.Start.size());
    result.Start.push_back(static_cast<std::uint16_t>(result.Start.back() + d[j]));
  }
  result.Adj.reserve(result.Start.back());
  result.Pr.reserve(result.Start.back());
  for (int j = 1; j <= n; ++j) {
    if (d[j] == 0) continue;
    for (int k = G.Start[j - 1]; k < G.Start[j]; ++k) {
      if (d[G.Adj[k]] == 0) continue;
      result.Adj.push_back(number[G.Adj[k]]);
      result.Pr.push_back(G.Pr[k]);
    }
  }
  out = std::move(result);
}

void BypassNode(const Graph& G, int x, int a, int b, long double q, Graph& out) {
  const int n = NodeCount(G);
  massiv m(n + 1);
  for (int i = 1; i <= n; ++i) m[i] = static_cast<std::uint16_t>(i < x ? i : i == x ? 0 : i - 1);

  const std::uint32_t f = FindLink(G, a, b);
  const bool linked = f < G.Adj.size();
  if (linked) q = 1 - (1 - static_cast<Real>(G.Pr[f])) * (1 - q);
  const double stored = static_cast<double>(q);

  Graph result;
  result.Start.assign(n, 0);
  const std::size_t size = G.Adj.size() - (linked ? 4 : 2);
  result.Adj.reserve(size);
  result.Pr.reserve(size);
  auto write = [&result](int neighbour, double p) {
    result.Adj.push_back(static_cast<std::uint16_t>(neighbour));
    result.Pr.push_back(p);
  };
  for (int i = 1; i <= n; ++i) {
    if (i == x) continue;
    const bool end = i == a || i == b;
    const int other = i == a ? b : a;
    // A new link takes the first place in the runs of a and b; a combined one stays in the
    // place of the existing a-b entries.
    if (end && !linked) write(m[other], stored);
    for (int k = G.Start[i - 1]; k < G.Start[i]; ++k) {
      const int y = G.Adj[k];
      if (end && y == x) continue;
      write(m[y], end && linked && y == other ? stored : G.Pr[k]);
    }
    result.Start[m[i]] = static_cast<std::uint16_t>(result.Adj.size());
  }
  out = std::move(result);
}

void SeriesReduce(const Graph& G, long double& factor, Graph& out) {
  Graph work = G;
  for (;;) {
    const int n = NodeCount(work);
    int x = 1;
    while (x <= n && Degree(work, x) != 2) ++x;
    if (x > n) break;
    const int first = work.Start[x - 1], last = work.Start[x] - 1;
    const Real p1 = work.Pr[first], p2 = work.Pr[last];
    const Real either = (p1 + p2) - p1 * p2;
    factor = either * factor;
    // When both links always fail the branch has no weight left and any q will do.
    const Real q = either != 0 ? (p1 * p2) / either : 0;
    Graph next;
    BypassNode(work, x, work.Adj[first], work.Adj[last], q, next);
    work = std::move(next);
  }
  out = std::move(work);
}

}  // namespace netrel
