#include "genetic/Population.h"

#include <string>

#include "generate/GenerateKGraphUnit.h"
#include "graph/Connectivity.h"
#include "graph/LinkVector.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace netrel {

namespace {

// The candidate count of one call is 16-bit: the 65536th candidate is never drawn.
constexpr std::uint16_t kMaxCandidates = 65535;

std::string NoCandidateMessage(bool budgetMet, double E, std::uint16_t maxDiam) {
  const std::string among =
      "no candidate among " + std::to_string(kMaxCandidates) + " random networks ";
  if (!budgetMet) return "Cost (%): " + among + "had at most E = " + FormatReal(E) + " links";
  return "Diameter: " + among + "had a hop diameter within " + std::to_string(maxDiam);
}

}  // namespace

void CheckDiameterNodes(int n) {
  if (n < 2 || n > kMaxDiameterNodes) {
    throw RangeError("Number of Vertex: " + std::to_string(n) + " is outside 2.." +
                     std::to_string(kMaxDiameterNodes) +
                     " (the hop diameter needs a pair of nodes and at most " +
                     std::to_string(kMaxDiameterNodes) + " nodes)");
  }
}

void CheckBudgetReachable(std::uint16_t m, double E) {
  if (E < m) {
    throw RangeError("Cost (%): the link budget E = " + FormatReal(E) + " is below the " +
                     std::to_string(m) + " links of every generated network");
  }
}

void InitPopulation(std::uint16_t n, std::uint16_t m, std::uint16_t popSize, std::uint16_t maxDiam,
                    double E, Pop& out, RandomSource& rng,
                    const std::function<void(std::uint16_t, std::uint32_t)>& checkpoint,
                    double linkP) {
  if (popSize == 0) throw RangeError("Size of Population: 0 is outside 1..65535");
  CheckRandomGraphRequest(n, m);
  CheckDiameterNodes(n);
  CheckBudgetReachable(m, E);
  Pop result(popSize);
  std::uint16_t candidates = 0;
  bool budgetMet = false;
  std::uint16_t built = 0;
  for (MGraph& slot : result) {
    for (;;) {
      if (checkpoint) checkpoint(built, candidates);
      if (candidates == kMaxCandidates) {
        throw RangeError(NoCandidateMessage(budgetMet, E, maxDiam));
      }
      RandomConnectedGraph(n, m, slot.Gr, rng, linkP);
      GraphToLinks(slot.Gr, slot.Links);
      ++candidates;
      if (static_cast<double>(slot.Gr.Adj.size()) / 2 > E) continue;
      budgetMet = true;
      if (Diameter(slot.Gr) > maxDiam) continue;
      break;
    }
    ++built;
  }
  if (checkpoint) checkpoint(built, candidates);
  out = std::move(result);
}

void PopulationRel(const Pop& P, massiv2& out, WorkerPool& pool,
                   const std::function<void(std::uint16_t)>& evaluated,
                   const CandidateEvaluation& how) {
  if (P.empty()) throw RangeError("Size of Population: 0 is outside 1..65535");
  massiv2 result(P.size(), 0.0);
  const auto evaluate = [&](std::size_t i) {
    long double R = 0;
    if (CheckCandidate(how, P[i].Gr, R, 0)) result[i] = static_cast<double>(R);
  };
  pool.Run(P.size(), evaluate, [&evaluated](std::size_t i) {
    if (evaluated) evaluated(static_cast<std::uint16_t>(i + 1));
  });
  out = std::move(result);
}

void PopulationRel(const Pop& P, massiv2& out) {
  WorkerPool one(1);
  PopulationRel(P, out, one);
}

}  // namespace netrel
