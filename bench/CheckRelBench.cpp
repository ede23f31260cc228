// Time of the exact and the cumulative reliability check on named and random networks.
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
  std::vector<Case> cases = {{"K6", testing::Complete(6)},      {"K7", testing::Complete(7)},
                             {"K8", testing::Complete(8)},      {"cube", testing::Cube()},
                             {"Petersen", testing::Petersen()}, {"grid4x4", testing::Grid(4, 4)},
                             {"grid4x5", testing::Grid(4, 5)}};
  for (int links = 30; links <= 40; links += 2) {
    for (std::uint32_t seed : {1u, 2u}) {
      cases.push_back({"random20x" + std::to_string(links) + "/seed" + std::to_string(seed),
                       testing::SeededNetwork(seed * 1000 + links, 20, links)});
    }
  }
  return cases;
}

using Required = long double (*)(long double exact);

// Runs the check with the required value that follows from the exact reliability.
void RunCheck(benchmark::State& state, const Graph& g, Required required) {
  long double exact = 0;
  CheckRel(g, exact, 0);
  const double x = static_cast<double>(required(exact));
  std::uint64_t steps = 0;
  for (auto _ : state) {
    long double r = 0;
    CheckStats stats;
    benchmark::DoNotOptimize(CheckRel(g, r, x, &stats));
    benchmark::DoNotOptimize(r);
    steps += stats.FactorSteps;
  }
  state.counters["links"] = LinkCount(g);
  state.counters["steps"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
  state.counters["time/step"] = benchmark::Counter(
      static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const int kRegistered = [] {
  // The bound falls towards the reliability from above, so a required value just above it
  // is refused late, one halfway to 1 early.
  const struct {
    const char* label;
    Required required;
  } methods[] = {{"exact", [](long double) { return 0.0L; }},
                 {"cumulative0.9", [](long double r) { return 0.9L * r; }},
                 {"failing1.01", [](long double r) { return 1.01L * r; }},
                 {"failingHalfway", [](long double r) { return (1 + r) / 2; }}};
  for (const Case& c : Cases()) {
    for (const auto& m : methods) {
      auto* b = benchmark::RegisterBenchmark(
          (c.name + "/" + m.label).c_str(),
          [g = c.g, r = m.required](benchmark::State& s) { RunCheck(s, g, r); });
      b->Unit(benchmark::kMillisecond);
    }
  }
  return 0;
}();

}  // namespace
}  // namespace netrel
