/*
 * Checks the network reductions on small graphs whose outcome can be worked out by hand, then on
 * random ones against enumeration of all link states. A reduction writes a smaller network to its
 * last argument and leaves in the factor the probability split off, so that factor times the
 * reliability of the result is that of the input. Callers start the factor at 1. The worked
 * examples compare whole arrays, so they also fix the renumbering of the nodes and the order
 * within each run. Exact comparisons repeat the arithmetic in long double and round once to
 * double, as the stored values are.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "reliability/AllTReliabCalculation.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::FromLinks;
using testing::IsWellFormed;
using Real = long double;

// Start has one entry more than there are nodes, so {0} means no node while {0, 0} is a single
// node without links.
const Graph kNoNode{{0}, {}, {}};

// Reliability of the link that replaces a series pair.
Real SeriesLink(Real p1, Real p2) { return (p1 * p2) / ((p1 + p2) - p1 * p2); }

// Node 3 has only the links 2-3 (0.6) and 3-4 (0.4), and 2-4 does not exist yet. Bypassing it
// creates that link with 0.24 / 0.76, about 0.316. Old nodes 4 and 5 become 3 and 4, so the new
// link appears as 2-3. It stands first in the runs of both its ends, which are therefore no longer
// sorted: node 2 reads 3, 1, 4.
TEST(BypassNode, WorkedExampleNewLinkTakesTheFirstPlace) {
  const Graph g = FromLinks(5, {{1, 2}, {1, 4}, {1, 5}, {2, 3}, {2, 5}, {3, 4}, {4, 5}},
                            {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3});
  // Node v owns the entries Start[v-1] up to but not including Start[v]; node 3 has 8 - 6 = 2 of
  // them, the degree a bypass needs.
  ASSERT_EQ(g.Start, (massiv{0, 3, 6, 8, 11, 14}));
  const Real q = SeriesLink(Real(0.6), Real(0.4));
  // The graph keeps doubles while q is a long double, so the exact comparison of Pr below needs q
  // rounded once, in the same way.
  const double stored = static_cast<double>(q);
  EXPECT_NEAR(stored, 0.24 / 0.76, 1e-15);
  Graph out;
  BypassNode(g, 3, 2, 4, q, out);
  EXPECT_EQ(out.Start, (massiv{0, 3, 6, 9, 12}));
  EXPECT_EQ(out.Adj, (massiv{2, 3, 4, 3, 1, 4, 2, 1, 4, 1, 2, 3}));
  EXPECT_EQ(out.Pr, (massiv2{0.9, 0.8, 0.7, stored, 0.9, 0.5, stored, 0.8, 0.3, 0.7, 0.5, 0.3}));

  // SeriesReduce finds node 3 first and stops there: no node of degree 2 is left.
  Real factor = 1;
  Graph reduced;
  SeriesReduce(g, factor, reduced);
  EXPECT_EQ(reduced, out);
  EXPECT_EQ(factor, (Real(0.6) + Real(0.4)) - Real(0.6) * Real(0.4));
  // Doubles near 0.76 lie about 1e-16 apart, so this tolerance accepts nothing but the same
  // double.
  EXPECT_NEAR(static_cast<double>(factor), 0.76, 1e-18);
}

// Here the ends of the pair at node 2 are already joined by 1-3 (0.4), so the series link runs
// parallel to it and both merge into one. The merged link keeps the old one's position in each
// run, and 7 links become 5.
TEST(BypassNode, WorkedExampleCombinedLinkStaysInPlace) {
  const Graph g = FromLinks(5, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {3, 4}, {4, 5}},
                            {0.9, 0.4, 0.3, 0.5, 0.8, 0.7, 0.6});
  ASSERT_EQ(g.Start, (massiv{0, 4, 6, 9, 12, 14}));
  const Real q = SeriesLink(Real(0.9), Real(0.8));
  // Parallel links fail together only if both fail: 1 - 0.6 * (1 - 0.72 / 0.98) is about 0.8408.
  const double r = static_cast<double>(1 - (1 - Real(0.4)) * (1 - q));
  EXPECT_NEAR(r, 1 - 0.6 * (1 - 0.72 / 0.98), 1e-15);
  Graph out;
  BypassNode(g, 2, 1, 3, q, out);
  EXPECT_EQ(out.Start, (massiv{0, 3, 5, 8, 10}));
  EXPECT_EQ(out.Adj, (massiv{2, 3, 4, 1, 3, 1, 2, 4, 1, 3}));
  EXPECT_EQ(out.Pr, (massiv2{r, 0.3, 0.5, r, 0.7, 0.3, 0.7, 0.6, 0.5, 0.6}));
}

// Taking off node 6 (0.4) leaves node 1 with one link (0.6), and taking off node 1 leaves node 5
// with one link (0.5). The triangle 2, 3, 4 remains and is numbered 1, 2, 3. A pendant link has to
// work for its node to be reached, so its reliability goes into the factor: 0.12 in all.
TEST(RemovePendants, WorkedExampleFollowsTheChainInward) {
  const Graph g = FromLinks(6, {{1, 5}, {1, 6}, {2, 3}, {2, 4}, {2, 5}, {3, 4}},
                            {0.6, 0.4, 0.9, 0.7, 0.5, 0.8});
  double factor = 1;
  Graph out;
  RemovePendants(g, factor, out);
  EXPECT_EQ(factor, 0.4 * 0.6 * 0.5);
  EXPECT_EQ(out.Start, (massiv{0, 2, 4, 6}));
  EXPECT_EQ(out.Adj, (massiv{2, 3, 1, 3, 1, 2}));
  EXPECT_EQ(out.Pr, (massiv2{0.9, 0.7, 0.9, 0.8, 0.7, 0.8}));
}

// A tree shrinks to no node, with the product of its links as factor. An isolated node is dropped
// without changing the factor, so the product with the result's reliability stands for the input
// only if that was connected. In "cycle plus tree" the path 1-4-6 is a piece of its own: it gives
// 0.5 * 0.5 and vanishes, and the cycle's nodes 2, 3, 5 become 1, 2, 3.
TEST(RemovePendants, TreesIsolatedNodesAndUntouchedNetworks) {
  const struct {
    const char* name;
    Graph g;
    double factor;
    Graph expected;
  } cases[] = {
      {"single link", FromLinks(2, {{1, 2}}, 0.7), 0.7, kNoNode},
      {"star", FromLinks(4, {{1, 2}, {1, 3}, {1, 4}}, {0.5, 0.25, 0.125}), 0.5 * 0.25 * 0.125,
       kNoNode},
      {"path", FromLinks(4, {{1, 3}, {2, 4}, {3, 4}}, {0.5, 0.25, 0.75}), 0.5 * 0.75 * 0.25,
       kNoNode},
      {"isolated node 2 dropped", FromLinks(4, {{1, 3}, {1, 4}, {3, 4}}), 1,
       FromLinks(3, {{1, 2}, {1, 3}, {2, 3}})},
      {"cycle plus tree", FromLinks(6, {{1, 4}, {2, 3}, {2, 5}, {3, 5}, {4, 6}}, 0.5), 0.25,
       FromLinks(3, {{1, 2}, {1, 3}, {2, 3}})},
      {"one node", Graph{{0, 0}, {}, {}}, 1, kNoNode},
      {"no node", kNoNode, 1, kNoNode},
  };
  for (const auto& c : cases) {
    double factor = 1;
    Graph out;
    RemovePendants(c.g, factor, out);
    EXPECT_EQ(out, c.expected) << c.name;
    EXPECT_DOUBLE_EQ(factor, c.factor) << c.name;
  }
  // Without pendant or isolated nodes the runs come back in the same order.
  const Graph petersen = testing::Petersen(0.3);
  double factor = 1;
  Graph out;
  RemovePendants(petersen, factor, out);
  EXPECT_EQ(out, petersen);
  EXPECT_EQ(factor, 1.0);
}

// Probability that at most one link of a cycle has failed.
Real AtMostOneFailed(const std::vector<double>& p) {
  // A cycle stays connected exactly when at most one link is down, so the state with all links up
  // is added to the states with link i alone down. For 0.9, 0.8, 0.7: 0.504 + 0.056 + 0.126 +
  // 0.216 = 0.902.
  Real all = 1;
  for (double x : p) all *= x;
  Real total = all;
  for (std::size_t i = 0; i < p.size(); ++i) {
    Real term = 1 - static_cast<Real>(p[i]);
    for (std::size_t j = 0; j < p.size(); ++j)
      if (j != i) term *= p[j];
    total += term;
  }
  return total;
}

TEST(SeriesReduce, CyclesShrinkToOneLinkCarryingTheirReliability) {
  std::mt19937 gen(7);
  for (int n = 3; n <= 12; ++n) {
    std::vector<double> p;
    testing::LinkList links;
    for (int i = 1; i <= n; ++i) {
      // The remainder closes the cycle: for i = n the second end is node 1.
      links.push_back({i, i % n + 1});
      p.push_back(0.5 + (gen() % 500) / 1000.0);
    }
    Real factor = 1;
    Graph out;
    SeriesReduce(FromLinks(n, links, p), factor, out);
    ASSERT_EQ(out.Start, (massiv{0, 1, 2})) << "cycle of " << n;
    // Both entries belong to the one link that is left, so they must be identical, not just close.
    EXPECT_EQ(out.Pr[0], out.Pr[1]);
    EXPECT_NEAR(static_cast<double>(factor * out.Pr[0]), static_cast<double>(AtMostOneFailed(p)),
                1e-15)
        << "cycle of " << n;
  }
}

// Node 1 goes first, and its series link merges with 2-3. The factor is 0.98 and the merged link
// about 0.9204; their product is 0.902, the probability that at most one of the three links is
// down.
TEST(SeriesReduce, TriangleIsOneReductionOfNodeOne) {
  const Graph g = FromLinks(3, {{1, 2}, {1, 3}, {2, 3}}, {0.9, 0.8, 0.7});
  Real factor = 1;
  Graph out;
  SeriesReduce(g, factor, out);
  const Real q = SeriesLink(Real(0.9), Real(0.8));
  const double r = static_cast<double>(1 - (1 - Real(0.7)) * (1 - q));
  EXPECT_EQ(out, (Graph{{0, 1, 2}, {2, 1}, {r, r}}));
  EXPECT_EQ(factor, (Real(0.9) + Real(0.8)) - Real(0.9) * Real(0.8));
}

TEST(SeriesReduce, KeepsPendantNodesAndNetworksWithoutDegreeTwo) {
  // The inner nodes of a path go one by one; its two end nodes stay.
  const std::vector<double> p{0.9, 0.8, 0.7, 0.6};
  Real factor = 1;
  Graph out;
  SeriesReduce(FromLinks(5, {{1, 2}, {2, 3}, {3, 4}, {4, 5}}, p), factor, out);
  ASSERT_EQ(out.Start, (massiv{0, 1, 2}));
  EXPECT_NEAR(static_cast<double>(factor * out.Pr[0]), 0.9 * 0.8 * 0.7 * 0.6, 1e-15);

  // None of these has a node of degree 2, so the network must come back unchanged with factor 1.
  // On the first pass out still holds the reduced path, which shows that old content is replaced.
  for (const Graph& g : {testing::Star(5), testing::Complete(5), kNoNode, testing::Petersen()}) {
    Real f = 1;
    SeriesReduce(g, f, out);
    EXPECT_EQ(out, g);
    EXPECT_EQ(f, Real(1.0));
  }
}

// Both reductions keep the reliability: R(G) = factor * R(result).
TEST(Reductions, KeepTheReliabilityAndStayWellFormed) {
  std::mt19937 gen(99);
  for (int trial = 0; trial < 60; ++trial) {
    // 3 to 10 nodes and at most nodes + 5 links, so trees occur and enumeration stays within 2^15
    // states. All trials share one generator: an added or removed draw changes every later
    // network.
    const int nodes = 3 + gen() % 8;
    const Graph g = testing::RandomConnected(gen, nodes, nodes - 1 + gen() % 7);
    const long double whole = testing::EnumeratedReliability(g);

    double pendant = 1;
    Graph withoutPendants;
    RemovePendants(g, pendant, withoutPendants);
    ASSERT_TRUE(IsWellFormed(withoutPendants)) << "trial " << trial;
    // Removal follows chains inward, so no node may be left with one link or none.
    for (int v = 1; v <= NodeCount(withoutPendants); ++v) {
      EXPECT_GE(Degree(withoutPendants, v), 2) << "trial " << trial << ", node " << v;
    }
    EXPECT_NEAR(static_cast<double>(pendant * testing::EnumeratedReliability(withoutPendants)),
                static_cast<double>(whole), 1e-14)
        << "trial " << trial;

    // Starts again from g, not from the network without pendants, so each reduction is checked by
    // itself.
    Real series = 1;
    Graph reduced;
    SeriesReduce(g, series, reduced);
    ASSERT_TRUE(IsWellFormed(reduced)) << "trial " << trial;
    // Nodes of degree 1 may stay, hence a check against 2 and not for at least 3.
    for (int v = 1; v <= NodeCount(reduced); ++v) {
      EXPECT_NE(Degree(reduced, v), 2) << "trial " << trial << ", node " << v;
    }
    EXPECT_NEAR(static_cast<double>(series * testing::EnumeratedReliability(reduced)),
                static_cast<double>(whole), 1e-14)
        << "trial " << trial;
  }
}

TEST(SeriesReduce, BothLinksOfANodeAlwaysFailing) {
  // The factor becomes 0, so the branch carries no weight; the result stays a network.
  const Graph g = FromLinks(4, {{1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 4}}, {0, 0, 0.5, 0.5, 0.5});
  Real factor = 1;
  Graph out;
  SeriesReduce(g, factor, out);
  EXPECT_EQ(factor, Real(0.0));
  EXPECT_TRUE(IsWellFormed(out));
  // The series formula divides by p1 + p2 - p1 * p2, which is 0 here, and 0 / 0 would put a NaN
  // into the merged link 2-3.
  for (double p : out.Pr) EXPECT_FALSE(std::isnan(p));
}

}  // namespace
}  // namespace netrel
