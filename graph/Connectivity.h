#pragma once

#include <cstdint>

#include "graph/TypesUnit.h"

namespace netrel {

// True when every node is reached from node 1 by following the runs (breadth first).
// A network with no node, or one node, is connected.
bool IsConnected(const Graph& G);

// True when w stands in the run of v (the run of w is not consulted).
bool Adjacent(const Graph& G, std::uint16_t v, std::uint16_t w);

// D := (n + 1) x (n + 1) hop matrix whose upper triangle (1 <= i < j <= n) holds the hop
// distance of i and j, or the marker n*n when j cannot be reached. Range error for more
// than 255 nodes.
void HopMatrix(const Graph& G, matrix& D);

// Largest cell of the hop matrix's upper triangle: the hop diameter of a connected network,
// n*n for one that is not connected. Range error for fewer than 2 or more than 255 nodes.
std::uint16_t Diameter(const Graph& G);

}  // namespace netrel
