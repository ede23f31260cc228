#pragma once

#include <string>
#include <vector>

#include "graph/TypesUnit.h"

namespace netrel {

// The reliability polynomial of a network whose links share one reliability p:
// R(p) = sum over k of N_k p^k (1 - p)^(m - k), N_k the number of sets of k links that connect
// every node. The counts do not depend on p, so one computation answers every p. Parallel links
// (a node's run naming the other end more than once) count as links of their own: m is every
// link of G.
struct ReliabilityPolynomial {
  int links = 0;                    // m
  std::vector<std::string> counts;  // N_0 .. N_m, decimal (they grow to 2^m)
  int width = 0;  // the most nodes the frontier sweep kept open at once (0: the node sweep)
};

// The counts by a sweep along the frontier method's link order whose states carry one whole
// number per count of failed links (reliability/internal/Frontier.h), where the frontier is at
// most 15 nodes wide; otherwise by a sweep over the nodes with big integers
// (reliability/internal/TerminalSweep.h). A network with no node or one node has N_0 = 1; one
// of two nodes or more in pieces has every N_k = 0 (no sweep). Range error before its states or
// its counts would pass the memory limit; Stopped on the stop signal, within milliseconds (the
// sweeps and the conversion of the counts to decimal poll it). Cost: the frontier method's
// transitions times up to m - n + 2 counts of about m / 56 words each (PredictCounts): a 12 x 12
// grid in about 8 s (0.6 GB), K13 in about 33 s (1.4 GB), on one core of 2025. The memory limit
// bounds what the sweep holds; the process adds its own few MiB.
ReliabilityPolynomial SpanningPolynomial(const Graph& G);

// R(p) and 1 - R(p) from the counts, each a sum of non-negative terms: 1 - R(p) sums
// (C(m, k) - N_k) p^k q^(m - k), so both keep full relative precision. q is the failure
// probability that goes with p. Stopped on the stop signal.
struct PolynomialValue {
  long double reliability = 0, unreliability = 1;
};
PolynomialValue EvaluatePolynomial(const ReliabilityPolynomial& polynomial, double p, double q);

// The most nodes the sweep over the nodes (SpanningPolynomial's way beyond the frontier's
// counts) keeps open at once on G, known before it runs: its states grow with it like the ways
// of splitting that many nodes into groups. Cost: O(m log n).
int SpanningPolynomialWidth(const Graph& G);

// How far SpanningPolynomial is taken before it runs, judged by the sweep it would run: the
// frontier's counts by what their plan predicts, the node sweep by its width. A network with at
// most one node or in pieces is always within reach.
enum class PolynomialReach {
  // The window, which wants the curve in about a second: the frontier plan's predicted states
  // processed (FrontierPlan::predictedWork) at most kPolynomialReachWork, the node sweep at most
  // kPolynomialReachWidth nodes wide.
  Window,
  // netrel poly, which may run minutes: the frontier's counts predicted (PredictCounts) to
  // process at most kCommandPolynomialReachStates states carrying at most
  // kCommandPolynomialReachWords words of counts, the node sweep at most
  // kCommandPolynomialReachWidth nodes wide.
  Command,
};

// The widest node sweep taken as within reach of the window: 10 open nodes have at most 115975
// states.
inline constexpr int kPolynomialReachWidth = 10;
// The most states the frontier's counts are predicted to process within reach of the window: a
// 10 x 10 grid is predicted 7e6 and takes a fraction of a second; K12 is predicted 1.3e7 and
// takes seconds.
inline constexpr double kPolynomialReachWork = 1e7;

// The command's reach, from measurements of netrel poly on one core (2025; the sweep is not
// threaded). PredictCounts bounds the sweep from above: on grids the states and words met stay
// 15-50 times below it, on complete networks and long strips they come close. A state takes
// about 0.6 us, a word of counts about 3 ns where the states' counts do not fit the caches, so
// each limit alone stands for up to about ten minutes:
//   K12:      8.1e6 states, 4.2e8 words predicted:    4 s, 0.2 GB
//   K13:      5.4e7 states, 6.2e9 words:             33 s, 1.4 GB
//   K14:      3.8e8 states, 5.5e10 words: within reach, but it passes a memory limit of 6 GB
//             (refused after 78 s, at 4.4 GB)
//   12 x 12:  2.1e8 states, 4.2e10 words:            8-11 s, 0.56 GB (the largest square grid)
//   12 x 15:  5.0e8 states, 1.5e11 words:            32 s, 1.2 GB (12 x 16 is beyond)
//   2 x 5000: 3.0e4 states, 1.3e10 words:            35 s, 0.07 GB
//   8 x 200:  1.2e7 states, 3.0e11 words: beyond (it takes 318 s, 1.6 GB)
//   13 x 13:  1.5e9 states, 3.9e11 words: beyond
// Whether one within reach fits the memory limit is for the sweep's own check to say.
inline constexpr double kCommandPolynomialReachStates = 1e9;
inline constexpr double kCommandPolynomialReachWords = 2e11;
// The widest node sweep within reach of the command: 11 open nodes take K11 in about 45 s
// (0.5 GB) and a 10 x 10 grid in about 110 s (0.25 GB); K12, 12 wide, has six times K11's states.
inline constexpr int kCommandPolynomialReachWidth = 11;

// Why SpanningPolynomial is not within the reach of G, in a few words ("its sweep keeps 41 nodes
// open at once (at most 11 are within reach)"); empty when it is. Cost: that of planning the
// frontier, as PredictCosts does (reliability/ReliabilityMethod.h); Stopped on the stop signal.
std::string PolynomialOutOfReach(const Graph& G, PolynomialReach reach = PolynomialReach::Window);

// SpanningPolynomial where G is within reach, along the plan judged; otherwise at once the range
// error "the reliability polynomial is out of reach: " and why.
ReliabilityPolynomial SpanningPolynomial(const Graph& G, PolynomialReach reach);

}  // namespace netrel
