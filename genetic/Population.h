#pragma once

#include <cstdint>
#include <functional>

#include "genetic/CandidateEvaluation.h"
#include "graph/Gtypes.h"
#include "support/Random.h"
#include "support/WorkerPool.h"

namespace netrel {

// Range error unless n nodes can have a hop diameter (2..255 nodes).
void CheckDiameterNodes(int n);
// Range error when the budget E lies below the m links that every generated network has:
// no candidate could ever meet it.
void CheckBudgetReachable(std::uint16_t m, double E);

// What InitPopulation tells its caller as it goes; each may throw to end the call (a stop
// request), and each is called on the calling thread.
struct PopulationCallbacks {
  // Before every candidate with the networks found so far and the candidates drawn, and once
  // more when all are found.
  std::function<void(std::uint16_t built, std::uint32_t tries)> checkpoint;
  // Individual slot is found (the reference is valid during the call only).
  std::function<void(std::uint16_t slot, const MGraph& individual)> found;
  // The random draws gave up on the diameter limit: the individuals from slot on are built to
  // meet it (BoundedDiameterGraph).
  std::function<void(std::uint16_t slot)> constructing;
};

// out := popSize random connected networks of n nodes and m links, each with at most E links
// and a hop diameter of at most maxDiam, with their link vectors. Candidates that break a
// constraint are redrawn. After 65535 candidates in one call that no diameter limit of 2 or
// more let through, the remaining individuals are built to meet it by BoundedDiameterGraph
// (callbacks.constructing says so); below 2 the range error names the limit that no
// candidate met. out is untouched when the call fails. Every link gets the reliability linkP.
void InitPopulation(std::uint16_t n, std::uint16_t m, std::uint16_t popSize, std::uint16_t maxDiam,
                    double E, Pop& out, RandomSource& rng, const PopulationCallbacks& callbacks,
                    double linkP = 0.5);
void InitPopulation(std::uint16_t n, std::uint16_t m, std::uint16_t popSize, std::uint16_t maxDiam,
                    double E, Pop& out, RandomSource& rng,
                    const std::function<void(std::uint16_t, std::uint32_t)>& checkpoint = {},
                    double linkP = 0.5);

// Whether the connected network g has a hop diameter of at most limit, as Diameter(g) <= limit
// but by a breadth-first search from every node that ends at the first node found too far:
// O(nodes x links) at worst, and a candidate that breaks the limit is mostly told after a
// few searches. A disconnected network is never within.
bool DiameterWithin(const Graph& g, std::uint16_t limit);

// G := a random connected network of n nodes and m links, every link at 0.5, whose hop
// diameter is at most maxDiam by construction: a random spanning tree in which every node
// lies within maxDiam / 2 links of a random centre (of a random central link when maxDiam is
// odd), completed with m - n + 1 links drawn uniformly among the unlinked pairs. The
// generator is reseeded first, as for every random network. Range error unless 2 <= n <= 255,
// n - 1 <= m <= n(n-1)/2 and maxDiam >= 2 (or maxDiam >= 1 with n = 2).
void BoundedDiameterGraph(std::uint16_t n, std::uint16_t m, std::uint16_t maxDiam, Graph& G,
                          RandomSource& rng);

// out[i] := the exact reliability of individual i (0 when the check does not pass).
void PopulationRel(const Pop& P, massiv2& out);
// The same, the individuals evaluated on the threads of pool; evaluated, when given, is called
// on the calling thread with the count done, in order, and may throw to end the call. how
// gives the method. (The generator's networks list their links in another order than a decoded
// link vector, so their values may differ in the last bits from a candidate's: they are not
// remembered.)
void PopulationRel(const Pop& P, massiv2& out, WorkerPool& pool,
                   const std::function<void(std::uint16_t)>& evaluated = {},
                   const CandidateEvaluation& how = {});

}  // namespace netrel
