#pragma once

// The engine's own: reached through reliability/Evaluate.h by the front ends.
#ifndef NETREL_RELIABILITY_INTERNALS
#error "reliability/internal/ is the engine's own; include reliability/Evaluate.h instead"
#endif

#include "graph/TypesUnit.h"
#include "reliability/AllTReliabCalculation.h"

namespace netrel {

// CheckRel once CheckNetwork has passed: the same networks and links as the step-by-step
// check, in the same order, without building a fresh network per step.
bool CheckValidNetwork(const Graph& G, RelValue& value, double x, CheckStats* stats);

// The first half of RemovePendants: d[v] := the number of links that node v keeps once the
// pendant nodes have been removed repeatedly, 0 for a node removed; factor is multiplied by
// the reliability of every removed link, in the order of their removal. d gets n + 1 entries.
// failure, when given, gains f (1 - p) for each link removed, f the factor before it: it then
// holds 1 - factor, accurate when the factor is close to 1.
void PendantDegrees(const Graph& G, double& factor, massiv& d, long double* failure = nullptr);

}  // namespace netrel
