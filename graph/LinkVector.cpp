#include "graph/LinkVector.h"

#include <cmath>
#include <string>

#include "support/Errors.h"

namespace netrel {

namespace {

void CheckNodeCount(int n, const char* routine) {
  if (n < 0) throw RangeError(std::string(routine) + ": the network has no Start entry");
  if (n > kMaxLinkVectorNodes) {
    throw RangeError(std::string(routine) + ": " + std::to_string(n) +
                     " nodes exceed the limit of " + std::to_string(kMaxLinkVectorNodes) +
                     " nodes for a link vector");
  }
}

Graph BuildFromLinks(const massiv2& V) {
  const std::size_t L = V.size();
  if (L > 65341) {
    throw RangeError("link vector of " + std::to_string(L) + " entries exceeds the limit of " +
                     std::to_string(kMaxLinkVectorNodes) + " nodes (65341 entries)");
  }
  const int n = LinkVectorNodeCount(L);
  if (static_cast<std::size_t>(n) * (n - 1) / 2 != L) {
    throw RangeError("link vector of " + std::to_string(L) +
                     " entries: the length is not n(n-1)/2 for any node count n");
  }
  std::size_t c = 0;
  for (double e : V) c += e > 0;
  if (c > static_cast<std::size_t>(kMaxLinks)) {
    throw RangeError("link vector with " + std::to_string(c) + " links exceeds the limit of " +
                     std::to_string(kMaxLinks) + " links");
  }
  // Pairs are visited in vector order, so each row of the matrix fills ascending.
  RealMatrix W(n + 1, massiv2(n + 1, 0.0));
  std::size_t p = 0;
  for (int i = 1; i <= n - 1; ++i) {
    for (int j = i + 1; j <= n; ++j, ++p) {
      if (V[p] > 0) W[i][j] = W[j][i] = V[p];
    }
  }
  Graph G;
  G.Start.assign(n + 1, 0);
  G.Adj.resize(2 * c);
  G.Pr.resize(2 * c);
  std::size_t q = 0;
  for (int v = 1; v <= n; ++v) {
    G.Start[v] = G.Start[v - 1];
    for (int w = 1; w <= n; ++w) {
      if (W[v][w] > 0) {
        ++G.Start[v];
        G.Adj[q] = static_cast<std::uint16_t>(w);
        G.Pr[q] = W[v][w];
        ++q;
      }
    }
  }
  return G;
}

}  // namespace

int LinkVectorNodeCount(std::size_t entries) {
  const auto twice = static_cast<std::int32_t>(2 * entries);
  return static_cast<int>(std::trunc(std::sqrt(static_cast<long double>(twice)))) + 1;
}

void GraphToLinks(const Graph& G, massiv2& V) {
  const int n = NodeCount(G);
  CheckNodeCount(n, "GraphToLinks");
  RealMatrix W(n + 1, massiv2(n + 1, 0.0));
  for (int v = 1; v <= n; ++v) {
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const int w = G.Adj[k];
      if (w < 1 || w > n) {
        throw RangeError("GraphToLinks: neighbour " + std::to_string(w) + " of node " +
                         std::to_string(v) + " is outside 1.." + std::to_string(n));
      }
      W[v][w] = G.Pr[k];
    }
  }
  massiv2 result;
  result.reserve(static_cast<std::size_t>(n) * (n > 0 ? n - 1 : 0) / 2);
  for (int i = 1; i <= n - 1; ++i) {
    for (int j = i + 1; j <= n; ++j) result.push_back(W[i][j]);
  }
  V = std::move(result);
}

void LinksToGraph(const massiv2& V, Graph& G) { G = BuildFromLinks(V); }

void DecodeMGraph(MGraph& M) { M.Gr = BuildFromLinks(M.Links); }

void EdgeListToGraph(std::uint16_t n, const massiv& fromEnds, const massiv& toEnds, Graph& G) {
  const std::size_t L = std::min(fromEnds.size(), toEnds.size());
  if (L > static_cast<std::size_t>(kMaxLinks)) {
    throw RangeError("edge list of " + std::to_string(L) + " links exceeds the limit of " +
                     std::to_string(kMaxLinks) + " links");
  }
  // Degree count first, then each run is filled in the order the lists give: links with
  // v as first end, then links with v as second end.
  massiv start(n + 1, 0);
  for (std::size_t k = 0; k < L; ++k) {
    if (fromEnds[k] >= 1 && fromEnds[k] <= n) ++start[fromEnds[k]];
    if (toEnds[k] >= 1 && toEnds[k] <= n) ++start[toEnds[k]];
  }
  for (int v = 1; v <= n; ++v) start[v] = static_cast<std::uint16_t>(start[v] + start[v - 1]);
  massiv adj(start[n]);
  massiv fill(start.begin(), start.end() - 1);  // next write position of each run
  for (std::size_t k = 0; k < L; ++k) {
    if (fromEnds[k] >= 1 && fromEnds[k] <= n) adj[fill[fromEnds[k] - 1]++] = toEnds[k];
  }
  for (std::size_t k = 0; k < L; ++k) {
    if (toEnds[k] >= 1 && toEnds[k] <= n) adj[fill[toEnds[k] - 1]++] = fromEnds[k];
  }
  G.Start = std::move(start);
  G.Pr.assign(adj.size(), 0.5);
  G.Adj = std::move(adj);
}

}  // namespace netrel
