#pragma once

#include <cstdint>

#include "genetic/RunSettings.h"

namespace netrel::testing {

// A design problem as the tests and benchmarks of the design search pose it: n nodes and a
// budget of exactly m links (cost 0), a diameter limit, one p for every link, a seed, the auto
// method and one evaluation per candidate.
inline RunSettings DesignProblem(int n, int m, int diameter, double p, std::uint64_t seed,
                                 int threads = 1) {
  RunSettings s;
  s.VertexCount = static_cast<std::uint16_t>(n);
  s.EdgeCount = static_cast<std::uint16_t>(m);
  s.Cost = 0;
  s.MaxDiam = static_cast<std::uint16_t>(diameter);
  s.LinkP = p;
  s.Seed = seed;
  s.Threads = threads;
  s.Method = RelMethod::Auto;
  s.Compare = false;
  return s;
}

}  // namespace netrel::testing
