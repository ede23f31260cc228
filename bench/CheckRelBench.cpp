// Time of the exact and the cumulative reliability check on named and random networks, for
// CheckRel and for the check as it was first built (CheckRelStepByStep: the same factoring
// tree, one fresh network per step), in one run. Compare them by time per factoring step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reliability/AllTReliabCalculation.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

struct Case {
  std::string name;
  Graph g;
};

std::vector<Case> Cases() {
  std::vector<Case> cases = {{"K6", testing::Complete(6)},
                             {"K7", testing::Complete(7)},
                             {"K8", testing::Complete(8)},
                             {"cube", testing::Cube()},
                             {"Petersen", testing::Petersen()},
                             {"grid4x4", testing::Grid(4, 4)},
                             {"grid4x5", testing::Grid(4, 5)},
                             // Reliable links, and unreliable ones whose small branches are
                             // closed by summing their link states.
                             {"K8at0.9", testing::Complete(8, 0.9)},
                             {"grid4x5at0.9", testing::Grid(4, 5, 0.9)},
                             {"K8at0.05", testing::Complete(8, 0.05)},
                             {"grid4x5at0.05", testing::Grid(4, 5, 0.05)}};
  for (int links = 30; links <= 40; links += 2) {
    for (std::uint32_t seed : {1u, 2u}) {
      cases.push_back({"random20x" + std::to_string(links) + "/seed" + std::to_string(seed),
                       testing::SeededNetwork(seed * 1000 + links, 20, links)});
    }
  }
  return cases;
}

using Required = long double (*)(long double exact);
using Check = bool (*)(const Graph&, long double&, double, CheckStats*);

// Runs the check with the required value that follows from the exact reliability, or with
// 0 (the exact check) when there is no rule.
void RunCheck(benchmark::State& state, const Graph& g, Required required, Check check) {
  double x = 0;
  if (required) {
    long double exact = 0;
    CheckRel(g, exact, 0);
    x = static_cast<double>(required(exact));
  }
  std::uint64_t steps = 0;
  for (auto _ : state) {
    long double r = 0;
    CheckStats stats;
    benchmark::DoNotOptimize(check(g, r, x, &stats));
    benchmark::DoNotOptimize(r);
    steps += stats.FactorSteps;
  }
  state.counters["links"] = LinkCount(g);
  state.counters["steps"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
  state.counters["time/step"] = benchmark::Counter(
      static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const struct {
  const char* label;
  Check check;
} kChecks[] = {{"CheckRel", CheckRel}, {"StepByStep", CheckRelStepByStep}};

const int kRegistered = [] {
  // The bound falls towards the reliability from above, so a required value just above it
  // is refused late, one halfway to 1 early.
  const struct {
    const char* label;
    Required required;
  } methods[] = {{"exact", nullptr},
                 {"cumulative0.9", [](long double r) { return 0.9L * r; }},
                 {"failing1.01", [](long double r) { return 1.01L * r; }},
                 {"failingHalfway", [](long double r) { return (1 + r) / 2; }}};
  for (const Case& c : Cases()) {
    for (const auto& m : methods) {
      for (const auto& check : kChecks) {
        auto* b = benchmark::RegisterBenchmark((c.name + "/" + m.label + "/" + check.label).c_str(),
                                               [g = c.g, r = m.required, f = check.check](
                                                   benchmark::State& s) { RunCheck(s, g, r, f); });
        b->Unit(benchmark::kMillisecond);
      }
    }
  }
  // About seven million steps: the exact check of the 6 x 6 grid, the step-by-step one once.
  for (const auto& check : kChecks) {
    auto* b =
        benchmark::RegisterBenchmark((std::string("grid6x6/exact/") + check.label).c_str(),
                                     [g = testing::Grid(6, 6), f = check.check](
                                         benchmark::State& s) { RunCheck(s, g, nullptr, f); });
    b->Unit(benchmark::kMillisecond);
    if (check.check == CheckRelStepByStep) b->Iterations(1);
  }
  return 0;
}();

}  // namespace
}  // namespace netrel
