#pragma once

#include "graph/TypesUnit.h"
#include "reliability/AllTReliabCalculation.h"

namespace netrel {

// The factoring of CheckRel on the pendant-reduced network (connected, or without nodes):
// returns the bound when the factoring has ended, or stopped because the bound fell below t,
// and adds its steps to stats. Same networks, links and arithmetic, in the same order, as the
// step-by-step factoring, without building a fresh network per step.
long double FactorFast(Graph reduced, double t, CheckStats* stats);

}  // namespace netrel
