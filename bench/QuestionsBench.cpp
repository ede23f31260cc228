// The designer's questions against one evaluation of the same network: the importance of
// every link of a backbone of about 200 links, and the reliability polynomial of grids. The
// counter "evaluations" of each question is its time in evaluations of the network.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/BackboneNetworks.h"
#include "reliability/Evaluate.h"
#include "reliability/Importance.h"
#include "reliability/Polynomial.h"
#include "support/Clock.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

// About 200 links: a 4 x 10 core, its links stretched into chains, access trees hung off.
Graph SmallBackbone() {
  bench::BackboneShape shape;
  shape.rows = 4;
  shape.cols = 10;
  shape.coreLinks = 66;
  shape.longLinks = 3;
  shape.chainNodes = 100;
  shape.accessNodes = 30;
  return bench::MeshedBackbone(7, shape, 0.999);
}

// Seconds of one evaluation of g, the best of three.
double OneEvaluation(const Graph& g) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const double start = Now();
    benchmark::DoNotOptimize(Evaluate(g, {}));
    best = std::min(best, Now() - start);
  }
  return best;
}

void BM_ImportanceOfEveryLink(benchmark::State& state) {
  const Graph g = SmallBackbone();
  const double one = OneEvaluation(g);
  double seconds = 0;
  for (auto _ : state) {
    const double start = Now();
    benchmark::DoNotOptimize(LinkImportances(g, RelMethod::Auto, 1));
    seconds += Now() - start;
  }
  state.counters["links"] = LinkCount(g);
  state.counters["evaluations"] = seconds / static_cast<double>(state.iterations()) / one;
}
BENCHMARK(BM_ImportanceOfEveryLink)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PolynomialOfAGrid(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const Graph g = testing::Grid(side, side, 0.9);
  const double one = OneEvaluation(g);
  double seconds = 0;
  for (auto _ : state) {
    const double start = Now();
    benchmark::DoNotOptimize(SpanningPolynomial(g));
    seconds += Now() - start;
  }
  state.counters["evaluations"] = seconds / static_cast<double>(state.iterations()) / one;
}
BENCHMARK(BM_PolynomialOfAGrid)
    ->Arg(6)
    ->Arg(8)
    ->Arg(10)
    ->Arg(12)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
}  // namespace netrel
