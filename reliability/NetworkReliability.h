#pragma once

#include <vector>

#include "graph/TypesUnit.h"
#include "reliability/ReliabilityMethod.h"

namespace netrel {

// One block of a network: a 2-connected piece, or a bridge (a block of one link).
struct BlockReport {
  int nodes = 0;
  int links = 0;
  RelMethod method = RelMethod::Factoring;  // the method that evaluated it (never Auto)
  long double reliability = 0;
  long double unreliability = 1;
};

// The reliability of a whole network, evaluated block by block.
struct NetworkEvaluation {
  bool reached = false;           // the reliability reaches the required value
  long double reliability = 0;    // R when reached, else 0
  long double unreliability = 1;  // 1 - R when reached, else 1; accurate however small
  int components = 0;             // connected pieces of the network (nodes without links count)
  int bridges = 0;                // blocks of one link
  int largestBlockNodes = 0;      // 0 when every block is a bridge
  int largestBlockLinks = 0;
  // The blocks evaluated, in the order they were taken; a stopped cumulative check lists only
  // those it reached. Empty for a network that is not connected.
  std::vector<BlockReport> blocks;

  int BlockCount() const { return static_cast<int>(blocks.size()); }
};

// All-terminal reliability of G as the product over its blocks, each evaluated by method
// (Auto chooses per block). R and 1 - R are each kept from non-negative terms, so both have
// full relative precision. With x > 0 the check stops as soon as the blocks done so far leave
// the product below x. A network that is not connected has R = 0 (reached only for x <= 0);
// no node or one node has R = 1. Range error for a network that breaks the model, or for a
// block beyond the limits of its method. Cost: linear in the size of G for the split, then
// each block's method on the block alone.
NetworkEvaluation EvaluateNetwork(const Graph& G, RelMethod method, double x);

// The check of a whole network as the workbench runs it under a method: factoring on the whole
// network, as it always has (the compared design run keeps its bits and steps), any other
// method block by block. True when the reliability reaches x, R then being that reliability.
bool CheckNetworkBy(RelMethod method, const Graph& G, long double& R, double x);

}  // namespace netrel
