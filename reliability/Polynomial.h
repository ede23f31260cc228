#pragma once

#include <string>
#include <vector>

#include "graph/TypesUnit.h"

namespace netrel {

// The reliability polynomial of a network whose links share one reliability p:
// R(p) = sum over k of N_k p^k (1 - p)^(m - k), N_k the number of sets of k links that connect
// every node. The counts do not depend on p, so one computation answers every p.
struct ReliabilityPolynomial {
  int links = 0;                    // m
  std::vector<std::string> counts;  // N_0 .. N_m, decimal (they grow to 2^m)
  int width = 0;  // the most nodes the frontier sweep kept open at once (0: the node sweep)
};

// The counts by a sweep along the frontier method's link order whose states carry one whole
// number per count of failed links (reliability/internal/Frontier.h), where the frontier is at
// most 15 nodes wide; otherwise, and for a network in pieces, by a sweep over the nodes with
// big integers (reliability/internal/TerminalSweep.h). A network with no node or one node has
// N_0 = 1. Range error when its states would exceed the memory limit; Stopped on the stop
// signal. Cost: the frontier method's transitions times up to m - n + 2 counts of about m / 64
// words each: a 12 x 12 grid in seconds.
ReliabilityPolynomial SpanningPolynomial(const Graph& G);

// R(p) and 1 - R(p) from the counts, each a sum of non-negative terms: 1 - R(p) sums
// (C(m, k) - N_k) p^k q^(m - k), so both keep full relative precision. q is the failure
// probability that goes with p.
struct PolynomialValue {
  long double reliability = 0, unreliability = 1;
};
PolynomialValue EvaluatePolynomial(const ReliabilityPolynomial& polynomial, double p, double q);

// The most nodes the sweep over the nodes (SpanningPolynomial's way beyond the frontier's
// counts) keeps open at once on G, known before it runs: its states grow with it like the ways
// of splitting that many nodes into groups. Cost: O(m log n).
int SpanningPolynomialWidth(const Graph& G);
// The widest node sweep taken as within reach: 10 open nodes have at most 115975 states.
inline constexpr int kPolynomialReachWidth = 10;
// The most states the frontier's counts are predicted to process within reach: a 10 x 10 grid
// is predicted 7e6 and takes a fraction of a second; K12 is predicted 1.3e7 and takes seconds.
inline constexpr double kPolynomialReachWork = 1e7;
// Why SpanningPolynomial is not within reach of G, in a few words; empty when it is: where the
// frontier's counts take G, their plan predicts at most kPolynomialReachWork states processed;
// elsewhere the node sweep keeps at most kPolynomialReachWidth nodes open. Cost: that of
// planning the frontier, as PredictCosts does (reliability/ReliabilityMethod.h).
std::string PolynomialOutOfReach(const Graph& G);

}  // namespace netrel
