// The design search (design/DesignSearch.h) against what it should reach, beside the genetic
// run on the same problems (cost 0: the budget is exactly the links asked; method auto, one
// evaluation per candidate, seeds 1-5):
//   BM_SmallOptimum   8-11 nodes: the true optimum, from every connected graph with n nodes and
//                     m links (nauty-geng) within the diameter, each evaluated exactly.
//                     solved: seeds that reached it; worst: the worst seed's 1 - R over it;
//                     evolve10, evolve1000: the genetic run's worst ratio after 10 and 1,000
//                     generations.
//   BM_IsolationGap   20-60 nodes, 1.5 n links, p 0.99: the best design's 1 - R over the
//                     isolation bound after `limit` seconds, and the seconds it took to come
//                     within 1.02x of it; evolve10: the genetic run's gap after 10 generations.
//   BM_RandomCubic    14-30 nodes, 1.5 n links, p 0.9: 1 - R of the search after 10 s over the
//                     best of 100 random 3-edge-connected cubic designs within the diameter
//                     (nauty-genrang), and the same ratio for the genetic run.
//   BM_Sites          the 30 sites of tests/data/sites30.gml with a length budget: the search
//                     in a tenth of the genetic run's 1,000 generations, 1 - R over the run's.
//   BM_Threads        the 40-node problem, a fixed amount of search: seconds on 1 and 2 threads.
// nauty's programs must be on the PATH (Debian: nauty).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "design/DesignSearch.h"
#include "design/IsolationBound.h"
#include "genetic/Evolution.h"
#include "genetic/OperationLog.h"
#include "genetic/Sites.h"
#include "graph/Connectivity.h"
#include "graph/LinkVector.h"
#include "graph/NetworkFile.h"
#include "reliability/Evaluate.h"
#include "support/Clock.h"
#include "tests/support/DesignProblems.h"

