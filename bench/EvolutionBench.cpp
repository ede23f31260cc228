// The window's default design run (20 nodes, 35 links, 30 individuals, 10 generations) on a
// fixed seed, with the split of its time between the exact and the cumulative evaluations.
#include <benchmark/benchmark.h>

#include "genetic/Budget.h"
#include "genetic/Evolution.h"

namespace netrel {
namespace {

RunState DefaultRun(int threads) {
  RunState s;
  s.LinkBudget = LinkBudgetFormula(s.VertexCount, s.EdgeCount, 0.5);
  s.Rng = MakeRandomSource(1);
  s.Threads = threads;
  return s;
}

void BM_DefaultRun(benchmark::State& state) {
  double time1 = 0, time2 = 0, timeC1 = 0, timeC2 = 0, timeM1 = 0, timeM2 = 0;
  for (auto _ : state) {
    RunState s = DefaultRun(static_cast<int>(state.range(0)));
    RunEvolution(s, nullptr);
    time1 += s.Time1, time2 += s.Time2;
    timeC1 += s.TimeC1, timeC2 += s.TimeC2, timeM1 += s.TimeM1, timeM2 += s.TimeM2;
    state.counters["approved"] = s.ApprovedCount;
    state.counters["rcut"] = s.RCutCount;
    state.counters["dcut"] = s.DCutCount;
  }
  const auto average = [](double sum) {
    return benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
  };
  state.counters["Time1"] = average(time1);  // seconds of exact evaluation per run
  state.counters["Time2"] = average(time2);  // seconds of cumulative evaluation per run
  state.counters["TimeC1"] = average(timeC1);
  state.counters["TimeM1"] = average(timeM1);
  state.counters["TimeC2"] = average(timeC2);
  state.counters["TimeM2"] = average(timeM2);
}
BENCHMARK(BM_DefaultRun)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace netrel
