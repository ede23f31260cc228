#pragma once

// The engine's own: reached through reliability/Evaluate.h by the front ends.
#ifndef NETREL_RELIABILITY_INTERNALS
#error "reliability/internal/ is the engine's own; include reliability/Evaluate.h instead"
#endif

#include <cstdint>
#include <vector>

#include "graph/TypesUnit.h"
#include "reliability/AllTReliabCalculation.h"
#include "reliability/Evaluate.h"

namespace netrel {

// The two-sided 95 % quantile of the normal law: an interval's half-width in standard errors.
inline constexpr long double kZ95 = 1.959963984540054L;

// An unbiased estimate of R and 1 - R of one network, with the variance of the estimate.
struct TurnipEstimate {
  RelValue value;             // estimates of R and 1 - R, each a mean of non-negative terms
  long double variance = 0;   // of the estimate of 1 - R (0 when the value is exact)
  std::uint64_t samples = 0;  // trajectories taken (0 when the value is exact)
};

// What the rest of the network adds to the block being estimated: the whole network's R is
// rest.R times the block's, its 1 - R is rest.Unreliability + rest.R (1 - R of the block).
// The block stops once the whole 1 - R is known to the relative error asked, its own share of
// the whole variance being share (the blocks estimated after it keep the rest).
struct EstimateSurroundings {
  RelValue rest{1, 0};
  long double share = 1;
};

// Estimates the all-terminal reliability of G by permutation Monte Carlo with the merge
// process (Lomonosov's turnip). Each link is born at an exponential time of rate -ln q, so it
// is up at time 1 with probability p; the network is connected at time 1 exactly when the
// births that join its components come before 1. A trajectory draws the order of births,
// keeps only the links that join two components, and records the rate of the links between
// components at each merge; given that order, the time of the last merge is a sum of
// independent exponentials, whose tail P(T > 1) is computed exactly and is the trajectory's
// estimate of 1 - R (its distribution function at 1 that of R). Given the order, only this
// conditional value varies, which keeps the relative error bounded as q goes to 0.
// Trajectories come in fixed batches of its own seeded stream each (seed, block, batch), merged
// in batch order, so the answer for a seed does not depend on the threads.
// It stops when the 95 % half-width of the whole network's 1 - R (around, see
// EstimateSurroundings) is below options.RelError times that 1 - R: where exact parts dominate
// the whole, the block needs far fewer trajectories than its own 1 - R to that precision.
// terminals (nodes 1..n of G, distinct), when given, asks for k-terminal reliability: the
// network works when they are joined, and a trajectory ends at the merge that joins them.
// Links with q = 0 join their ends at once, links with q = 1 never: a network they leave in one
// piece or in pieces has its exact value. Range error for options out of range, or for a
// network whose links fail so often that the conditional value cannot be computed to full
// precision. Stopped by the calling thread's stop signal. Cost per trajectory: about
// m log n for the merges plus the tail, linear in n times the few last merges that matter.
TurnipEstimate EstimateByTurnip(const Graph& G, const EstimateOptions& options, std::uint64_t seed,
                                std::uint64_t block, std::uint64_t samplesBefore = 0,
                                const EstimateSurroundings& around = {},
                                const std::vector<int>& terminals = {});

// The tail and distribution function at 1 of a sum of independent exponentials whose rates
// are the suffix sums of drops (rate i = drops[i] + .. + drops[k-1], all drops > 0), each from
// non-negative terms where the regime allows. False when neither way reaches full precision.
bool SumOfExponentialsAtOne(const std::vector<long double>& drops, RelValue& value);

}  // namespace netrel
