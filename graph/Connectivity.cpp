#include "graph/Connectivity.h"

#include <string>

#include "support/Errors.h"

namespace netrel {

bool IsConnected(const Graph& G) {
  const int n = NodeCount(G);
  if (n <= 1) return true;
  std::vector<char> reached(n + 1, 0);
  reached[1] = 1;
  int count = 1;
  massiv frontier{1}, next;
  while (!frontier.empty()) {
    next.clear();
    for (int v : frontier) {
      for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
        const int w = G.Adj[k];
        if (!reached[w]) {
          reached[w] = 1;
          next.push_back(static_cast<std::uint16_t>(w));
          ++count;
        }
      }
    }
    frontier.swap(next);
  }
  return count == n;
}

bool Adjacent(const Graph& G, std::uint16_t v, std::uint16_t w) {
  bool found = false;
  for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) found |= G.Adj[k] == w;
  return found;
}

void HopMatrix(const Graph& G, matrix& D) {
  const int n = NodeCount(G);
  if (n < 0) throw RangeError("hop matrix: the network has no Start entry");
  if (n > kMaxDiameterNodes) {
    throw RangeError("hop diameter: " + std::to_string(n) + " nodes exceed the limit of " +
                     std::to_string(kMaxDiameterNodes) + " nodes");
  }
  const std::uint32_t big = static_cast<std::uint32_t>(n) * n;
  D.resize(n + 1);
  for (auto& row : D) row.resize(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      const bool linked = Adjacent(G, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(j));
      D[i][j] = static_cast<std::uint16_t>(linked ? 1 : big);
    }
  }
  // Floyd-Warshall on the upper triangle: the distance of a pair (a, b) lives in
  // D[min][max]. Sums are formed in 32 bits so two markers never wrap.
  auto cell = [&D](int a, int b) -> std::uint16_t& { return a < b ? D[a][b] : D[b][a]; };
  for (int k = 1; k <= n; ++k) {
    for (int i = 1; i <= n; ++i) {
      if (i == k) continue;
      const std::uint32_t ik = cell(i, k);
      for (int j = i + 1; j <= n; ++j) {
        if (j == k) continue;
        const std::uint32_t candidate = ik + cell(k, j);
        if (candidate < D[i][j]) D[i][j] = static_cast<std::uint16_t>(candidate);
      }
    }
  }
}

std::uint16_t Diameter(const Graph& G) {
  const int n = NodeCount(G);
  if (n >= 0 && n < 2) {
    throw RangeError("hop diameter: a network of " + std::to_string(n) +
                     " node(s) has no pair of nodes");
  }
  matrix D;
  HopMatrix(G, D);
  std::uint16_t result = D[1][2];
  for (int i = 1; i <= n - 1; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      if (D[i][j] > result) result = D[i][j];
    }
  }
  return result;
}

}  // namespace netrel
