#pragma once

#include <cstddef>

#include "graph/Gtypes.h"
#include "graph/TypesUnit.h"

namespace netrel {

// Link vector: one entry per node pair (1,2), (1,3) .. (1,n), (2,3) .. (n-1,n); an entry
// above 0 is a link of that reliability, anything else no link.

// Nodes of a link vector of L entries: Trunc(sqrt(2L)) + 1 (exact for L = n(n-1)/2).
int LinkVectorNodeCount(std::size_t entries);
// Position of the pair i < j in a link vector of a network with n nodes.
inline std::size_t PairIndex(int n, int i, int j) {
  return static_cast<std::size_t>((i - 1) * (2 * n - i) / 2 + (j - i - 1));
}

// V := the link vector of G (the value of a pair comes from the run of its lower node).
// Range error for a network without a Start entry, more than 362 nodes or a neighbour
// outside 1..n; V is then unchanged.
void GraphToLinks(const Graph& G, massiv2& V);

// G := the network of V, every run ascending. Range error, G unchanged, for a vector whose
// length is not n(n-1)/2 for some n <= 362, or with more than 32767 links.
void LinksToGraph(const massiv2& V, Graph& G);

// M.Gr := the network of M.Links; the same rules as LinksToGraph.
void DecodeMGraph(MGraph& M);

// G := the network of n nodes whose link k joins fromEnds[k] and toEnds[k], every link at 0.5.
// The run of v lists the far ends of the links with v as first end, in list order, then
// those with v as second end. An end outside 1..n is not matched.
void EdgeListToGraph(std::uint16_t n, const massiv& fromEnds, const massiv& toEnds, Graph& G);

}  // namespace netrel