namespace netrel {
namespace {

RunSettings Problem(int n, int m, int diameter, double p, std::uint64_t seed, int threads = 1) {
  return testing::DesignProblem(n, m, diameter, p, seed, threads);
}

// A graph6 line to a link vector with every link at p.
massiv2 Graph6Links(const std::string& line, double p) {
  const int n = line[0] - 63;
  massiv2 links(static_cast<std::size_t>(n * (n - 1) / 2), 0);
  std::size_t bit = 0;
  for (int j = 1; j < n; ++j) {
    for (int i = 0; i < j; ++i, ++bit) {
      const int byte = line[1 + bit / 6] - 63;
      if (byte >> (5 - bit % 6) & 1) links[PairIndex(n, i + 1, j + 1)] = p;
    }
  }
  return links;
}

std::vector<std::string> Lines(const std::string& command) {
  std::vector<std::string> lines;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

long double Unreliability(const Graph& g) {
  return Evaluate(g, {.Method = RelMethod::Auto}).unreliability;
}

// The least 1 - R over every connected graph of n nodes and m links within the diameter.
long double TrueOptimum(int n, int m, int diameter, double p) {
  long double best = 1;
  for (const std::string& line : Lines("nauty-geng -cq " + std::to_string(n) + " " +
                                       std::to_string(m) + ":" + std::to_string(m))) {
    Graph g;
    LinksToGraph(Graph6Links(line, p), g);
    if (Diameter(g) > diameter) continue;
    best = std::min(best, Unreliability(g));
  }
  return best;
}

long double EvolveUnreliability(const RunSettings& base, int generations) {
  RunSettings s = base;
  s.IterCount = static_cast<std::uint16_t>(generations);
  RunState state;
  RunEvolution(CheckRunSettings(s), state, nullptr);
  const std::size_t best = BestIndividual(state.CurPop);
  return Unreliability(state.CurPop.Pop[best].Gr);
}

void BM_SmallOptimum(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), m = static_cast<int>(state.range(1));
  const int diameter = static_cast<int>(state.range(2));
  const double p = static_cast<double>(state.range(3)) / 100;
  const long double optimum = TrueOptimum(n, m, diameter, p);
  int solved = 0;
  long double worst = 0, evolve10 = 0, evolve1000 = 0;
  double slowest = 0;
  for (auto _ : state) {
    solved = 0;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
      const RunSettings s = Problem(n, m, diameter, p, seed);
      const DesignResult r = SearchDesign(CheckRunSettings(s), {});
      solved += r.Unreliability <= optimum * (1 + 1e-9L);
      worst = std::max(worst, r.Unreliability / optimum);
      slowest = std::max(slowest, r.Seconds);
      state.PauseTiming();
      evolve10 = std::max(evolve10, EvolveUnreliability(s, 10) / optimum);
      evolve1000 = std::max(evolve1000, EvolveUnreliability(s, 1000) / optimum);
      state.ResumeTiming();
    }
  }
  state.counters["optimum"] = static_cast<double>(optimum);
  state.counters["solved"] = solved;
  state.counters["worst"] = static_cast<double>(worst);
  state.counters["slowest_s"] = slowest;
  state.counters["evolve10"] = static_cast<double>(evolve10);
  state.counters["evolve1000"] = static_cast<double>(evolve1000);
}
BENCHMARK(BM_SmallOptimum)
    ->ArgNames({"n", "m", "d", "p%"})
    ->Args({8, 12, 3, 90})
    ->Args({9, 13, 3, 95})
    ->Args({10, 15, 3, 90})
    ->Args({10, 14, 2, 95})
    ->Args({11, 16, 4, 90})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// Records when the best design first came within 1.02x of the bound.
class GapWatch : public DesignObserver {
 public:
  double reached = -1;
  void OnProgress(const DesignProgress& p) override {
    if (reached < 0 && p.Unreliability <= 1.02L * p.Bound) reached = p.Seconds;
  }
};

void BM_IsolationGap(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), diameter = static_cast<int>(state.range(1));
  const double limit = static_cast<double>(state.range(2));
  long double gap = 0, evolve = 0;
  double reached = 0;
  for (auto _ : state) {
    const RunSettings s = Problem(n, n * 3 / 2, diameter, 0.99, 1);
    GapWatch watch;
    const DesignResult r = SearchDesign(CheckRunSettings(s), {.TimeLimit = limit}, &watch);
    gap = r.Gap();
    reached = watch.reached;
    state.PauseTiming();
    evolve = EvolveUnreliability(s, 10) / r.UnreliabilityLow;
    state.ResumeTiming();
  }
  state.counters["gap"] = static_cast<double>(gap);
  state.counters["within_1.02x_s"] = reached;
  state.counters["evolve10_gap"] = static_cast<double>(evolve);
}
BENCHMARK(BM_IsolationGap)
    ->ArgNames({"n", "d", "limit_s"})
    ->Args({20, 5, 10})
    ->Args({30, 6, 10})
    ->Args({40, 6, 10})
    ->Args({60, 8, 30})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// Every pair of links removed leaves g connected.
bool ThreeEdgeConnected(const Graph& g) {
  massiv2 links;
  GraphToLinks(g, links);
  std::vector<std::size_t> present;
  for (std::size_t j = 0; j < links.size(); ++j) {
    if (links[j] > 0) present.push_back(j);
  }
  for (std::size_t a = 0; a < present.size(); ++a) {
    for (std::size_t b = a; b < present.size(); ++b) {
      massiv2 cut = links;
      cut[present[a]] = 0, cut[present[b]] = 0;
      Graph h;
      LinksToGraph(cut, h);
      if (!IsConnected(h)) return false;
    }
  }
  return true;
}

