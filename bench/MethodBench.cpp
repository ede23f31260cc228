// The two exact methods side by side: factoring, the frontier method and the automatic choice
// on dense, sparse and grid networks. Factoring is left out where it would run for minutes.
#include <benchmark/benchmark.h>

#include <string>

#include "reliability/ReliabilityMethod.h"
#include "reliability/internal/Frontier.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

void RunMethod(benchmark::State& state, const Graph& g, RelMethod method) {
  for (auto _ : state) {
    long double r = 0;
    benchmark::DoNotOptimize(CheckRelBy(method, g, r, 0));
    benchmark::DoNotOptimize(r);
  }
  state.counters["links"] = LinkCount(g);
  state.counters["width"] = FrontierWidth(g);
  state.counters["frontier"] = ResolveRelMethod(method, g) == RelMethod::Frontier;
  // What the frontier's cost model reads (the plan's predicted states processed) beside what the
  // sweep processed: the time per predicted state is the model's constant.
  if (method == RelMethod::Frontier) {
    const FrontierPlan plan = PlanFrontier(g);
    FrontierStats stats;
    RelValue value;
    FrontierRel(g, plan, value, 0, &stats);
    state.counters["predicted_work"] = plan.predictedWork;
    state.counters["transitions"] = static_cast<double>(stats.Transitions);
    state.counters["ns_per_predicted"] = benchmark::Counter(
        plan.predictedWork * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
}

void Register(const std::string& name, const Graph& g, bool factoring, int iterations = 0) {
  for (RelMethod m : {RelMethod::Factoring, RelMethod::Frontier, RelMethod::Auto}) {
    if (m == RelMethod::Factoring && !factoring) continue;
    if (m == RelMethod::Auto && !factoring && ResolveRelMethod(m, g) == RelMethod::Factoring)
      continue;
    auto* b = benchmark::RegisterBenchmark((name + "/" + RelMethodName(m)).c_str(),
                                           [g, m](benchmark::State& s) { RunMethod(s, g, m); });
    b->Unit(benchmark::kMillisecond);
    if (iterations) b->Iterations(iterations);
  }
}

const bool registered = [] {
  Register("K8", testing::Complete(8), true);
  Register("K10", testing::Complete(10), true);
  Register("K12", testing::Complete(12), true, 1);
  Register("cube", testing::Cube(), true);
  Register("Petersen", testing::Petersen(), true);
  Register("grid4x5", testing::Grid(4, 5), true);
  Register("grid6x6", testing::Grid(6, 6), true, 1);
  Register("grid8x8", testing::Grid(8, 8), false);
  Register("grid10x10", testing::Grid(10, 10), false, 3);
  Register("grid12x12", testing::Grid(12, 12), false, 1);
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    Register("random20x40/seed" + std::to_string(seed),
             testing::SeededNetwork(seed * 1000 + 40, 20, 40), true);
    Register("random30x50/seed" + std::to_string(seed),
             testing::SeededNetwork(seed * 7000 + 50, 30, 50), true);
  }
  return true;
}();

}  // namespace
}  // namespace netrel
