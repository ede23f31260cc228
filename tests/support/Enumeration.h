#pragma once

#include "graph/TypesUnit.h"

namespace netrel::testing {

// All-terminal reliability by enumerating every state of the links: the sum of the
// probabilities of the states whose working links connect all nodes, each link working with
// its Pr and failing with its Q where the network states one (else 1 - Pr). Independent of the
// engine; practical up to about 25 links.
long double EnumeratedReliability(const Graph& g);

// The same enumeration giving R and 1 - R, each the sum of the probabilities of its own states
// (those that connect all nodes, and the others), so each is accurate however small.
struct EnumeratedValue {
  long double R = 0, Unreliability = 0;
};
EnumeratedValue Enumerated(const Graph& g);

}  // namespace netrel::testing
