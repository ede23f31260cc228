#pragma once

#include <string>
#include <utility>
#include <vector>

#include "graph/TypesUnit.h"

namespace netrel {

// Texts of a network for people, as the representation window shows them.

// The 0/1 adjacency matrix, one line per node, entries separated by blanks.
std::string AdjacencyMatrixText(const Graph& G);

// The links, one "v - w" per line with v < w, in ascending order.
std::string LinkListText(const Graph& G);

// The breadth-first spanning tree from node 1 in nested brackets, "1 (2 (4 5) 3)", each node
// followed by its children in ascending order; then the links outside the tree. Nodes that
// node 1 does not reach start trees of their own.
std::string BracketText(const Graph& G);

// Each link once as (v, w) with v < w, ascending.
std::vector<std::pair<int, int>> SortedLinks(const Graph& G);

}  // namespace netrel
