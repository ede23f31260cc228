// Certified bounds: their time on networks of up to a thousand links, and on reliable networks
// how far apart the two bounds on 1 - R are (counter high_over_low), beside the exact 1 - R
// where the exact methods reach it.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/BackboneNetworks.h"
#include "reliability/Bounds.h"
#include "reliability/Evaluate.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

// Every link failing with q, stated on its own.
Graph WithFailure(Graph g, double q) {
  g.Q.assign(g.Pr.size(), q);
  for (double& p : g.Pr) p = 1 - q;
  return g;
}

// The dodecahedron: an outer 5-cycle, a middle 10-cycle, an inner pentagram, 30 links.
Graph Dodecahedron(double p) {
  testing::LinkList links;
  const auto outer = [](int i) { return 1 + i % 5; };
  const auto middle = [](int i) { return 6 + i % 10; };
  const auto inner = [](int i) { return 16 + i % 5; };
  for (int i = 0; i < 5; ++i) {
    links.push_back({outer(i), outer(i + 1)});
    links.push_back({outer(i), middle(2 * i)});
    links.push_back({middle(2 * i + 1), inner(i)});
    links.push_back({inner(i), inner(i + 2)});
  }
  for (int i = 0; i < 10; ++i) links.push_back({middle(i), middle(i + 1)});
  return testing::FromLinks(20, links, p);
}

// A random connected network with links at random p in 0.5 .. 0.999.
Graph RandomP(std::uint32_t seed, int nodes, int links) {
  std::mt19937 gen(seed);
  Graph g = testing::FromLinks(nodes, testing::RandomConnectedLinks(gen, nodes, links), 0.5);
  std::vector<double> byLink(static_cast<std::size_t>(links));
  for (double& p : byLink) p = 0.5 + (gen() % 500) / 1000.0;
  return testing::FromLinks(nodes, testing::LinksOf(g), byLink);
}

// rows x cols on a torus: every node of degree 4, the stars the only minimum cuts.
Graph Torus(int rows, int cols, double q) { return WithFailure(testing::Torus(rows, cols), q); }

void Time(benchmark::State& state, const Graph& g) {
  Bounds b;
  for (auto _ : state) {
    b = ReliabilityBounds(g);
    benchmark::DoNotOptimize(b);
  }
  state.counters["nodes"] = NodeCount(g);
  state.counters["links"] = LinkCount(g);
  state.counters["high_over_low"] =
      static_cast<double>(b.unreliabilityHigh / std::max(b.unreliabilityLow, 1e-4000L));
}

// The bounds on 1 - R against the exact 1 - R, where it is below 1e-6.
void Ratio(benchmark::State& state, const Graph& g) {
  Bounds b;
  for (auto _ : state) {
    b = ReliabilityBounds(g);
    benchmark::DoNotOptimize(b);
  }
  const Evaluation exact = Evaluate(g, {.Method = RelMethod::Auto});
  state.counters["unreliability"] = static_cast<double>(exact.unreliability);
  state.counters["low_over_exact"] = static_cast<double>(b.unreliabilityLow / exact.unreliability);
  state.counters["high_over_exact"] =
      static_cast<double>(b.unreliabilityHigh / exact.unreliability);
  state.counters["high_over_low"] = static_cast<double>(b.unreliabilityHigh / b.unreliabilityLow);
}

const bool registered = [] {
  const struct {
    std::string name;
    Graph g;
  } timed[] = {
      {"Grid22x22_p0.99", testing::Grid(22, 22, 0.99)},
      {"Grid22x22_p0.5", testing::Grid(22, 22, 0.5)},
      {"K45_p0.9", testing::Complete(45, 0.9)},
      {"Random500x1000", RandomP(1, 500, 1000)},
      {"Random100x1000", RandomP(2, 100, 1000)},
      {"Random300x1000_q1e-6", WithFailure(RandomP(3, 300, 1000), 1e-6)},
      {"Backbone", bench::MeshedBackbone(4, {}, 0.99)},
      {"Torus5x5_q1e-4", Torus(5, 5, 1e-4)},
      {"Torus10x10_q1e-4", Torus(10, 10, 1e-4)},
      {"Torus20x25_q1e-4", Torus(20, 25, 1e-4)},
      {"Torus20x25_q5e-3", Torus(20, 25, 5e-3)},
      {"Torus15x17_q5e-3", Torus(15, 17, 5e-3)},
      {"Torus12x12_q1e-4", Torus(12, 12, 1e-4)},
      {"Torus15x17_q1e-4", Torus(15, 17, 1e-4)},
      {"Torus8x8_q1e-4", Torus(8, 8, 1e-4)},
      {"Grid15x15_q1e-3", WithFailure(testing::Grid(15, 15), 1e-3)},
      {"K20_q1e-3", WithFailure(testing::Complete(20), 1e-3)},
  };
  for (const auto& t : timed) {
    benchmark::RegisterBenchmark(("Bounds/" + t.name).c_str(), Time, t.g)
        ->Unit(benchmark::kMillisecond);
  }
  const struct {
    std::string name;
    Graph g;
  } reliable[] = {
      {"Dodecahedron_p0.9999", Dodecahedron(0.9999)},
      {"Dodecahedron_q1e-6", WithFailure(Dodecahedron(0.5), 1e-6)},
      {"Petersen_q1e-3", WithFailure(testing::Petersen(), 1e-3)},
      {"K8_q1e-5", WithFailure(testing::Complete(8), 1e-5)},
      {"Cube_q1e-4", WithFailure(testing::Cube(), 1e-4)},
      {"Grid5x5_q1e-4", WithFailure(testing::Grid(5, 5), 1e-4)},
      {"Grid10x10_q1e-4", WithFailure(testing::Grid(10, 10), 1e-4)},
      {"Grid10x10_q1e-3", WithFailure(testing::Grid(10, 10), 1e-3)},
      {"Random20x40_q1e-4", WithFailure(RandomP(5, 20, 40), 1e-4)},
      {"Random30x90_q1e-3", WithFailure(RandomP(6, 30, 90), 1e-3)},
      {"Backbone_q1e-5", WithFailure(bench::MeshedBackbone(7), 1e-5)},
  };
  for (const auto& r : reliable) {
    benchmark::RegisterBenchmark(("Ratio/" + r.name).c_str(), Ratio, r.g)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace netrel
