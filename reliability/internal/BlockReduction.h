#pragma once

// The engine's own: reached through reliability/Evaluate.h by the front ends.
#ifndef NETREL_RELIABILITY_INTERNALS
#error "reliability/internal/ is the engine's own; include reliability/Evaluate.h instead"
#endif

#include "graph/TypesUnit.h"
#include "reliability/AllTReliabCalculation.h"

namespace netrel {

// A network after the reductions that keep the all-terminal reliability up to a factor:
// R(input) = factor.R * R(network), and
// 1 - R(input) = factor.Unreliability + factor.R * (1 - R(network)).
struct ReducedNetwork {
  Graph network;          // carries Q beside Pr for every link
  RelValue factor{1, 0};  // R and 1 - R of the factor, each from non-negative terms
};

// Range error when G carries failure probabilities (Q) that are not one per entry of Pr or
// lie outside 0..1.
void CheckFailures(const Graph& G);

// Reduces G to a fixed point by three rules, in any order until none applies:
//  - parallel links a-b (p1, q1), (p2, q2) become one with q = q1 q2, p = p1 + q1 p2;
//  - a node x of degree 2 with links a-x (p1, q1), x-b (p2, q2) is folded: the factor gains
//    f = p1 + q1 p2 (failure q1 q2), and a link a-b with p = p1 p2 / f, q = (p1 q2 + q1 p2) / f
//    takes its place (every working pair of the two links connects a and b; the new link
//    works with the probability that both do, given that x stays connected);
//  - a node of degree 1 goes with its link, the factor gaining that link's p (failure q).
// Failure probabilities come from LinkFailure, so links given by q keep their digits. A network
// that cannot connect (a fold or a pendant link with probability 0, or a node cut off) reduces
// to one node with factor {0, 1}. A network without links between its nodes other than one
// node stays as it is. Nodes keep their relative order.
// Range error from CheckFailures. Cost: linear in the size of G (a few hash look-ups per link and
// per rule applied).
ReducedNetwork ReduceNetwork(const Graph& G);

}  // namespace netrel
