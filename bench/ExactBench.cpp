// The frontier method before and after the block reductions, the planned link orders and keys
// of any width, in one run: the old method (bench/LegacyFrontier.cpp) beside the new one on
// grids and random designs, and the new one on a large meshed backbone that the old one
// could not take (its frontier was wider than 15; factoring ran for more than ten minutes).
// The sweep before one-word states and paired links (bench/PreviousFrontier.cpp) runs beside
// the new one on the grids and designs.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BackboneNetworks.h"
#include "bench/LegacyFrontier.h"
#include "bench/PreviousFrontier.h"
#include "reliability/internal/BlockReduction.h"
#include "reliability/internal/Frontier.h"
#include "reliability/internal/NetworkReliability.h"
#include "support/Errors.h"
#include "support/WorkerPool.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

void Counters(benchmark::State& state, const Graph& g) {
  const ReducedNetwork reduced = ReduceNetwork(g);
  const FrontierPlan plan = PlanFrontier(reduced.network);
  state.counters["nodes"] = NodeCount(g);
  state.counters["links"] = LinkCount(g);
  state.counters["reducedNodes"] = NodeCount(reduced.network);
  state.counters["reducedLinks"] = LinkCount(reduced.network);
  state.counters["width"] = plan.width;
  state.counters["predictedStates"] = plan.predictedStates;
}

void New(benchmark::State& state, const Graph& g, RelMethod method) {
  NetworkEvaluation e;
  for (auto _ : state) {
    try {
      e = EvaluateNetwork(g, method, 0);
    } catch (const NetrelError& error) {
      state.SkipWithError(error.what());
      return;
    }
    benchmark::DoNotOptimize(e);
  }
  Counters(state, g);
  state.counters["largestBlockLinks"] = e.largestBlockLinks;
  state.counters["R"] = static_cast<double>(e.reliability);
  state.counters["1-R"] = static_cast<double>(e.unreliability);
}

void Old(benchmark::State& state, const Graph& g) {
  legacy::FrontierStats stats;
  for (auto _ : state) {
    RelValue v;
    try {
      benchmark::DoNotOptimize(legacy::FrontierRel(g, v, 0, &stats));
    } catch (const NetrelError& error) {
      state.SkipWithError(error.what());
      return;
    }
  }
  state.counters["width"] = stats.Width;
  state.counters["peakStates"] = static_cast<double>(stats.PeakStates);
}

// The sweep before one-word states and paired links, after the same reductions (one block).
void Previous(benchmark::State& state, const Graph& g) {
  FrontierStats stats;
  for (auto _ : state) {
    const ReducedNetwork reduced = ReduceNetwork(g);
    RelValue v;
    try {
      benchmark::DoNotOptimize(previous::FrontierRel(reduced.network, v, 0, &stats));
    } catch (const NetrelError& error) {
      state.SkipWithError(error.what());
      return;
    }
  }
  state.counters["width"] = stats.Width;
  state.counters["peakStates"] = static_cast<double>(stats.PeakStates);
}

void Pair(const std::string& name, const Graph& g, bool old, int iterations = 0) {
  auto* b = benchmark::RegisterBenchmark(
      (name + "/new").c_str(), [g](benchmark::State& s) { New(s, g, RelMethod::Frontier); });
  b->Unit(benchmark::kMillisecond);
  if (iterations) b->Iterations(iterations);
  // The same sweep with its parts shared by two threads (wall time).
  b = benchmark::RegisterBenchmark((name + "/new/threads:2").c_str(), [g](benchmark::State& s) {
    const EvaluationThreadsScope threads(2);
    New(s, g, RelMethod::Frontier);
  });
  b->Unit(benchmark::kMillisecond)->UseRealTime();
  if (iterations) b->Iterations(iterations);
  b = benchmark::RegisterBenchmark((name + "/previous").c_str(),
                                   [g](benchmark::State& s) { Previous(s, g); });
  b->Unit(benchmark::kMillisecond);
  if (iterations) b->Iterations(iterations);
  if (!old) return;
  b = benchmark::RegisterBenchmark((name + "/old").c_str(),
                                   [g](benchmark::State& s) { Old(s, g); });
  b->Unit(benchmark::kMillisecond);
  if (iterations) b->Iterations(iterations);
}

const bool registered = [] {
  bench::BackboneShape denser;
  denser.longLinks = 16;
  const struct {
    const char* name;
    bench::BackboneShape shape;
  } shapes[] = {{"backbone754", {}}, {"backbone754long16", denser}};
  for (const auto& shape : shapes) {
    for (std::uint32_t seed : {1u, 2u}) {
      for (double p : {0.5, 0.999}) {
        const Graph g = bench::MeshedBackbone(seed, shape.shape, p);
        const std::string name = std::string(shape.name) + "/seed" + std::to_string(seed) + "/p" +
                                 std::to_string(p).substr(0, 5);
        benchmark::RegisterBenchmark((name + "/auto").c_str(), [g](benchmark::State& s) {
          New(s, g, RelMethod::Auto);
        })->Unit(benchmark::kMillisecond);
      }
    }
  }
  // Backbones of 100 to 200 links, as most real ones are.
  for (int links : {120, 160, 200, 201}) {  // 201: the 200 links around a core 7 rows deep
    for (std::uint32_t seed : {1u, 2u, 3u}) {
      for (double p : {0.5, 0.999}) {
        const Graph g = bench::MeshedBackbone(seed, bench::SmallBackbone(links, links == 201), p);
        const std::string name = std::string(links == 201 ? "backbone200wide" : "backbone") +
                                 (links == 201 ? "" : std::to_string(links)) + "/seed" +
                                 std::to_string(seed) + "/p" + std::to_string(p).substr(0, 5);
        benchmark::RegisterBenchmark((name + "/auto").c_str(), [g](benchmark::State& s) {
          New(s, g, RelMethod::Auto);
        })->Unit(benchmark::kMillisecond);
      }
    }
  }
  Pair("grid10x10", testing::Grid(10, 10), true);
  Pair("grid12x12", testing::Grid(12, 12), true, 1);
  Pair("grid14x14", testing::Grid(14, 14), false, 1);
  for (std::uint32_t seed = 1; seed <= 3; ++seed)
    Pair("random40x71/seed" + std::to_string(seed), testing::SeededNetwork(seed * 4071, 40, 71),
         true);
  return true;
}();

}  // namespace
}  // namespace netrel
