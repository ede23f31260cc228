// Contraction and deletion of one link. The order in which the result's runs are written
// decides the next link the factoring chooses, so it is kept exactly as described in each
// routine.
#include <cstdint>

#include "reliability/AllTReliabCalculation.h"

namespace netrel {

namespace {

// Two parallel links as one: works when either works. Formed in extended precision from the
// two stored values and stored as a 64-bit value.
double Parallel(double first, double second) {
  const long double a = first, b = second;
  return static_cast<double>((a + b) - a * b);
}

// Sequential writer of the result's Adj and Pr.
struct RunWriter {
  Graph& out;
  std::uint16_t q = 0;

  void Write(int neighbour, double p) {
    out.Adj[q] = static_cast<std::uint16_t>(neighbour);
    out.Pr[q] = p;
    ++q;
  }
};

// (a) u's own links except u-v, each merged with v's link to the same neighbour; (b) then
// v's links to neighbours that u does not have.
void WriteMergedRun(const Graph& G, int u, int v, const massiv& s, RunWriter& w) {
  const std::uint32_t none = static_cast<std::uint32_t>(G.Adj.size());
  for (int k = G.Start[u - 1]; k < G.Start[u]; ++k) {
    const int x = G.Adj[k];
    if (x == v) continue;
    const std::uint32_t f = FindLink(G, v, x);
    w.Write(s[x], f < none ? Parallel(G.Pr[k], G.Pr[f]) : G.Pr[k]);
  }
  for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
    const int x = G.Adj[k];
    if (x == u || FindLink(G, u, x) < none) continue;
    w.Write(s[x], G.Pr[k]);
  }
}

// A common neighbour j: its links to u and v become one, in the place of the entry for u.
void WriteCommonNeighbourRun(const Graph& G, int j, int u, int v, const massiv& s, RunWriter& w) {
  int t = G.Start[j - 1];
  while (G.Adj[t] != v && t + 1 < G.Start[j]) ++t;  // the first entry for v
  for (int k = G.Start[j - 1]; k < G.Start[j]; ++k) {
    const int x = G.Adj[k];
    if (x == v) continue;
    w.Write(s[x], x == u ? Parallel(G.Pr[k], G.Pr[t]) : G.Pr[k]);
  }
}

}  // namespace

std::uint32_t FindLink(const Graph& G, int v, int w) {
  std::uint32_t found = static_cast<std::uint32_t>(G.Adj.size());
  for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
    if (G.Adj[k] == w) found = static_cast<std::uint32_t>(k);
  }
  return found;
}

int NodeRole(const Graph& G, int j, int u, int v) {
  if (j == u) return 1;
  if (j == v) return 2;
  int count = 0;
  for (int k = G.Start[j - 1]; k < G.Start[j]; ++k) {
    if (G.Adj[k] == u || G.Adj[k] == v) ++count;
  }
  return count == 2 ? 3 : 4;
}

void ContractLink(const Graph& G, int u, int v, Graph& out) {
  const int n = NodeCount(G);
  massiv s(n + 1);
  for (int i = 1; i <= n; ++i) s[i] = static_cast<std::uint16_t>(i < v ? i : i == v ? u : i - 1);

  Graph result;
  result.Start.assign(n, 0);
  result.Adj.resize(G.Adj.size());
  result.Pr.resize(G.Pr.size());
  RunWriter w{result};
  for (int j = 1; j <= n; ++j) {
    switch (NodeRole(G, j, u, v)) {
      case 1:
        WriteMergedRun(G, u, v, s, w);
        break;
      case 2:
        continue;  // v has no run of its own in the result
      case 3:
        WriteCommonNeighbourRun(G, j, u, v, s, w);
        break;
      default:
        for (int k = G.Start[j - 1]; k < G.Start[j]; ++k) w.Write(s[G.Adj[k]], G.Pr[k]);
    }
    result.Start[s[j]] = w.q;
  }
  result.Adj.resize(w.q);
  result.Pr.resize(w.q);
  out = std::move(result);
}

void DeleteLink(const Graph& G, int u, int v, Graph& out) {
  const std::uint32_t none = static_cast<std::uint32_t>(G.Adj.size());
  const std::uint32_t pu = FindLink(G, u, v);
  const std::uint32_t pv = FindLink(G, v, u);
  if (pu >= none || pv >= none) return;  // not a stored link: out keeps what it held

  const int a = pu < pv ? u : v;
  const int b = pu < pv ? v : u;
  const int n = NodeCount(G);
  Graph result;
  result.Start.resize(n + 1);
  for (int i = 0; i <= n; ++i) {
    result.Start[i] = static_cast<std::uint16_t>(G.Start[i] - (i >= a) - (i >= b));
  }
  result.Adj.reserve(G.Adj.size() - 2);
  result.Pr.reserve(G.Pr.size() - 2);
  for (std::uint32_t k = 0; k < none; ++k) {
    if (k == pu || k == pv) continue;
    result.Adj.push_back(G.Adj[k]);
    result.Pr.push_back(G.Pr[k]);
  }
  out = std::move(result);
}

}  // namespace netrel
