/*
 * Pins connectivity and hop distances of networks whose node v has its neighbours in Adj from
 * Start[v-1] up to, but not including, Start[v]. Known networks give fixed diameters, and random
 * ones are compared with a separate breadth-first search. A disconnected network of n nodes yields
 * the marker n*n, which no real diameter can equal, since a shortest path has at most n-1 links.
 */
#include <gtest/gtest.h>

#include <queue>
#include <random>

#include "graph/Connectivity.h"
#include "support/Errors.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::FromLinks;

TEST(IsConnected, SmallCases) {
  const struct {
    const char* name;
    Graph g;
    bool connected;
  } cases[] = {
      {"no node", Graph{{0}, {}, {}}, true},
      {"one node", Graph{{0, 0}, {}, {}}, true},
      {"two nodes, no link", FromLinks(2, {}), false},
      {"1-2 and 3-4", FromLinks(4, {{1, 2}, {3, 4}}), false},
      {"node 1 alone", FromLinks(4, {{2, 3}, {3, 4}, {2, 4}}), false},
      {"path", testing::Path(6), true},
      {"grid", testing::Grid(3, 4), true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsConnected(c.g), c.connected) << c.name;
}

// The grid shows the count: 3 steps down and 4 across make 7. A ring of 5 gives 5/2 rounded down,
// 2.
TEST(Diameter, KnownNetworks) {
  const struct {
    const char* name;
    Graph g;
    int diameter;
  } cases[] = {
      {"two nodes, no link: marker 2*2", FromLinks(2, {}), 4},
      {"1-2 and 3-4: marker 4*4", FromLinks(4, {{1, 2}, {3, 4}}), 16},
      {"path of 3", testing::Path(3), 2},
      {"ring of 5", testing::Cycle(5), 2},
      {"K6", testing::Complete(6), 1},
      {"path of 9", testing::Path(9), 8},
      {"cube", testing::Cube(), 3},
      {"Petersen", testing::Petersen(), 2},
      {"4x5 grid", testing::Grid(4, 5), 7},
  };
  for (const auto& c : cases) EXPECT_EQ(Diameter(c.g), c.diameter) << c.name;
}

TEST(HopMatrix, PathOfThreeFillsTheUpperTriangleOnly) {
  matrix d;
  HopMatrix(testing::Path(3), d);
  // Nodes count from 1, so three nodes need four rows, and row 0 belongs to no node.
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[1][2], 1);
  EXPECT_EQ(d[1][3], 2);
  EXPECT_EQ(d[2][3], 1);
  // The diagonal and the lower half stay 0, so a distance must be looked up with the smaller node
  // first.
  for (int i = 0; i <= 3; ++i)
    for (int j = 0; j <= i; ++j) EXPECT_EQ(d[i][j], 0) << i << "," << j;
}

TEST(Adjacent, ReadsOnlyTheRunOfTheFirstNode) {
  const Graph g{{0, 1, 1}, {2}, {0.5}};  // 2 in the run of 1, not the reverse
  EXPECT_TRUE(Adjacent(g, 1, 2));
  EXPECT_FALSE(Adjacent(g, 2, 1));
  EXPECT_EQ(Diameter(g), 1);  // the seed of (1,2) comes from the run of node 1
}

TEST(Diameter, NodeLimits) {
  // The farthest node in a ring of 255 is 127 steps away. 255 is the largest node count accepted,
  // and a single node is refused here although IsConnected accepts it.
  EXPECT_EQ(Diameter(testing::Cycle(255)), 127);
  try {
    Diameter(testing::Cycle(256));
    FAIL();
  } catch (const RangeError& e) {
    EXPECT_NE(std::string(e.what()).find("255"), std::string::npos);
  }
  EXPECT_THROW(Diameter(Graph{{0, 0}, {}, {}}), RangeError);
}

// Breadth-first search from every node as an independent check of the hop matrix.
int BfsDiameter(const Graph& g) {
  const int n = NodeCount(g);
  int diameter = 0;
  for (int s = 1; s <= n; ++s) {
    std::vector<int> dist(n + 1, -1);
    std::queue<int> q;
    dist[s] = 0;
    q.push(s);
    while (!q.empty()) {
      const int v = q.front();
      q.pop();
      // A node gets its distance when it is queued, not when it is taken out, so it enters the
      // queue once and keeps its shortest distance.
      for (int k = g.Start[v - 1]; k < g.Start[v]; ++k)
        if (dist[g.Adj[k]] < 0) dist[g.Adj[k]] = dist[v] + 1, q.push(g.Adj[k]);
    }
    for (int v = 1; v <= n; ++v) diameter = std::max(diameter, dist[v] < 0 ? n * n : dist[v]);
  }
  return diameter;
}

TEST(Diameter, AgreesWithBreadthFirstSearchOnRandomNetworks) {
  std::mt19937 gen(11);
  for (int trial = 0; trial < 300; ++trial) {
    // Gives 2 to 21 nodes, never the single node that Diameter refuses. The fixed seed makes a
    // failing trial repeatable.
    const int n = 2 + gen() % 20;
    testing::LinkList links;
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j)
        if (gen() % 4 == 0) links.push_back({i, j});
    const Graph g = FromLinks(n, links);
    ASSERT_EQ(Diameter(g), BfsDiameter(g)) << "trial " << trial;
    ASSERT_EQ(IsConnected(g), BfsDiameter(g) < n * n) << "trial " << trial;
  }
}

}  // namespace
}  // namespace netrel
