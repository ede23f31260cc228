// What the network model's small helpers say of hand-built networks.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "graph/TypesUnit.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

// A triangle whose links carry p and, when q is given, q beside it in Q.
Graph Triangle(double p1, double p2, double p3, std::optional<massiv2> q = std::nullopt) {
  Graph g = testing::FromLinks(3, {{1, 2}, {2, 3}, {1, 3}}, {p1, p2, p3});
  if (q) {
    // Each link stands in the runs of both ends: Q takes its value at both entries.
    g.Q.assign(g.Adj.size(), 0);
    for (int v = 1; v <= 3; ++v) {
      for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
        const int w = g.Adj[static_cast<std::size_t>(k)];
        const int link = (v + w == 3) ? 0 : (v + w == 5) ? 1 : 2;  // 1-2, 2-3, 1-3
        g.Q[static_cast<std::size_t>(k)] = (*q)[static_cast<std::size_t>(link)];
      }
    }
  }
  return g;
}

TEST(SharedReliability, OnlyWhenEveryLinkHasTheSameValueAndComplement) {
  const struct {
    const char* what;
    Graph g;
    std::optional<Probability> shared;
  } cases[] = {
      {"no link", testing::Path(1), std::nullopt},
      {"one link", testing::Path(2, 0.25), Probability{0.25, 0.75}},
      {"a ring at 0.5", testing::Cycle(6, 0.5), Probability{0.5, 0.5}},
      {"one link apart", Triangle(0.9, 0.9, 0.8), std::nullopt},
      {"complements kept apart", Triangle(0.999999, 0.999999, 0.999999, {{1e-6, 1e-6, 1e-6}}),
       Probability{0.999999, 1e-6}},
      // Two texts that round to the same p but fail differently: not one reliability.
      {"same p, another q", Triangle(1.0, 1.0, 1.0, {{1e-17, 1e-17, 1e-18}}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Probability> shared = SharedReliability(c.g);
    ASSERT_EQ(shared.has_value(), c.shared.has_value());
    if (shared) {
      EXPECT_EQ(shared->value, c.shared->value);
      EXPECT_EQ(shared->complement, c.shared->complement);
    }
  }
}

}  // namespace
}  // namespace netrel
