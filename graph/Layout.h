#pragma once

#include <vector>

#include "graph/TypesUnit.h"

namespace netrel {

struct Point {
  double x = 0, y = 0;
};

// Positions of the nodes of a network for drawing, in [0, 1] x [0, 1]; entry v - 1 is node v.
// Small networks sit on a circle in node order; larger ones get a force-directed layout,
// started from the circle so the same network always looks the same.
std::vector<Point> NetworkLayout(const Graph& G);

inline constexpr int kCircleLayoutMaxNodes = 12;

}  // namespace netrel
