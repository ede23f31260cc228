#pragma once

#include <cstdint>

namespace netrel {

// A floor under the unreliability 1 - R of every network a design search may return: any
// connected network on `nodes` nodes with at most `maxLinks` links, each link failing with a
// probability between qLow and qHigh (whatever the diameter, the costs or the kept links).
//
// A network is down whenever some node has lost all of its links. By Hunter's inequality on a
// star of these events centred on a node c of the most links,
//   P(some node cut off) >= sum_v t_v - sum_{j != c} P(c and j both cut off),
// with t_v the chance that every link of v fails. Both c and j cut off needs every link of c
// but the one they share to fail, at most qHigh^(deg c - 1), so the bound is at least
// (sum_v t_v) (1 - qHigh^(deg c - 1)). The sum is smallest when the degrees are as even as the
// links allow (q^d is convex in d) and every link fails with qLow, and deg c is at least the
// average degree rounded up; fewer links only raise both factors. One node of at most the
// average degree also gives 1 - R >= qLow^(that degree), and the larger of the two is taken.
// Computed in extended precision from non-negative terms, so a floor of 1e-30 keeps its
// digits. 0 for fewer than two nodes or no link.
long double IsolationBound(int nodes, std::int64_t maxLinks, double qLow, double qHigh);

}  // namespace netrel
