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

// out := popSize random connected networks of n nodes and m links, each with at most E links
// and a hop diameter of at most maxDiam, with their link vectors. Candidates that break a
// constraint are redrawn; after 65535 candidates in one call the range error names the
// constraint that no candidate met. out is untouched when the call fails. checkpoint, when
// given, is called before every candidate with the networks found so far and the candidates
// drawn, and once more when all are found: it may throw to end the call (a stop request).
// Every link gets the reliability linkP.
void InitPopulation(std::uint16_t n, std::uint16_t m, std::uint16_t popSize, std::uint16_t maxDiam,
                    double E, Pop& out, RandomSource& rng,
                    const std::function<void(std::uint16_t, std::uint32_t)>& checkpoint = {},
                    double linkP = 0.5);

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
