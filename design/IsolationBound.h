#pragma once

#include <cstdint>

namespace netrel {

// A floor under the unreliability 1 - R of every network a design search may return: any
// connected network on `nodes` nodes with at most `maxLinks` links, each link failing with a
// probability between qLow and qHigh (whatever the diameter, the costs or the kept links).
//
// A network is down whenever some node has lost all of its links. With t_v the chance that
// every link of v fails, the chance that v and w both are cut off is t_v t_w over the failure
// probability of a link they share, at most t_v t_w / qLow; so for any set S of nodes with
// y = sum over S of t_v, Bonferroni's inequality gives
//   P(some node cut off) >= y - y^2 / (2 qLow),
// which grows with y up to qLow and falls back symmetrically after it. The sum over all nodes
// is at least Y = sum_v qLow^(d_v) with degrees as even as the links allow (q^d is convex in
// d; fewer links only raise it). Every t_v is at most qHigh, so adding nodes one by one
// reaches a set whose y lies between Y and Y + qHigh; where Y <= qLow - qHigh / 2 that y is
// within the range where the bound is at least Y - Y^2 / (2 qLow), for every network. A node
// of at most the average degree also gives 1 - R >= qLow^(that degree); the larger of the two
// is taken. Computed in extended precision from non-negative terms, so a floor of 1e-30 keeps
// its digits. 0 for fewer than two nodes or no link.
long double IsolationBound(int nodes, std::int64_t maxLinks, double qLow, double qHigh);

}  // namespace netrel
