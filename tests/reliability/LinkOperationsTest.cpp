/*
 * Checks contracting and deleting a link, with the lookup and node classification that go with
 * them, first on small networks worked by hand and then on random ones. Node v, counted from 1,
 * owns entries Start[v - 1] up to Start[v] of Adj, with Pr in step, and a link takes one entry in
 * the run of each end. The hand-worked tests compare these arrays exactly, so the order inside a
 * run is part of what they pin down. The random test ties both edits together: their results,
 * weighted by the link's probability, must give back the enumerated reliability.
 */
#include <gtest/gtest.h>

#include <random>

#include "reliability/AllTReliabCalculation.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::FromLinks;
using testing::IsWellFormed;

// Two parallel links as one, formed in extended precision and stored as a 64-bit value.
double Merged(double a, double b) {
  // Two links in parallel fail only together, so the value equals 1 - (1 - a)(1 - b). Tests
  // compare it with EXPECT_EQ, so the single rounding at the return matters: rounding earlier
  // could change the last bit.
  const long double x = a, y = b;
  return static_cast<double>((x + y) - x * y);
}

// Links 1-2 (0.9), 1-3 (0.8), 1-5 (0.3), 2-3 (0.7), 2-5 (0.6), 3-4 (0.5), 4-5 (0.4).
Graph FiveNodeExample() {
  return FromLinks(5, {{1, 2}, {1, 3}, {1, 5}, {2, 3}, {2, 5}, {3, 4}, {4, 5}},
                   {0.9, 0.8, 0.3, 0.7, 0.6, 0.5, 0.4});
}

// Node 5 is absorbed into 2. Their common neighbour 1 ends with one link of 0.9 + 0.3 - 0.27 =
// 0.93, and the 14 entries drop to 10: two for the contracted link, two for the merged pair.
TEST(ContractLink, WorkedExampleEntryForEntry) {
  const Graph g = FiveNodeExample();
  ASSERT_EQ(g.Start, (massiv{0, 3, 6, 9, 11, 14}));
  Graph c;
  ContractLink(g, 2, 5, c);
  const double m = Merged(0.9, 0.3);
  EXPECT_NEAR(m, 0.93, 1e-15);
  EXPECT_EQ(c.Start, (massiv{0, 2, 5, 8, 10}));
  EXPECT_EQ(c.Adj, (massiv{2, 3, 1, 3, 4, 1, 2, 4, 3, 2}));
  EXPECT_EQ(c.Pr, (massiv2{m, 0.8, m, 0.7, 0.4, 0.8, 0.7, 0.5, 0.5, 0.4}));
}

// Deletion renumbers nothing: node 2 loses its last entry and node 5 its middle one, and each
// later start moves down by the entries removed before it.
TEST(DeleteLink, WorkedExampleEntryForEntry) {
  Graph d;
  DeleteLink(FiveNodeExample(), 2, 5, d);
  EXPECT_EQ(d.Start, (massiv{0, 3, 5, 8, 10, 12}));
  EXPECT_EQ(d.Adj, (massiv{2, 3, 5, 1, 3, 1, 2, 4, 3, 5, 1, 4}));
  EXPECT_EQ(d.Pr, (massiv2{0.9, 0.8, 0.3, 0.9, 0.7, 0.8, 0.7, 0.5, 0.5, 0.4, 0.3, 0.4}));
}

TEST(FindLink, LastMatchOrTheLengthOfAdj) {
  const Graph g = FiveNodeExample();
  // Node 3's run is entries 6 to 8, and neighbour 4 is its last.
  EXPECT_EQ(FindLink(g, 3, 4), 8u);
  EXPECT_EQ(FindLink(g, 4, 1), 14u) << "no link";
  const Graph lonely{{0, 1, 1, 2}, {3, 1}, {0.5, 0.5}};
  EXPECT_EQ(FindLink(lonely, 2, 1), 2u) << "empty run";
  // A run that lists a neighbour twice: the last entry wins.
  const Graph twice{{0, 3, 5, 6}, {2, 3, 2, 1, 1, 1}, {0.1, 0.2, 0.3, 0.1, 0.3, 0.2}};
  EXPECT_EQ(FindLink(twice, 1, 2), 2u);
}

TEST(NodeRole, SurvivorAbsorbedCommonAndOther) {
  const Graph g = FiveNodeExample();
  // Node 3 touches only 2 and node 4 only 5, so a neighbour of just one end has the same role as
  // an unrelated node.
  const struct { int j, role; } cases[] = {{2, 1}, {5, 2}, {1, 3}, {3, 4}, {4, 4}};
  for (const auto& c : cases) EXPECT_EQ(NodeRole(g, c.j, 2, 5), c.role) << "node " << c.j;
}

