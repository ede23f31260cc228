#include "genetic/Population.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// Whether a tree of bounded depth can give n nodes a hop diameter of at most maxDiam.
bool ConstructibleDiameter(std::uint16_t n, std::uint16_t maxDiam) {
  return maxDiam >= 2 || (n == 2 && maxDiam >= 1);
}

}  // namespace

bool DiameterWithin(const Graph& g, std::uint16_t limit) {
  const int n = NodeCount(g);
  std::vector<int> distance(static_cast<std::size_t>(std::max(n, 0)) + 1);
  std::vector<int> queue(distance.size());
  for (int source = 1; source <= n; ++source) {
    std::fill(distance.begin(), distance.end(), -1);
    distance[static_cast<std::size_t>(source)] = 0;
    std::size_t head = 0, tail = 0;
    queue[tail++] = source;
    while (head < tail) {
      const int v = queue[head++];
      const int next = distance[static_cast<std::size_t>(v)] + 1;
      for (int k = g.Start[static_cast<std::size_t>(v) - 1];
           k < g.Start[static_cast<std::size_t>(v)]; ++k) {
        const auto w = static_cast<std::size_t>(g.Adj[static_cast<std::size_t>(k)]);
        if (distance[w] >= 0) continue;
        if (next > limit) return false;
        distance[w] = next;
        queue[tail++] = static_cast<int>(w);
      }
    }
    if (tail != static_cast<std::size_t>(n)) return false;  // some node was not reached
  }
  return true;
}

void BoundedDiameterGraph(std::uint16_t n, std::uint16_t m, std::uint16_t maxDiam, Graph& G,
                          RandomSource& rng) {
  CheckDiameterNodes(n);
  CheckRandomGraphRequest(n, m);
  if (!ConstructibleDiameter(n, maxDiam)) {
    throw RangeError("Diameter: " + std::to_string(maxDiam) + " is below 2: no tree on " +
                     std::to_string(n) + " nodes has a hop diameter within it");
  }
  Reseed(rng);
  // Nodes in random order; the first one or two are the centre.
  std::vector<std::uint16_t> order(n);
  for (std::uint16_t v = 0; v < n; ++v) order[v] = static_cast<std::uint16_t>(v + 1);
  for (std::uint32_t i = n - 1u; i > 0; --i) std::swap(order[i], order[RandomInt(rng, i + 1)]);
  const int depthLimit = maxDiam / 2;
  const bool centralLink = maxDiam % 2 == 1;
  std::vector<int> depth(n + 1u, 0);
  std::vector<std::uint8_t> linked(static_cast<std::size_t>(n + 1) * (n + 1), 0);
  massiv from, to;
  const auto link = [&](std::uint16_t a, std::uint16_t b) {
    from.push_back(a);
    to.push_back(b);
    linked[static_cast<std::size_t>(a) * (n + 1u) + b] = 1;
    linked[static_cast<std::size_t>(b) * (n + 1u) + a] = 1;
  };
  // Tree nodes that may still take a child: nearer to the centre than depthLimit.
  std::vector<std::uint16_t> parents{order[0]};
  std::size_t next = 1;
  if (centralLink) {
    link(order[1], order[0]);
    parents.push_back(order[1]);
    next = 2;
  }
  for (; next < n; ++next) {
    const std::uint16_t v = order[next];
    const std::uint16_t parent =
        parents[RandomInt(rng, static_cast<std::uint32_t>(parents.size()))];
    link(v, parent);
    depth[v] = depth[parent] + 1;
    if (depth[v] < depthLimit) parents.push_back(v);
  }
  // Further links: a uniform choice among the unlinked pairs, by a partial shuffle.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> free;
  for (std::uint16_t a = 1; a <= n; ++a) {
    for (std::uint16_t b = static_cast<std::uint16_t>(a + 1); b <= n; ++b) {
      if (!linked[static_cast<std::size_t>(a) * (n + 1u) + b]) free.emplace_back(a, b);
    }
  }
  const std::size_t further = static_cast<std::size_t>(m) - (n - 1u);
  for (std::size_t i = 0; i < further; ++i) {
    const auto pick = i + RandomInt(rng, static_cast<std::uint32_t>(free.size() - i));
    std::swap(free[i], free[pick]);
    link(free[i].first, free[i].second);
  }
  EdgeListToGraph(n, from, to, G);
}

void InitPopulation(std::uint16_t n, std::uint16_t m, std::uint16_t popSize, std::uint16_t maxDiam,
                    double E, Pop& out, RandomSource& rng,
                    const std::function<void(std::uint16_t, std::uint32_t)>& checkpoint,
                    double linkP) {
  PopulationCallbacks callbacks;
  callbacks.checkpoint = checkpoint;
  InitPopulation(n, m, popSize, maxDiam, E, out, rng, callbacks, linkP);
}

void InitPopulation(std::uint16_t n, std::uint16_t m, std::uint16_t popSize, std::uint16_t maxDiam,
                    double E, Pop& out, RandomSource& rng, const PopulationCallbacks& callbacks,
                    double linkP) {
  if (popSize == 0) throw RangeError("Size of Population: 0 is outside 1..65535");
  CheckRandomGraphRequest(n, m);
  CheckDiameterNodes(n);
  CheckBudgetReachable(m, E);
  Pop result(popSize);
  std::uint16_t candidates = 0;
  bool budgetMet = false;
  bool construct = false;  // the draws gave up on the diameter: build the rest to meet it
  std::uint16_t built = 0;
  const auto checkpoint = [&] {
    if (callbacks.checkpoint) callbacks.checkpoint(built, candidates);
  };
  for (MGraph& slot : result) {
    for (;;) {
      checkpoint();
      if (construct) {
        BoundedDiameterGraph(n, m, maxDiam, slot.Gr, rng);
        slot.Gr.Pr.assign(slot.Gr.Pr.size(), linkP);
      } else {
        if (candidates == kMaxCandidates) {
          if (!budgetMet || !ConstructibleDiameter(n, maxDiam)) {
            throw RangeError(NoCandidateMessage(budgetMet, E, maxDiam));
          }
          construct = true;
          if (callbacks.constructing) callbacks.constructing(built);
          continue;
        }
        RandomConnectedGraph(n, m, slot.Gr, rng, linkP);
        ++candidates;
      }
      if (static_cast<double>(slot.Gr.Adj.size()) / 2 > E) continue;
      budgetMet = true;
      if (!DiameterWithin(slot.Gr, maxDiam)) continue;
      // Only the accepted candidate needs its link vector.
      GraphToLinks(slot.Gr, slot.Links);
      break;
    }
    if (callbacks.found) callbacks.found(built, slot);
    ++built;
  }
  checkpoint();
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
