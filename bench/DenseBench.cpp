// Dense networks under each exact method and under the automatic choice, with the choice as it
// stood before the subset recurrence joined the table (OldAuto below) beside it, so that one
// run gives the ratios. One sparse network shows that the choice does not regress there.
#include <benchmark/benchmark.h>

#include <string>

#include "reliability/ReliabilityMethod.h"
#include "reliability/internal/Frontier.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

// The former rule of auto: factoring up to 32 links, the frontier method where the frontier
// is at most 6 wide, or at most 15 wide on a network with at most 3 links per node.
RelMethod OldAuto(const Graph& g) {
  const int n = NodeCount(g);
  if (n < 2 || LinkCount(g) <= 32) return RelMethod::Factoring;
  const int width = FrontierWidth(g);
  if (width <= 6) return RelMethod::Frontier;
  return LinkCount(g) <= 3 * n && width <= 15 ? RelMethod::Frontier : RelMethod::Factoring;
}

void Run(benchmark::State& state, const Graph& g, RelMethod method, bool old) {
  const RelMethod used = old ? OldAuto(g) : ResolveRelMethod(method, g);
  for (auto _ : state) {
    RelValue v;
    benchmark::DoNotOptimize(CheckRelBy(used, g, v, 0));
    benchmark::DoNotOptimize(v);
  }
  state.counters["nodes"] = NodeCount(g);
  state.counters["links"] = LinkCount(g);
  state.counters["method"] = static_cast<double>(used);
}

// kinds: the methods to time besides old and new auto; iterations 0 lets the library choose.
void Register(const std::string& name, const Graph& g, bool oldAuto,
              std::initializer_list<RelMethod> methods, int iterations = 0) {
  const auto add = [&](const std::string& label, RelMethod m, bool old) {
    auto* b = benchmark::RegisterBenchmark((name + "/" + label).c_str(),
                                           [g, m, old](benchmark::State& s) { Run(s, g, m, old); });
    b->Unit(benchmark::kMillisecond);
    if (iterations) b->Iterations(iterations);
  };
  if (oldAuto) add("old_auto", RelMethod::Auto, true);
  add("auto", RelMethod::Auto, false);
  for (RelMethod m : methods) add(RelMethodName(m), m, false);
}

const bool registered = [] {
  Register("K10", testing::Complete(10), true, {RelMethod::Subsets, RelMethod::Factoring});
  Register("K12", testing::Complete(12), true, {RelMethod::Subsets});
  Register("K14", testing::Complete(14), true, {RelMethod::Subsets}, 1);
  // Factoring on K16 runs for many minutes: the former choice is left out.
  Register("K16", testing::Complete(16), false, {}, 1);
  Register("K16_p0.9", testing::Complete(16, 0.9), false, {}, 1);
  // The former choice, factoring, runs for hours on 20 nodes and 80 links.
  Register("dense20x80", testing::SeededNetwork(2080, 20, 80), false,
           {RelMethod::Subsets, RelMethod::Frontier}, 1);
  Register("dense16x60", testing::SeededNetwork(1660, 16, 60), true,
           {RelMethod::Subsets, RelMethod::Frontier}, 1);
  Register("sparse30x50", testing::SeededNetwork(3050, 30, 50), true, {});
  Register("grid10x10", testing::Grid(10, 10), true, {}, 3);
  return true;
}();

}  // namespace
}  // namespace netrel
