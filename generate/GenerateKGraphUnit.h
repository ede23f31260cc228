#pragma once

#include <cstdint>

#include "graph/TypesUnit.h"
#include "support/Random.h"

namespace netrel {

// Range error, with a message stating the allowed range, unless n >= 1 and
// n - 1 <= m <= min(n(n-1)/2, 32767).
void CheckRandomGraphRequest(int n, int m);

// G := a random connected network of n nodes and m links, every link at reliability linkP: a
// random spanning tree grown from node 1, then further random links between unlinked pairs.
// The generator is reseeded at every call; linkP changes no draw. Requests outside the limits
// raise the range error.
void RandomConnectedGraph(std::uint16_t n, std::uint16_t m, Graph& G, RandomSource& rng,
                          double linkP = 0.5);

}  // namespace netrel
