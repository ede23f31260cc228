#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "design/IsolationBound.h"
#include "graph/Connectivity.h"
#include "graph/LinkVector.h"
#include "reliability/Evaluate.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

long double ExactUnreliability(const Graph& g) {
  return Evaluate(g, {.Method = RelMethod::Auto}).unreliability;
}

// The floor holds for every connected network on six nodes (all 2^15 link sets), whatever
// links they have up to the budget, at failure probabilities from even odds to rare.
TEST(IsolationBound, NeverAboveAnyNetworkOnSixNodes) {
  constexpr int n = 6, pairs = n * (n - 1) / 2;
  for (const double q : {0.5, 0.1, 0.01, 1e-4}) {
    int checked = 0;
    for (std::uint32_t set = 0; set < (1u << pairs); ++set) {
      massiv2 links(pairs, 0);
      int m = 0;
      for (int j = 0; j < pairs; ++j) {
        if (set >> j & 1) links[j] = 1 - q, ++m;
      }
      if (m < n - 1) continue;
      Graph g;
      LinksToGraph(links, g);
      if (!IsConnected(g)) continue;
      ++checked;
      const long double u = ExactUnreliability(g);
      ASSERT_LE(IsolationBound(n, m, q, q), u * (1 + 1e-12L)) << "q " << q << ", links " << set;
      // The floor of a budget of more links than the network has holds for it too.
      ASSERT_LE(IsolationBound(n, pairs, q, q), u * (1 + 1e-12L)) << "q " << q << ", links " << set;
    }
    EXPECT_EQ(checked, 26704);  // the connected labelled graphs on six nodes
  }
}

// Links failing with different probabilities, each between qLow and qHigh; checked against the
// enumeration of every link state.
TEST(IsolationBound, HoldsForMixedFailureProbabilities) {
  std::mt19937_64 random(7);
  constexpr int n = 6, pairs = n * (n - 1) / 2;
  for (int trial = 0; trial < 300; ++trial) {
    const double qLow = std::uniform_real_distribution<double>(0.001, 0.3)(random);
    const double qHigh = qLow * std::uniform_real_distribution<double>(1, 3)(random);
    massiv2 links(pairs, 0);
    int m = 0;
    for (int j = 0; j < pairs; ++j) {
      if (random() % 2) {
        links[j] = 1 - std::uniform_real_distribution<double>(qLow, qHigh)(random);
        ++m;
      }
    }
    Graph g;
    LinksToGraph(links, g);
    if (!IsConnected(g)) continue;
    EXPECT_LE(IsolationBound(n, m, qLow, qHigh),
              testing::Enumerated(g).Unreliability * (1 + 1e-12L))
        << "trial " << trial;
  }
}

// Where links rarely fail, the best networks come close to the floor: cubic networks without
// short cycles lose little more than a lone node.
struct TightCase {
  const char* name;
  Graph g;
  double q;
  long double most;  // the highest 1 - R over the floor
};

TEST(IsolationBound, TightOnGoodCubicNetworks) {
  const TightCase cases[] = {
      {"Petersen, q 0.01", testing::Petersen(), 0.01, 1.02L},
      {"Petersen, q 0.001", testing::Petersen(), 0.001, 1.002L},
      {"cube, q 0.01", testing::Cube(), 0.01, 1.05L},
  };
  for (const TightCase& c : cases) {
    Graph g = c.g;
    for (double& p : g.Pr) p = 1 - c.q;
    const long double floor = IsolationBound(NodeCount(g), LinkCount(g), c.q, c.q);
    const long double u = ExactUnreliability(g);
    EXPECT_LE(floor, u) << c.name;
    EXPECT_LE(u / floor, c.most) << c.name;
  }
}

TEST(IsolationBound, EdgeCases) {
  EXPECT_EQ(IsolationBound(0, 5, 0.1, 0.1), 0);
  EXPECT_EQ(IsolationBound(1, 5, 0.1, 0.1), 0);
  EXPECT_EQ(IsolationBound(4, 0, 0.1, 0.1), 0);
  // Two nodes have one design: its one link fails.
  EXPECT_NEAR(static_cast<double>(IsolationBound(2, 1, 0.25, 0.25)), 0.25, 1e-15);
  // A budget above every pair is every pair.
  EXPECT_EQ(IsolationBound(5, 1000, 0.1, 0.1), IsolationBound(5, 10, 0.1, 0.1));
  // A floor of 1e-40 keeps its digits.
  const long double tiny = IsolationBound(10, 15, 1e-14, 1e-14);
  EXPECT_NEAR(static_cast<double>(tiny / 1e-41L), 1.0, 1e-9);
  // Links that never fail: nothing to bound.
  EXPECT_EQ(IsolationBound(6, 9, 0, 0), 0);
}

}  // namespace
}  // namespace netrel
