#include "generate/GenerateKGraphUnit.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "graph/LinkVector.h"
#include "support/Errors.h"

namespace netrel {

namespace {

// The most nodes a tree fits for: n - 1 links within the 32767 links of a network.
constexpr int kMaxGeneratedNodes = kMaxLinks + 1;

long long MaxLinksFor(int n) {
  return std::min<long long>(static_cast<long long>(n) * (n - 1) / 2, kMaxLinks);
}

// Key of the unordered pair {a, b}.
std::uint32_t PairKey(std::uint32_t a, std::uint32_t b) {
  return a < b ? (a << 16) | b : (b << 16) | a;
}

// Links 0..n-2: each step joins a uniformly chosen node outside the tree (first end) to a
// uniformly chosen node inside it. Positions k+1..n of perm hold the tree.
void GrowTree(int n, massiv& fromEnds, massiv& toEnds, RandomSource& rng) {
  massiv perm(n + 1);
  for (int i = 1; i <= n; ++i) perm[i] = static_cast<std::uint16_t>(i);
  std::swap(perm[1], perm[n]);
  for (int k = n - 1; k >= 1; --k) {
    const int u = static_cast<int>(RandomInt(rng, k)) + 1;
    const int w = static_cast<int>(RandomInt(rng, n - k)) + k + 1;
    fromEnds[k - 1] = perm[u];
    toEnds[k - 1] = perm[w];
    std::swap(perm[u], perm[k]);
  }
}

// Links n-1..m-1: pairs drawn until one is neither a loop nor linked already. The set of
// linked pairs answers what a scan of all earlier links would, draw for draw.
void AddFurtherLinks(int n, int m, massiv& fromEnds, massiv& toEnds, RandomSource& rng) {
  std::unordered_set<std::uint32_t> linked;
  linked.reserve(static_cast<std::size_t>(m) * 2);
  for (int t = 0; t < n - 1; ++t) linked.insert(PairKey(fromEnds[t], toEnds[t]));
  for (int i = n; i <= m; ++i) {
    std::uint32_t a, b;
    do {
      a = RandomInt(rng, n) + 1;
      b = RandomInt(rng, n) + 1;
    } while (a == b || linked.count(PairKey(a, b)));
    linked.insert(PairKey(a, b));
    fromEnds[i - 1] = static_cast<std::uint16_t>(a);
    toEnds[i - 1] = static_cast<std::uint16_t>(b);
  }
}

}  // namespace

void CheckRandomGraphRequest(int n, int m) {
  if (n < 1 || n > kMaxGeneratedNodes) {
    throw RangeError("Number of Vertex: " + std::to_string(n) + " is outside 1.." +
                     std::to_string(kMaxGeneratedNodes) + " for a random connected network");
  }
  const long long low = n - 1, high = MaxLinksFor(n);
  if (m < low || m > high) {
    throw RangeError("Number of Edges: " + std::to_string(m) + " is outside " +
                     std::to_string(low) + ".." + std::to_string(high) + " for " +
                     std::to_string(n) + (n == 1 ? " node" : " nodes"));
  }
}

void RandomConnectedGraph(std::uint16_t n, std::uint16_t m, Graph& G, RandomSource& rng,
                          double linkP) {
  CheckRandomGraphRequest(n, m);
  Reseed(rng);
  massiv fromEnds(m), toEnds(m);
  GrowTree(n, fromEnds, toEnds, rng);
  if (m >= n) AddFurtherLinks(n, m, fromEnds, toEnds, rng);
  EdgeListToGraph(n, fromEnds, toEnds, G);
  G.Pr.assign(G.Adj.size(), linkP);
}

}  // namespace netrel
