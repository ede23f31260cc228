#pragma once

#include <vector>

#include "graph/TypesUnit.h"
#include "reliability/ReliabilityMethod.h"

namespace netrel {

struct CurvePoint {
  double p = 0;         // reliability of every link
  long double rel = 0;  // all-terminal reliability of the network
};

// R(p) of G with every link at reliability p, for samples + 1 values of p evenly spread
// over [0, 1], each computed exactly: by CheckRel on the whole network with factoring (the
// workbench's own method), block by block with the other methods. Samples below 1 count as 1:
// the two ends of the curve.
std::vector<CurvePoint> ReliabilityCurve(const Graph& G, int samples,
                                         RelMethod method = RelMethod::Factoring);

// R(p) at one p.
long double ReliabilityAt(const Graph& G, double p, RelMethod method = RelMethod::Factoring);

}  // namespace netrel
