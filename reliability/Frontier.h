#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "graph/TypesUnit.h"
#include "reliability/AllTReliabCalculation.h"

namespace netrel {

// Exact all-terminal reliability by a dynamic program over the links in a fixed order.
// A state is the partition of the frontier (the nodes already met that still have links to
// come) into the components their working links have formed so far; its cost grows with the
// frontier width rather than with the number of links, which suits large sparse networks.

inline constexpr int kMaxFrontierWidth = 15;

struct FrontierLink {
  int a = 0, b = 0;  // nodes, 1..n
  double p = 0;      // reliability
};

struct FrontierStats {
  int Width = 0;                  // largest frontier met
  std::uint64_t PeakStates = 0;   // most states held after one link
  std::uint64_t Transitions = 0;  // states processed over all links
};

// The links of G in the order the dynamic program takes them, chosen for a narrow frontier:
// nodes in breadth-first order from the start node that gives the smallest frontier, each
// node's links to earlier nodes in their order.
std::vector<FrontierLink> FrontierLinkOrder(const Graph& G);

// Largest frontier of that order (0 for a network with no link).
int FrontierWidth(const Graph& G);
int FrontierWidth(int n, const std::vector<FrontierLink>& order);

// The check of CheckRel by the frontier method: true when the reliability of G reaches x,
// R then being that reliability, otherwise R = 0. The probability mass not yet known to
// fail bounds the reliability from above, so the check stops once it falls below x.
// Range error when the frontier is wider than kMaxFrontierWidth.
// Cost: time and memory grow with the number of partitions of the frontier (the Bell number of
// its width: 1.4 million states at width 15) times the links.
bool FrontierRel(const Graph& G, long double& R, double x, FrontierStats* stats = nullptr);
// The same check, giving R and 1 - R, each summed from non-negative terms, when it passes.
bool FrontierRel(const Graph& G, RelValue& value, double x, FrontierStats* stats = nullptr);

}  // namespace netrel
