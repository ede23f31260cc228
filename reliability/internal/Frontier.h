#pragma once

// The engine's own: reached through reliability/Evaluate.h by the front ends.
#ifndef NETREL_RELIABILITY_INTERNALS
#error "reliability/internal/ is the engine's own; include reliability/Evaluate.h instead"
#endif

#include <cstddef>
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
// Any width is taken: the states are keyed by as many 64-bit words as the width needs, and
// the memory limit (support/Stop.h) is what bounds a sweep.

struct FrontierLink {
  int a = 0, b = 0;  // nodes, 1..n
  double p = 0;      // reliability
  double q = 1;      // failure probability, stated on its own (see Graph::Q)
};

struct FrontierStats {
  int Width = 0;                  // largest frontier met
  std::uint64_t PeakStates = 0;   // most states held after one link
  std::uint64_t Transitions = 0;  // states processed over all links
};

// The link order a sweep takes and what it is predicted to cost. The predictions bound the
// sweep from above: after a link the states are partitions of the frontier (at most the Bell
// number of its width) and at most twice the states before it.
struct FrontierPlan {
  std::vector<FrontierLink> order;
  int width = 0;               // largest frontier (0 for a network with no link)
  double predictedStates = 1;  // most states after one link
  double predictedWork = 0;    // states processed over all links
  double predictedBytes = 0;   // the state tables at their largest
};

// Chooses among several orders the one predicted cheapest: breadth-first orders from several
// start nodes, greedy orders that add next the node leaving the fewest nodes with links to
// come, and the orders of a minimum-fill elimination (forward and backward). Cost: about
// n * (boundary nodes) * degree per greedy start, from every node up to 256 nodes and from a
// dozen beyond (none where n times the largest degree passes 5e7); the minimum-fill order, about
// n^2 (degree)^2, only up to 250 nodes with at most 4 links per node. Parallel links are
// taken as they come (one after another in the order). Stopped on the stop signal.
FrontierPlan PlanFrontier(const Graph& G);
// The same choice among the orders whose frontier is at most mostWidth nodes wide, any other
// only where none is. A greedy order is given up as soon as its frontier passes mostWidth, so a
// network far beyond it (a random one of thousands of nodes) is planned in a fraction of the
// time: what a sweep that takes no wider frontier plans with.
FrontierPlan PlanFrontier(const Graph& G, int mostWidth);

// The prediction for a given order (see FrontierPlan).
FrontierPlan PlanOf(int n, std::vector<FrontierLink> order);

// The order of PlanFrontier.
std::vector<FrontierLink> FrontierLinkOrder(const Graph& G);

// Largest frontier of the order of PlanFrontier, or of a given order (0 without links).
int FrontierWidth(const Graph& G);
int FrontierWidth(int n, const std::vector<FrontierLink>& order);

// The check of CheckRel by the frontier method: true when the reliability of G reaches x,
// R then being that reliability, otherwise R = 0. The probability mass not yet known to
// fail bounds the reliability from above, so the check stops once it falls below x.
// Each link fails with LinkFailure (Q when G carries it). Range error when the state tables
// would outgrow the memory limit (named with the width and the states met); Stopped when the
// stop signal or time limit of the thread ends the sweep.
// Cost: time and memory grow with the number of partitions of the frontier (the Bell number of
// its width at most) times the links.
bool FrontierRel(const Graph& G, long double& R, double x, FrontierStats* stats = nullptr);
// The same check, giving R and 1 - R, each summed from non-negative terms, when it passes.
bool FrontierRel(const Graph& G, RelValue& value, double x, FrontierStats* stats = nullptr);
// Plans predicted to process this many states or more are swept in parts, which the threads
// of the evaluation (support/WorkerPool.h, EvaluationThreads) share; the answer is the same
// for any number of threads.
inline constexpr double kFrontierPartsFromWork = 1e6;

// The widest frontier swept with one word per state: 15 nodes of 4 bits each. The sweep pair of
// FrontierConditionals and the counts of FrontierSpanningCounts take no wider frontier.
inline constexpr int kMaxWordWidth = 15;

