#pragma once

#include <vector>

#include "graph/Connectivity.h"
#include "graph/Gtypes.h"
#include "graph/LinkVector.h"
#include "reliability/AllTReliabCalculation.h"

namespace netrel::testing {

// An individual whose network is the decoding of its own link vector.
inline MGraph Individual(const Graph& g) {
  MGraph m;
  GraphToLinks(g, m.Links);
  DecodeMGraph(m);
  return m;
}

inline long double ExactRel(const Graph& g) {
  long double R = 0;
  CheckRel(g, R, 0);
  return R;
}

// A population of the given networks with their exact reliabilities and diameters.
inline PopPrDiam Population(const std::vector<Graph>& networks) {
  PopPrDiam p;
  for (const Graph& g : networks) {
    p.Pop.push_back(Individual(g));
    p.Pr.push_back(static_cast<double>(ExactRel(p.Pop.back().Gr)));
    p.Diam.push_back(Diameter(p.Pop.back().Gr));
  }
  return p;
}

}  // namespace netrel::testing
