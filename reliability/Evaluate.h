#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graph/TypesUnit.h"
#include "reliability/Bounds.h"
#include "reliability/ReliabilityMethod.h"

namespace netrel {

// The one way into the reliability engine: every command of the window and the command line,
// the design run and the R(p) curve ask their question of a network here.
//
//   Evaluation e = Evaluate(g, {.Method = RelMethod::Auto, .Required = 0.9});
//   if (e.reached) Show(e.reliability, e.unreliability);

// How the network is taken apart before a method sees it.
enum class EvaluationSplit {
  Blocks,  // block by block (2-connected pieces and bridges), Auto choosing per block
  Whole,   // the method on the network as it is (factoring: the workbench's reference check,
           // whose steps and bits the compared design run keeps)
};

// How far the estimate (RelMethod::Estimate) samples.
struct EstimateProgress {
  std::uint64_t samples = 0;  // trajectories taken so far, over all blocks
  // Of the whole 1 - R as the block being estimated leaves it (that block's share of the
  // interval); infinity before a spread.
  double relativeHalfWidth = 0;
};

struct EstimateOptions {
  // Stop once the 95 % half-width of the whole network's 1 - R (exact parts and estimated
  // blocks together) is below this fraction of it (0 < E < 1).
  double RelError = 0.01;
  // The most trajectories per estimated block; 0: no cap. Given alone (RelError 0), exactly
  // this many.
  std::uint64_t Samples = 0;
  std::optional<std::uint64_t> Seed = {};  // none: a seed from the clock, reported in the answer
  int Threads = 0;                         // 0: one per core; the answer does not depend on it
  std::function<void(const EstimateProgress&)> Progress = {};  // after each round of batches
};

struct EvaluationRequest {
  RelMethod Method = RelMethod::Auto;
  // The required value x. 0: the exact evaluation ("Original"); above 0: the cumulative one,
  // which stops once x is out of reach and, when it passes, gives the exact value.
  double Required = 0;
  EvaluationSplit Split = EvaluationSplit::Blocks;
  // Auto only: a block beyond the exact methods' reach (ExactOutOfReach, or refused by its
  // method for its size) is estimated instead of refused; the answer then says so.
  bool FallbackToEstimate = false;
  EstimateOptions Estimate = {};  // for RelMethod::Estimate and the fallback
  // Also the certified bounds (Evaluation::bounds), taken before the method. With a required
  // value above 0 that the upper bound on R already misses, the bounds answer alone: not
  // reached, and no method runs (Evaluation::decidedByBounds).
  bool WithBounds = false;
  BoundsEffort BoundsWork = BoundsEffort::Refined;
  // The nodes that must be joined (numbers 1..n, distinct). Empty, or every node: all-terminal
  // reliability. Two or more of fewer than all: k-terminal reliability, by a sweep over the
  // whole network (Auto and Frontier) or estimated over it (Estimate); the other methods are
  // all-terminal only. The bounds (WithBounds) then bound the k-terminal reliability.
  std::vector<int> Terminals = {};
  // Threads that the evaluation of one large block may spread its sweep over (0: one per core).
  // The answer does not depend on it. A caller that evaluates several networks at once on its
  // own threads leaves it at 1.
  int Threads = 1;
};

// An estimate with its 95 % interval: never an exact value.
struct EstimateReport {
  long double reliability = 0;  // unbiased estimates of R and 1 - R
  long double unreliability = 1;
  long double unreliabilityLow = 0;  // the 95 % interval of 1 - R
  long double unreliabilityHigh = 1;
  std::uint64_t samples = 0;   // trajectories over all estimated blocks
  std::uint64_t seed = 0;      // the seed that repeats it
  int blocks = 0;              // blocks estimated (the others are exact factors)
  std::string fallbackReason;  // why auto estimated, empty when the estimate was asked for
  // Part of the interval (or the point value) lay outside the bounds computed beside it and was
  // cut to them: the bounds are certain, the interval only likely.
  bool clippedToBounds = false;
};

// One block of a network: a 2-connected piece, or a bridge (a block of one link).
struct BlockReport {
  int nodes = 0;
  int links = 0;
  RelMethod method = RelMethod::Factoring;  // the method that evaluated it (never Auto)
  long double reliability = 0;
  long double unreliability = 1;
  FrontierSummary frontier;  // the plan swept, where the frontier method took the block
};

// The answer. R and 1 - R are each kept from non-negative terms, so both have full relative
// precision however small.
struct Evaluation {
  bool reached = false;           // the reliability reaches the required value (R >= x)
  long double reliability = 0;    // R when reached, else 0
  long double unreliability = 1;  // 1 - R when reached, else 1
  // The method that took the network: one row of the table when every block it evaluated used
  // it, Auto when they differ.
  RelMethod method = RelMethod::Factoring;
  double seconds = 0;  // wall time of the evaluation
  int terminals = 0;   // k of a k-terminal evaluation; 0 for all nodes
  // The split, filled by EvaluationSplit::Blocks only.
  int components = 0;         // connected pieces (nodes without links count)
  int bridges = 0;            // blocks of one link
  int largestBlockNodes = 0;  // 0 when every block is a bridge
  int largestBlockLinks = 0;
  // The blocks evaluated, in the order they were taken; a stopped cumulative check lists only
  // those it reached. Empty for a network that is not connected.
  std::vector<BlockReport> blocks;
  // Set when any block was estimated: reliability and unreliability above are then the
  // estimate's point values, not exact.
  std::optional<EstimateReport> estimate;
  std::optional<Bounds> bounds;  // when the request asked for them
  bool decidedByBounds = false;  // not reached by the upper bound on R, without a method
  // The widest plan the frontier method swept (of the whole network, or of its blocks).
  FrontierSummary frontier;

  int BlockCount() const { return static_cast<int>(blocks.size()); }
  // Blocks of more than one link that method evaluated.
  int BlocksBy(RelMethod m) const;
};

// R and 1 - R made one reading: each kept within 0..1 and the larger of the two taken as 1
// minus the smaller, which holds the digits. Sums of non-negative terms may overshoot by a few
// units in the last place (R 1.0000000000000001 where 1 - R is 1e-26); after this R + U = 1 as
// far as long double can hold it and neither leaves 0..1. NaN stays NaN.
void SettleComplements(long double& reliability, long double& unreliability);

// All-terminal reliability of G under the request. A network that is not connected has R = 0
// (reached only for x <= 0); no node or one node has R = 1. R and 1 - R are settled as
// SettleComplements says, except on the whole network by an exact method (the design run's
// check), whose R is the method's own, kept within 0..1. Range error for a network that
// breaks the model, or for a block (or, whole, the network) beyond the limits of its method;
// Stopped when the calling thread's stop signal is raised; the memory limit of support/Stop
// applies to every method. Cost: linear in the size of G for the split, then each block's
// method on the block alone.
Evaluation Evaluate(const Graph& G, const EvaluationRequest& request);

// The request of a design run's check (and of the R(p) curve) under a method: factoring on the
// whole network, as the workbench has always checked its candidates, any other method block by
// block.
EvaluationRequest DesignCheck(RelMethod method, double required);

}  // namespace netrel
