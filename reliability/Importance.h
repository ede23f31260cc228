#pragma once

#include <utility>
#include <vector>

#include "graph/TypesUnit.h"
#include "reliability/Evaluate.h"

namespace netrel {

// What one link is worth to the reliability of its network.
struct LinkImportance {
  int u = 0, v = 0;     // its ends, u < v, numbered as the network numbers its nodes
  double p = 0, q = 0;  // its reliability and failure probability
  // Birnbaum importance dR/dp = R(the link works) - R(the link fails): how far R moves per
  // unit of the link's reliability.
  long double birnbaum = 0;
  // R(the link never fails) - R = q x birnbaum: what making it perfect gains.
  long double gain = 0;
  // 1 - R once the link has failed (as if removed), to full relative precision: what losing
  // it costs.
  long double unreliabilityWithout = 1;
};

struct ImportanceReport {
  Evaluation evaluation;              // of the network as it is
  std::vector<LinkImportance> links;  // most important first; equal ones by (u, v)
};

// The importance of every link of G. Inside a block the links fall into chains (a path
// through nodes of no other link; a link between two branch nodes is a chain of one), and
// each chain's block is needed twice: with the chain joining its ends and broken once. Under
// auto or the frontier method one sweep forward and one backward over the block, its chains
// folded into links, give both for every chain at once; where that sweep cannot take a block
// (auto would take the subsets, another method was asked for, the frontier is wider than 15
// nodes, its layers pass the memory limit) the block is evaluated by method twice per chain.
// The other blocks enter as their product. R and 1 - R of each variant come from
// non-negative terms, and a difference is taken on the side of the smaller values (1 - R where
// R is above 1/2), so a link of a highly reliable network keeps its digits. A network that is
// not connected has every importance 0. threads: 0 for one per core (for the evaluations chain
// by chain). Errors and the stop signal as for Evaluate. Cost: one evaluation of G, then per
// block about three sweeps or two evaluations per chain.
ImportanceReport LinkImportances(const Graph& G, RelMethod method = RelMethod::Auto,
                                 int threads = 0);

// One link added by BestAdditions, and the network's reliability once it is in.
struct LinkAddition {
  int u = 0, v = 0;  // u < v
  long double reliability = 0, unreliability = 1;
};

// The k links that raise R the most, chosen one at a time: each round tries every candidate
// pair not yet linked (candidates: pairs (u, v) of node numbers; empty, every pair), with a
// link of reliability p and failure probability q, and keeps the one of the lowest 1 - R
// (values within 1e-12 of each other
// count as equal: the lowest (u, v)). Fewer than k when the candidates run out. threads as
// above. Range error for a candidate naming a node G does not have. Cost: one evaluation of
// the grown network per candidate and round.
std::vector<LinkAddition> BestAdditions(const Graph& G, int k, double p, double q,
                                        RelMethod method = RelMethod::Auto, int threads = 0,
                                        const std::vector<std::pair<int, int>>& candidates = {});

// G with a link u-v of reliability p and failure probability q added (1 <= u, v <= nodes of
// G, u != v, no link u-v yet).
Graph WithLink(const Graph& G, int u, int v, double p, double q);

}  // namespace netrel
