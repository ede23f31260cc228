#pragma once

#include <cstdint>

#include "graph/TypesUnit.h"

namespace netrel {

// A reliability and its complement, the unreliability 1 - R. Each is accumulated from
// non-negative terms, so each keeps its relative precision however small it is.
struct RelValue {
  long double R = 0;
  long double Unreliability = 1;
};

// Counters of one reliability check, for benchmarks and tests.
struct CheckStats {
  std::uint64_t FactorSteps = 0;  // calls of the factoring step
};

// The all-terminal reliability check. Returns true when the reliability of G reaches the
// required value x; R is then that reliability (80-bit), otherwise R = 0.
//   x = 0: the exact evaluation ("Original"), always runs to the end.
//   x > 0: the cumulative evaluation ("Cumulative"), stops as soon as x is out of reach; when
//          it passes, R equals the exact evaluation's value bit for bit.
// A disconnected network has reliability 0: the check passes only for x <= 0; so does a
// network with a pendant link at reliability 0. A network with no node or one node has
// reliability 1 (a record without Start entries counts as the network without nodes).
// The check passes when R >= x. The early stop of x > 0 waits until the bound lies below x by
// more than its rounding error, so it never contradicts the exact value.
// Raises RangeError for a network that breaks the model (offsets, neighbours outside 1..n,
// loops, parallel or one-sided links, reliabilities outside 0..1) or exceeds the 16-bit
// limits of the factoring (32766 nodes, 32767 links).
// The factoring reuses scratch space per recursion depth and changes the networks in place;
// it builds the same networks and chooses the same links as CheckRelStepByStep, so both take
// the same number of steps; each link carries its failure probability beside its reliability,
// and the mass of the branches that connect and of those that fail are kept apart, so R and
// 1 - R are accurate where the step-by-step bound (1 minus the failed mass) is not.
// Cost: exponential in the links left after the reductions; memory linear in the network times
// the depth of the factoring tree (at most the nodes left after the pendant removal).
bool CheckRel(const Graph& G, long double& R, double x, CheckStats* stats = nullptr);
// The same check, giving R and 1 - R when it passes (R = 0 and 1 - R = 1 otherwise).
bool CheckRel(const Graph& G, RelValue& value, double x, CheckStats* stats = nullptr);

// The check as it was first built: the routines below, one fresh network per step, and an
// input test that sorts all entries by their pair (same faults, same messages as CheckNetwork).
// The readable reference that CheckRel is compared with, in tests and benchmarks. Its R is
// f times the bound, 1 minus the failed mass, so it keeps about 19 digits relative to 1 only.
bool CheckRelStepByStep(const Graph& G, long double& R, double x, CheckStats* stats = nullptr);

// The input test of the check: RangeError for a network that breaks the model or exceeds the
// 16-bit limits of the factoring (see CheckRel). A record without Start entries passes when
// it has no links either.
void CheckNetwork(const Graph& G);
// The same test without the factoring's node limit: every network the model holds (65535
// nodes, 32767 links) passes when well formed.
void CheckModel(const Graph& G);

// Exact reliability of a network of at most five nodes, by closed forms. RangeError for two
// nodes without a link and for more than five nodes.
double SmallGraphRel(const Graph& G);

// Position of the last entry w in the run of v, or G.Adj.size() when there is none.
std::uint32_t FindLink(const Graph& G, int v, int w);

// Relation of node j to the link u-v being contracted: 1 = u, 2 = v, 3 = common neighbour of
// u and v, 4 = any other node.
int NodeRole(const Graph& G, int j, int u, int v);

// out := G with v merged into u (u < v); links that become parallel are merged into one.
void ContractLink(const Graph& G, int u, int v, Graph& out);
// out := G without the link u-v; out is untouched when u-v is not stored in both runs.
void DeleteLink(const Graph& G, int u, int v, Graph& out);

// out := G without pendant nodes (removed repeatedly) and without nodes left with no link,
// renumbered; factor is multiplied by the reliability of every removed link.
void RemovePendants(const Graph& G, double& factor, Graph& out);
// out := G after series reductions until no node of degree 2 is left; factor is multiplied
// by p1 + p2 - p1*p2 of every reduction.
void SeriesReduce(const Graph& G, long double& factor, Graph& out);
// out := G without node x, whose two links went to a and b, with a link a-b of reliability q
// (combined in parallel with an existing a-b link).
void BypassNode(const Graph& G, int x, int a, int b, long double q, Graph& out);

}  // namespace netrel
