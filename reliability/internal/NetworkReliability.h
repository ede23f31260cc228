#pragma once

// The engine's own: reached through reliability/Evaluate.h by the front ends.
#ifndef NETREL_RELIABILITY_INTERNALS
#error "reliability/internal/ is the engine's own; include reliability/Evaluate.h instead"
#endif

#include <vector>

#include "graph/TypesUnit.h"
#include "reliability/Evaluate.h"
#include "reliability/ReliabilityMethod.h"

namespace netrel {

// The split of Evaluate (reliability/Evaluate.h), which every caller goes through.
using NetworkEvaluation = Evaluation;

// All-terminal reliability of G as the product over its blocks, each evaluated by method
// (Auto chooses per block). R and 1 - R are each kept from non-negative terms, so both have
// full relative precision. With x > 0 the check stops as soon as the blocks done so far leave
// the product below x. A network that is not connected has R = 0 (reached only for x <= 0);
// no node or one node has R = 1. Range error for a network that breaks the model, or for a
// block beyond the limits of its method. Cost: linear in the size of G for the split, then
// each block's method on the block alone.
NetworkEvaluation EvaluateNetwork(const Graph& G, RelMethod method, double x);

// The same under a whole request: RelMethod::Estimate estimates every block that the exact
// reductions leave (bridges and reduction factors stay exact), and Auto with
// FallbackToEstimate estimates a block beyond the exact methods' reach. The estimates of the
// blocks are independent: their product is unbiased, its variance follows to first order.
NetworkEvaluation EvaluateNetwork(const Graph& G, const EvaluationRequest& request);

// k-terminal reliability of G estimated whole (no split: blocks that hold no terminal still
// matter to those that do), for RelMethod::Estimate with two or more terminals of G.
NetworkEvaluation EstimateTerminals(const Graph& G, const std::vector<int>& terminals,
                                    const EvaluationRequest& request);

// G taken apart into its blocks. Links are numbered in the order of their lower ends' runs
// (link i is the i-th entry k of node v with Adj[k] > v, v ascending).
struct BlockSplit {
  std::vector<int> linkOf;    // per entry of G: its link
  std::vector<int> blockOf;   // per link: its block
  std::vector<Graph> blocks;  // nodes numbered in the order of G, runs in the order of G
  std::vector<std::vector<int>> entryLinks;  // per block, per entry: its link
};
// Cost: linear in the size of G.
BlockSplit SplitIntoBlocks(const Graph& G);

// The blocks of G as networks (a bridge is a block of one link), each with its nodes numbered
// in the order of their ids, and the number of connected pieces of G (nodes without links
// count). Linear in the size of G.
std::vector<Graph> BlocksOf(const Graph& G);
int ConnectedPieces(const Graph& G);

}  // namespace netrel