TEST(ContractLink, WithoutCommonNeighbourMergedRunIsURunThenVRun) {
  // u = 1 (neighbours 3, 4) and v = 3 (neighbours 1, 2, 5) have no common neighbour.
  const Graph g = FromLinks(6, {{1, 3}, {1, 4}, {2, 3}, {3, 5}, {4, 6}, {5, 6}},
                            {0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
  Graph c;
  ContractLink(g, 1, 3, c);
  EXPECT_TRUE(IsWellFormed(c));
  EXPECT_EQ(c.Adj.size(), g.Adj.size() - 2);
  // Node 1 keeps 4 (now 3), then takes 2 and 5 (now 4) from node 3.
  EXPECT_EQ(c.Start, (massiv{0, 3, 4, 6, 8, 10}));
  EXPECT_EQ(c.Adj, (massiv{3, 2, 4, 1, 1, 5, 1, 5, 3, 4}));
  EXPECT_EQ(c.Pr, (massiv2{0.2, 0.3, 0.4, 0.3, 0.2, 0.5, 0.4, 0.6, 0.5, 0.6}));
}

// Both remaining nodes are common neighbours, so 12 entries shrink to 6, and each merged
// probability must appear in both directions.
TEST(ContractLink, CompleteFourGivesTriangleWithMergedLinks) {
  const Graph g = FromLinks(4, {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}},
                            {0.11, 0.12, 0.13, 0.23, 0.24, 0.34});
  Graph c;
  ContractLink(g, 1, 2, c);
  const double m3 = Merged(0.12, 0.23), m4 = Merged(0.13, 0.24);
  EXPECT_EQ(c.Start, (massiv{0, 2, 4, 6}));
  EXPECT_EQ(c.Adj, (massiv{2, 3, 1, 3, 1, 2}));
  EXPECT_EQ(c.Pr, (massiv2{m3, m4, m3, 0.34, m4, 0.34}));
}

TEST(ContractLink, HighestNodeShiftsNothingAndNonAdjacentNodesStillMerge) {
  const Graph g = FiveNodeExample();
  Graph c;
  ContractLink(g, 4, 5, c);  // v = n: only references to 5 change
  EXPECT_EQ(c.Start, (massiv{0, 3, 6, 9, 12}));
  EXPECT_EQ(c.Adj, (massiv{2, 3, 4, 1, 3, 4, 1, 2, 4, 3, 1, 2}));
  EXPECT_EQ(c.Pr, (massiv2{0.9, 0.8, 0.3, 0.9, 0.7, 0.6, 0.8, 0.7, 0.5, 0.5, 0.3, 0.6}));

  // 1 and 4 are not linked; their common neighbours 3 and 5 are combined all the same.
  ContractLink(g, 1, 4, c);
  // Node 4's neighbours are just 3 and 5, so the 4 entries lost all come from merged pairs. The
  // call also has to replace the earlier result held in c.
  EXPECT_TRUE(IsWellFormed(c));
  EXPECT_EQ(c.Adj.size(), g.Adj.size() - 4);
  EXPECT_EQ(c.Start, (massiv{0, 3, 6, 8, 10}));
  EXPECT_EQ(c.Adj, (massiv{2, 3, 4, 1, 3, 4, 1, 2, 1, 2}));
  EXPECT_EQ(c.Pr, (massiv2{0.9, Merged(0.8, 0.5), Merged(0.3, 0.4), 0.9, 0.7, 0.6, Merged(0.8, 0.5),
                           0.7, Merged(0.3, 0.4), 0.6}));
}

// Node 3 stays in the network with no neighbours, which shows as two equal starts at the end.
TEST(DeleteLink, OnlyLinkLeavesAnEmptyRun) {
  const Graph g = FromLinks(3, {{1, 2}, {2, 3}}, {0.4, 0.6});
  Graph d;
  DeleteLink(g, 2, 3, d);
  EXPECT_EQ(d.Start, (massiv{0, 1, 2, 2}));
  EXPECT_EQ(d.Adj, (massiv{2, 1}));
  EXPECT_EQ(d.Pr, (massiv2{0.4, 0.4}));
}

TEST(DeleteLink, NotALinkLeavesTheResultUntouched) {
  const Graph g = FiveNodeExample();
  const Graph before{{0, 1, 2}, {2, 1}, {0.25, 0.25}};
  Graph d = before;
  DeleteLink(g, 1, 4, d);
  EXPECT_EQ(d, before);
  // Stored in one run only: not a link either.
  const Graph oneSided{{0, 1, 1}, {2}, {0.5}};
  DeleteLink(oneSided, 1, 2, d);
  EXPECT_EQ(d, before);
}

// Factoring on any link keeps the reliability: R(G) = p R(G / e) + (1 - p) R(G - e).
TEST(ContractAndDelete, EveryLinkFactorsTheReliabilityAndStaysWellFormed) {
  std::mt19937 gen(2024);
  for (int trial = 0; trial < 40; ++trial) {
    const int nodes = 3 + gen() % 6;
    const Graph g = testing::RandomConnected(gen, nodes, nodes + gen() % 9);
    const long double whole = testing::EnumeratedReliability(g);
    for (const auto& [u, v] : testing::LinksOf(g)) {
      const double p = g.Pr[FindLink(g, u, v)];
      Graph c, d, d2;
      ContractLink(g, u, v, c);
      DeleteLink(g, u, v, d);
      DeleteLink(g, v, u, d2);
      // Asserted before the enumeration below, which would mean little on a malformed network.
      ASSERT_TRUE(IsWellFormed(c)) << "trial " << trial << ", contract " << u << "-" << v;
      ASSERT_TRUE(IsWellFormed(d)) << "trial " << trial << ", delete " << u << "-" << v;
      // The order in which the ends are given must not matter.
      EXPECT_EQ(d, d2) << "trial " << trial << ", delete " << u << "-" << v;
      EXPECT_EQ(NodeCount(c), NodeCount(g) - 1);
      EXPECT_EQ(LinkCount(d), LinkCount(g) - 1);
      const long double split =
          p * testing::EnumeratedReliability(c) + (1 - p) * testing::EnumeratedReliability(d);
      // A tolerance is needed because merged probabilities are rounded to double when stored.
      EXPECT_NEAR(static_cast<double>(split), static_cast<double>(whole), 1e-13)
          << "trial " << trial << ", link " << u << "-" << v;
    }
  }
}

}  // namespace
}  // namespace netrel
