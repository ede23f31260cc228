// The estimate to a relative precision: the dodecahedron at p = 0.9999 to 1 %, the 100 x 100
// grid at p = 0.999 to 1 % and at p = 0.99999 to 5 % (both cores, one seed). The counters give
// the trajectories taken and the interval's relative half-width reached. The *OwnRule runs
// estimate the grid's reduced block until its own 1 - R is known to the precision, as if the
// exact factors of the reductions did not count: the rule the whole network's precision
// replaced, kept for comparison.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "reliability/Evaluate.h"
#include "reliability/internal/BlockReduction.h"
#include "reliability/internal/Turnip.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

Graph Dodecahedron(double p) {
  testing::LinkList links;
  for (int i = 0; i < 5; ++i) {
    links.push_back({1 + i, 1 + (i + 1) % 5});
    links.push_back({1 + i, 6 + 2 * i});
    links.push_back({6 + 2 * i + 1, 16 + i});
    links.push_back({16 + i, 16 + (i + 2) % 5});
    links.push_back({6 + 2 * i, 6 + (2 * i + 1) % 10});
    links.push_back({6 + 2 * i + 1, 6 + (2 * i + 2) % 10});
  }
  for (auto& [a, b] : links) {
    if (a > b) std::swap(a, b);
  }
  return testing::FromLinks(20, links, p);
}

// Every link fails with q, stated beside p so that 1 - p loses no digits.
Graph WithFailure(Graph g, double q) {
  g.Q.assign(g.Pr.size(), q);
  return g;
}

void RunEstimate(benchmark::State& state, const Graph& g, double relError) {
  EvaluationRequest request{.Method = RelMethod::Estimate};
  request.Estimate.RelError = relError;
  request.Estimate.Seed = 1;
  Evaluation e;
  for (auto _ : state) {
    e = Evaluate(g, request);
    benchmark::DoNotOptimize(e);
  }
  const EstimateReport& r = *e.estimate;
  state.counters["samples"] = static_cast<double>(r.samples);
  state.counters["unreliability"] = static_cast<double>(r.unreliability);
  state.counters["rel_half_width"] =
      static_cast<double>((r.unreliabilityHigh - r.unreliabilityLow) / 2 / r.unreliability);
}

void RunOwnRule(benchmark::State& state, const Graph& g, double relError) {
  const ReducedNetwork reduced = ReduceNetwork(g);
  EstimateOptions options;
  options.RelError = relError;
  TurnipEstimate e;
  for (auto _ : state) {
    e = EstimateByTurnip(reduced.network, options, 1, 0);
    benchmark::DoNotOptimize(e);
  }
  state.counters["samples"] = static_cast<double>(e.samples);
}

void BM_DodecahedronP9999(benchmark::State& state) {
  RunEstimate(state, WithFailure(Dodecahedron(0.9999), 1e-4), 0.01);
}
void BM_Grid100P999(benchmark::State& state) {
  RunEstimate(state, WithFailure(testing::Grid(100, 100, 0.999), 1e-3), 0.01);
}
void BM_Grid100P99999(benchmark::State& state) {
  RunEstimate(state, WithFailure(testing::Grid(100, 100, 0.99999), 1e-5), 0.05);
}
void BM_Grid100P999OwnRule(benchmark::State& state) {
  RunOwnRule(state, WithFailure(testing::Grid(100, 100, 0.999), 1e-3), 0.01);
}
void BM_Grid100P99999OwnRule(benchmark::State& state) {
  RunOwnRule(state, WithFailure(testing::Grid(100, 100, 0.99999), 1e-5), 0.05);
}

BENCHMARK(BM_DodecahedronP9999)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Grid100P999)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Grid100P99999)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Grid100P999OwnRule)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Grid100P99999OwnRule)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace netrel
