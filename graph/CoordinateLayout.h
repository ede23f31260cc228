#pragma once

#include <vector>

#include "graph/Layout.h"
#include "graph/TypesUnit.h"

namespace netrel {

// Drawing positions in [0, 1] x [0, 1] (y downwards, entry v - 1 for node v) from the
// coordinates a file gives, their proportions kept. Geographic coordinates are longitude and
// latitude: north goes up and a degree of longitude shrinks with the latitude. A node
// without coordinates (NaN) sits among its placed neighbours, or in the middle.
std::vector<Point> CoordinateLayout(const Graph& G, std::vector<Point> coordinates,
                                    bool geographic);

}  // namespace netrel
