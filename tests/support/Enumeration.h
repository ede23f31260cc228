#pragma once

#include "graph/TypesUnit.h"

namespace netrel::testing {

// All-terminal reliability by enumerating every state of the links: the sum of the
// probabilities of the states whose working links connect all nodes. Independent of the
// factoring engine; practical up to about 25 links.
long double EnumeratedReliability(const Graph& g);

}  // namespace netrel::testing
