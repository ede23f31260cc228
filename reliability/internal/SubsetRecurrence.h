#pragma once

// The engine's own: reached through reliability/Evaluate.h by the front ends.
#ifndef NETREL_RELIABILITY_INTERNALS
#error "reliability/internal/ is the engine's own; include reliability/Evaluate.h instead"
#endif

#include <cstddef>
#include <cstdint>

#include "graph/TypesUnit.h"
#include "reliability/AllTReliabCalculation.h"

namespace netrel {

// Exact all-terminal reliability by a recurrence over the node sets that contain node 1. With
// C(S) the probability that the links inside S connect S, a set S that is not connected has a
// unique component T of node 1, whose links connect T while every link between T and S \ T
// fails:
//   1 - C(S) = sum over T (1 in T, T a proper subset of S) of C(T) prod_{T x (S \ T)} q.
// The cost is 3^(n-1) terms whatever the number of links, which suits dense networks: K16 is
// 1.4e7 terms. Each link may have its own reliability; links at exactly 0 or 1 are exact.
// 1 - C(S) is a sum of non-negative terms, but C(S) is 1 minus it, so the method bounds the
// error it makes (rounding of every term and sum, and the errors of the C(T) it uses) and
// refuses where R or 1 - R would not hold 12 significant digits: where R is small.

inline constexpr int kMaxSubsetNodes = 24;
// Relative error of R and of 1 - R the method vouches for.
inline constexpr double kSubsetRelativeError = 1e-12;

struct SubsetStats {
  std::uint64_t Terms = 0;     // terms of the recurrence summed
  long double ErrorBound = 0;  // bound on the absolute error of R
};

// Terms of the recurrence on n nodes (3^(n-1)) and the memory it holds (about 70 bytes per
// set that contains node 1), for predictions.
double SubsetTerms(int n);
std::size_t SubsetMemory(int n);

// R and 1 - R of G by the recurrence, when it can give both to kSubsetRelativeError: returns
// false (value untouched) where it cannot. Range error for a network that breaks the model,
// for more than kMaxSubsetNodes nodes and beyond the memory limit; polls the stop signal.
bool TrySubsetRel(const Graph& G, RelValue& value, SubsetStats* stats = nullptr);

// The check of CheckRel by the recurrence: true when the reliability of G reaches x, value then
// holding R and 1 - R (R = 0 and 1 - R = 1 otherwise). The whole recurrence runs whatever x.
// Range error as TrySubsetRel, and where the reliability cannot be given to
// kSubsetRelativeError.
bool SubsetRel(const Graph& G, RelValue& value, double x, SubsetStats* stats = nullptr);

}  // namespace netrel
