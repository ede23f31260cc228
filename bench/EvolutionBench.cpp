// The window's default design run (20 nodes, 35 links, 30 individuals, 10 generations) on a
// fixed seed, with the split of its time between the exact and the cumulative evaluations.
#include <benchmark/benchmark.h>

#include <algorithm>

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

namespace netrel {
namespace {

// Design runs at scale: n nodes, about 1.7 n links, 30 individuals, on two threads. Mode 0 is
// the compared run (both evaluations of every candidate, factoring), 1 the design mode with
// factoring, 2 the design mode with the automatic choice per block.
void BM_DesignRun(benchmark::State& state) {
  const auto nodes = static_cast<std::uint16_t>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  RunState s;
  for (auto _ : state) {
    s = RunState();
    s.VertexCount = nodes;
    s.EdgeCount = static_cast<std::uint16_t>(nodes * 17 / 10);
    s.PopSize = 30;
    s.IterCount = static_cast<std::uint16_t>(state.range(2));
    s.LinkBudget = LinkBudgetFormula(s.VertexCount, s.EdgeCount, 0.5);
    s.Rng = MakeRandomSource(3);
    s.Threads = 2;
    s.Compare = mode == 0;
    s.Method = mode == 2 ? RelMethod::Auto : RelMethod::Factoring;
    RunEvolution(s, nullptr);
  }
  state.counters["evaluations"] = static_cast<double>(s.Evaluations);
  state.counters["remembered"] = static_cast<double>(s.Remembered);
  state.counters["sequential_share"] = s.SequentialTime / s.RunTime;
  state.counters["best"] = *std::max_element(s.CurPop.Pr.begin(), s.CurPop.Pr.end());
}
BENCHMARK(BM_DesignRun)
    ->ArgNames({"nodes", "mode", "generations"})
    ->Args({20, 0, 10})
    ->Args({20, 1, 10})
    ->Args({20, 2, 10})
    ->Args({25, 0, 10})
    ->Args({25, 1, 10})
    ->Args({25, 2, 10})
    ->Args({30, 0, 10})
    ->Args({30, 1, 10})
    ->Args({30, 2, 10})
    ->Args({30, 2, 20})
    ->Args({40, 1, 10})
    ->Args({40, 2, 10})
    ->Args({50, 1, 10})
    ->Args({50, 2, 10})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace netrel
