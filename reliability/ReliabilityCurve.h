#pragma once

#include <vector>

#include "graph/TypesUnit.h"

namespace netrel {

struct CurvePoint {
  double p = 0;         // reliability of every link
  long double rel = 0;  // all-terminal reliability of the network
};

// R(p) of G with every link at reliability p, for samples + 1 values of p evenly spread
// over [0, 1], each computed exactly by CheckRel.
std::vector<CurvePoint> ReliabilityCurve(const Graph& G, int samples);

// R(p) at one p.
long double ReliabilityAt(const Graph& G, double p);

}  // namespace netrel