// How a sweep keys its states: the fastest way its width allows (up to 15 nodes in one word,
// each labelled by its component's first slot), or the keys of any width in every case (the
// second way of computing the same sums, for tests and benchmarks).
enum class FrontierKeys { Fastest, General };

// The same check along a plan made for G, without the input test.
bool FrontierRel(const Graph& G, const FrontierPlan& plan, RelValue& value, double x,
                 FrontierStats* stats = nullptr, FrontierKeys keys = FrontierKeys::Fastest);
// The check of FrontierRel, input test included, along a plan PlanFrontier already made for G
// (so a caller that planned to predict the cost does not plan again). An empty plan: planned
// here as FrontierRel does.
bool PlannedFrontierRel(const Graph& G, const FrontierPlan& plan, RelValue& value, double x);

// One link of a sweep that gives every link's two conditional values: it works with p, fails
// with q, and with `lost` (p + q + lost = 1, each given on its own) takes the network down
// whatever the rest does. Links may run in parallel (a chain of links folded into one is such
// a link: it joins its ends, leaves them apart with its nodes still attached, or cuts a node
// off).
struct ConditionedLink {
  int a = 0, b = 0;  // nodes, 1..n
  long double p = 0, q = 1, lost = 0;
};

// The network of n nodes with one link for each distinct pair of ends among links (ends 1..n,
// distinct), every link at 1/2: what a plan of the sweep or a prediction of its cost reads.
Graph DistinctPairs(int n, const std::vector<ConditionedLink>& links);

// The reliability given one link's state: up when it works, down when it fails, each R and
// 1 - R from non-negative terms; gap = R(up) - R(down), also from non-negative terms (per
// state of the sweep, the difference of whichever of R and 1 - R is the smaller there).
struct LinkConditionals {
  RelValue up, down;
  long double gap = 0;
};

// Every link's conditionals of the connected network of n nodes with the given links, from one
// sweep forward (the probability of each state before each link) and one backward (each
// state's probability of ending connected, and of not). Cost: about three times one sweep, and
// memory for every state of every link (24 bytes each). False, with nothing computed, where
// the frontier is wider than one word keys (15 nodes), where the layers would pass the memory
// limit, or where the network is not connected; Stopped on the stop signal.
bool FrontierConditionals(int n, const std::vector<ConditionedLink>& links,
                          std::vector<LinkConditionals>& out);

// The number of connected spanning subnetworks of G with k links, k = 0 .. links of G, each as
// little-endian 64-bit words without the zero words above its highest (none for 0), by a sweep
// along the frontier's plan whose states carry one count per number of failed links that can
// still end connected; only additions, so the counts are exact. Parallel links (a node's run
// naming the other end more than once) are links of their own. width receives the plan's width.
// False, with nothing computed, where the frontier is wider than one word keys (15 nodes) or
// G is not connected or has fewer than two nodes. Range error before what it holds (the states,
// their counts, the tables) would pass the memory limit; Stopped on the stop signal, polled
// about every million words of counts added. Cost: the sweep's transitions times the counts a
// state carries (up to links - nodes + 2) times the words of a count (PredictCounts).
bool FrontierSpanningCounts(const Graph& G, std::vector<std::vector<std::uint64_t>>& counts,
                            int& width);
// The same along a plan PlanFrontier made for G (so a caller that judged its cost first does not
// plan again).
bool FrontierSpanningCounts(const Graph& G, const FrontierPlan& plan,
                            std::vector<std::vector<std::uint64_t>>& counts, int& width);

// What FrontierSpanningCounts is predicted to cost along a plan for a connected network of n
// nodes (the plan's links those of the network). It takes one link at a time: before link i
// (from 0) its states are predicted as PlanOf predicts them (at most twice those before the
// link before, at most the Bell number of the frontier), each carrying a count for every number
// of failed links it may have had (min(i, links - n + 1) + 1 counts) of as many 56-bit limbs as
// 2^i needs. The states' counts stay well below it on grids: a bound, not an estimate.
struct CountsPrediction {
  double states = 0;     // states processed over all links
  double words = 0;      // words of counts they carry, over all links: the work
  double peakBytes = 0;  // the counts of two successive layers at their largest
};
CountsPrediction PredictCounts(int n, const FrontierPlan& plan);

}  // namespace netrel
