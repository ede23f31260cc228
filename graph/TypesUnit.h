#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "support/Text.h"

namespace netrel {

// Dynamic arrays of the network model. std::vector gives the value semantics the model
// needs: copies of networks, individuals and populations never share elements.
using massiv = std::vector<std::uint16_t>;  // offsets, neighbours, node lists, diameters
using massiv2 = std::vector<double>;        // link reliabilities, link vectors, fitness
using matrix = std::vector<massiv>;         // hop matrix, (n + 1) x (n + 1)
using RealMatrix = std::vector<massiv2>;    // reliability matrix of the conversions

// A network in compressed adjacency form. Node v (1..n, n = Start.size() - 1) has the run
// Adj[Start[v-1] .. Start[v]-1]; Pr[k] is the reliability of the link Adj[k] stands for.
// Every link stands in the runs of both ends with the same reliability; runs need not be
// sorted. A default network is empty: not even a Start entry (n = -1).
// Q, when not empty, holds beside each Pr[k] the failure probability of the same link, stated
// on its own: 1 - Pr[k] loses the digits of a link at 0.999999 (or of two parallel links merged
// into one), Q[k] keeps them. Empty Q means every link fails with 1 - Pr[k].
struct Graph {
  massiv Start;
  massiv Adj;
  massiv2 Pr;
  massiv2 Q = {};

  friend bool operator==(const Graph&, const Graph&) = default;
};

// Number of nodes of a network: entries of Start minus one.
inline int NodeCount(const Graph& g) { return static_cast<int>(g.Start.size()) - 1; }
// Number of links: each is stored twice.
inline int LinkCount(const Graph& g) { return static_cast<int>(g.Adj.size() / 2); }
inline int Degree(const Graph& g, int v) { return g.Start[v] - g.Start[v - 1]; }
// Failure probability of the link that entry k stands for.
inline double LinkFailure(const Graph& g, std::size_t k) {
  return g.Q.empty() ? 1 - g.Pr[k] : g.Q[k];
}

// The reliability and failure probability that every link of g shares, both compared; none
// when two links differ in either, or g has no link. Cost: O(links).
inline std::optional<Probability> SharedReliability(const Graph& g) {
  if (g.Pr.empty()) return std::nullopt;
  const Probability first{g.Pr[0], LinkFailure(g, 0)};
  for (std::size_t k = 1; k < g.Pr.size(); ++k) {
    if (g.Pr[k] != first.value || LinkFailure(g, k) != first.complement) return std::nullopt;
  }
  return first;
}

// Limits that follow from the 16-bit widths of the model.
inline constexpr int kMaxLinkVectorNodes = 362;  // n(n-1)/2 must fit in 16 bits
inline constexpr int kMaxDiameterNodes = 255;    // the marker n*n must fit in 16 bits
inline constexpr int kMaxLinks = 32767;          // 2 entries per link in 16-bit offsets

}  // namespace netrel