void BM_RandomCubic(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), diameter = static_cast<int>(state.range(1));
  const double p = 0.9;
  // The best of the first 100 random cubic graphs that pass.
  long double randomBest = 1;
  int taken = 0;
  for (std::uint64_t batch = 1; taken < 100 && batch < 50; ++batch) {
    for (const std::string& line : Lines("nauty-genrang -qg -r3 -S" + std::to_string(batch) + " " +
                                         std::to_string(n) + " 2000")) {
      if (taken == 100) break;
      Graph g;
      LinksToGraph(Graph6Links(line, p), g);
      if (Diameter(g) > diameter || !ThreeEdgeConnected(g)) continue;
      randomBest = std::min(randomBest, Unreliability(g));
      ++taken;
    }
  }
  long double worst = 0, evolve10 = 0, evolve1000 = 0;
  double slowest = 0;
  for (auto _ : state) {
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      const RunSettings s = Problem(n, n * 3 / 2, diameter, p, seed);
      const DesignResult r = SearchDesign(CheckRunSettings(s), {.TimeLimit = 10});
      worst = std::max(worst, r.Unreliability / randomBest);
      slowest = std::max(slowest, r.Seconds);
      state.PauseTiming();
      evolve10 = std::max(evolve10, EvolveUnreliability(s, 10) / randomBest);
      if (n <= 20) evolve1000 = std::max(evolve1000, EvolveUnreliability(s, 1000) / randomBest);
      state.ResumeTiming();
    }
  }
  state.counters["random_taken"] = taken;
  state.counters["worst_over_random"] = static_cast<double>(worst);
  state.counters["slowest_s"] = slowest;
  state.counters["evolve10_over_random"] = static_cast<double>(evolve10);
  state.counters["evolve1000_over_random"] = static_cast<double>(evolve1000);
}
BENCHMARK(BM_RandomCubic)
    ->ArgNames({"n", "d"})
    ->Args({14, 3})
    ->Args({20, 4})
    ->Args({24, 4})
    ->Args({30, 5})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_Sites(benchmark::State& state) {
  const double budget = static_cast<double>(state.range(0));
  LinkReliabilityChoice choice;
  choice.p = 0.9;
  const LoadedNetwork network =
      ReadNetwork(NETREL_SOURCE_DIR "/tests/data/sites30.gml", "", choice);
  auto sites = std::make_shared<const SiteDesign>(
      MakeSiteDesign(network, "sites30.gml", budget, LinkCost::Length, false));
  RunSettings s = Problem(30, 45, 6, 0.9, 1);
  s.IterCount = 1000;
  double evolveSeconds = 0;
  long double evolveU = 1, ratio = 0;
  for (auto _ : state) {
    const double start = Now();
    RunState run;
    RunEvolution(CheckSiteRunSettings(s, sites), run, nullptr);
    evolveSeconds = Now() - start;
    evolveU = Unreliability(run.CurPop.Pop[BestIndividual(run.CurPop)].Gr);
    const DesignResult r =
        SearchDesign(CheckSiteRunSettings(s, sites), {.TimeLimit = evolveSeconds / 10});
    ratio = r.Unreliability / evolveU;
  }
  state.counters["evolve1000_s"] = evolveSeconds;
  state.counters["evolve1000_unrel"] = static_cast<double>(evolveU);
  state.counters["search_over_evolve"] = static_cast<double>(ratio);
}
BENCHMARK(BM_Sites)
    ->ArgName("budget")
    ->Arg(9000)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The same search (a seed and a patience fix every step) on 1 and 2 threads: the 40-node
// problem where links rarely fail, and a 30-node one at p 0.9 whose steps evaluate more.
void BM_Threads(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0)), nodes = static_cast<int>(state.range(1));
  for (auto _ : state) {
    const RunSettings s =
        nodes == 40 ? Problem(40, 60, 6, 0.99, 1, threads) : Problem(30, 45, 5, 0.9, 1, threads);
    const DesignResult r = SearchDesign(CheckRunSettings(s), {.Patience = nodes == 40 ? 40 : 5});
    state.counters["evaluations"] = static_cast<double>(r.Evaluations);
    state.counters["rounds"] = r.Rounds;
  }
}
BENCHMARK(BM_Threads)
    ->ArgNames({"threads", "n"})
    ->Args({1, 40})
    ->Args({2, 40})
    ->Args({1, 30})
    ->Args({2, 30})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace netrel
