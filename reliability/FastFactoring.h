#pragma once

#include "graph/TypesUnit.h"
#include "reliability/AllTReliabCalculation.h"

namespace netrel {

// CheckRel once CheckNetwork has passed: the same outcome as the step-by-step check, with the
// same networks, links and arithmetic in the same order, without building a fresh network
// per step.
bool CheckValidNetwork(const Graph& G, long double& R, double x, CheckStats* stats);

// The first half of RemovePendants: d[v] := the number of links that node v keeps once the
// pendant nodes have been removed repeatedly, 0 for a node removed; factor is multiplied by
// the reliability of every removed link, in the order of their removal. d gets n + 1 entries.
void PendantDegrees(const Graph& G, double& factor, massiv& d);

}  // namespace netrel
