// Networks shaped like carrier backbones (small blocks on a tree, 100 to 800 nodes): the split
// into blocks against evaluating the whole network, and the frontier method against factoring.
// Whole-network factoring multiplies the factoring trees of the blocks, so the whole network is
// evaluated only up to 400 nodes (at 800 it runs for minutes).
#include <benchmark/benchmark.h>

#include <string>

#include "reliability/internal/Frontier.h"
#include "reliability/internal/NetworkReliability.h"
#include "support/Errors.h"
#include "tests/reliability/RandomNetworks.h"

namespace netrel {
namespace {

void ByBlocks(benchmark::State& state, const Graph& g, RelMethod method) {
  NetworkEvaluation e;
  for (auto _ : state) {
    e = EvaluateNetwork(g, method, 0);
    benchmark::DoNotOptimize(e);
  }
  state.counters["nodes"] = NodeCount(g);
  state.counters["links"] = LinkCount(g);
  state.counters["blocks"] = e.BlockCount();
  state.counters["largest"] = e.largestBlockLinks;
}

void Whole(benchmark::State& state, const Graph& g, RelMethod method) {
  for (auto _ : state) {
    RelValue value;
    try {
      benchmark::DoNotOptimize(CheckRelBy(method, g, value, 0));
    } catch (const NetrelError& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  state.counters["nodes"] = NodeCount(g);
  state.counters["links"] = LinkCount(g);
  state.counters["frontier"] = ResolveRelMethod(method, g) == RelMethod::Frontier;
}

const bool registered = [] {
  for (int nodes : {100, 200, 400, 800}) {
    for (std::uint32_t seed : {1u, 2u}) {
      const Graph g = testing::BackboneLike(seed * 31 + nodes, nodes);
      const std::string name = "backbone" + std::to_string(nodes) + "/seed" + std::to_string(seed);
      for (RelMethod m : {RelMethod::Auto, RelMethod::Factoring, RelMethod::Frontier}) {
        benchmark::RegisterBenchmark((name + "/blocks/" + RelMethodName(m)).c_str(),
                                     [g, m](benchmark::State& s) { ByBlocks(s, g, m); })
            ->Unit(benchmark::kMillisecond);
      }
      for (RelMethod m : {RelMethod::Auto, RelMethod::Frontier, RelMethod::Factoring}) {
        if (nodes > 400) continue;
        auto* b = benchmark::RegisterBenchmark((name + "/whole/" + RelMethodName(m)).c_str(),
                                               [g, m](benchmark::State& s) { Whole(s, g, m); });
        b->Unit(benchmark::kMillisecond);
        if (m != RelMethod::Frontier) b->Iterations(1);
      }
    }
  }
  return true;
}();

}  // namespace
}  // namespace netrel
