#pragma once

#include <vector>

#include "graph/TypesUnit.h"

namespace netrel {

// An individual of the genetic design: its network and its link vector, which always
// describe the same network.
struct MGraph {
  Graph Gr;
  massiv2 Links;

  friend bool operator==(const MGraph&, const MGraph&) = default;
};

using Pop = std::vector<MGraph>;

// A population with the reliability and hop diameter of each individual, aligned by index.
struct PopPrDiam {
  netrel::Pop Pop;
  massiv2 Pr;
  massiv Diam;
};

}  // namespace netrel
