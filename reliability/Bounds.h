#pragma once

#include <vector>

#include "graph/TypesUnit.h"

namespace netrel {

// Certified bounds on the all-terminal reliability R of a network and on its unreliability
// 1 - R. Each of the four is computed on its own from non-negative terms, so a bound on a
// 1 - R of 1e-15 keeps its digits; none is 1 minus another.
struct Bounds {
  long double reliabilityLow = 0;
  long double reliabilityHigh = 1;
  long double unreliabilityLow = 0;
  long double unreliabilityHigh = 1;
};

// How much work the bounds take. Quick: the exact parts, then the cut, star, cycle and tree
// bounds once per block. Refined: also factoring on links of the minimum cut, about a thousand
// links' worth of leaves in all (none for a thousand links, sixteen for fifty), which closes
// the bounds on networks whose lightest cuts are few.
enum class BoundsEffort { Quick, Refined };

// Bounds that hold for every network and every link's p and q:
//   reliabilityLow <= R <= reliabilityHigh and unreliabilityLow <= 1 - R <= unreliabilityHigh.
// The exact parts come first: R is the product over the blocks, and the series, parallel and
// pendant reductions are exact, so a series-parallel network gets its exact value (up to a
// widening of 2^-40 relative that covers the rounding). What remains of a block is bounded
// by cuts below (its minimum cut; the stars of its nodes, disjoint and pairwise) and by the
// Lomonosov-Polesskii cycle and edge-disjoint spanning trees above (Bounds.cpp proves each).
// A network in pieces has R = 0; none or one node R = 1. Range error for a network that breaks
// the model. Cost: its minimum cut and a floor on its other cuts by flows between nearby
// sets, a few per node (milliseconds for a thousand links).
Bounds ReliabilityBounds(const Graph& G, BoundsEffort effort = BoundsEffort::Refined);

// The same for k-terminal reliability, that the terminals (nodes 1..n, distinct) are joined:
// below 1 - R the stars of terminals, above it edge-disjoint trees that join them and, on a
// connected network, the all-terminal bounds. No terminals or every node: the all-terminal
// bounds; one terminal: R = 1. Range error for a terminal out of range or given twice.
Bounds ReliabilityBounds(const Graph& G, const std::vector<int>& terminals,
                         BoundsEffort effort = BoundsEffort::Refined);

}  // namespace netrel
