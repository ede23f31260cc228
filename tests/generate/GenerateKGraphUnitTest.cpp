/*
 * Checks that a request for n nodes and m links yields a connected random network of exactly that
 * size, and that requests outside the limits throw RangeError and leave the caller's graph as it
 * was. Tests seed their own RandomSource with a fixed number, so a failure repeats on the next
 * run. Most go through Generate and inspect the arrays of the returned Graph; the refusal test
 * calls RandomConnectedGraph directly, because it needs the graph after the throw.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "generate/GenerateKGraphUnit.h"
#include "graph/Connectivity.h"
#include "support/Errors.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using ::testing::HasSubstr;

// The casts wrap modulo 65536 without an error, so n and m must lie in 0..65535 for the request to
// arrive as written.
Graph Generate(int n, int m, RandomSource& rng) {
  Graph g;
  RandomConnectedGraph(static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(m), g, rng);
  return g;
}

TEST(RandomConnectedGraph, EveryRequestGivesAWellFormedConnectedNetwork) {
  // The pairs include both ends of the range of m: trees with n - 1 links, such as {20, 19}, and
  // complete networks with n(n - 1)/2, such as {20, 190}.
  const std::pair<int, int> requests[] = {{1, 0},   {2, 1},    {3, 2},    {3, 3},   {5, 4},
                                          {5, 10},  {8, 12},   {20, 19},  {20, 35}, {20, 190},
                                          {40, 90}, {100, 99}, {255, 400}};
  RandomSource rng = MakeRandomSource(2024);
  for (const auto& [n, m] : requests) {
    for (int round = 0; round < 5; ++round) {
      const Graph g = Generate(n, m, rng);
      SCOPED_TRACE("n = " + std::to_string(n) + ", m = " + std::to_string(m));
      // Start holds one offset per node plus a closing one, and Adj lists each link once from
      // either end, hence 2 * m entries.
      ASSERT_EQ(g.Start.size(), static_cast<std::size_t>(n + 1));
      EXPECT_EQ(g.Adj.size(), static_cast<std::size_t>(2 * m));
      EXPECT_TRUE(testing::IsWellFormed(g)) << "loops, parallel links or a one-sided link";
      EXPECT_TRUE(IsConnected(g));
      for (double p : g.Pr) EXPECT_EQ(p, 0.5);
    }
  }
}

// In a tree every node but 1 is the first end of exactly the link by which it joined, and
// the run of a node lists the links with it as first end before the others: so the first
// entry of each run is the node's parent, and parents lead back to node 1.
TEST(RandomConnectedGraph, TreeGrowsFromNodeOneWithTheJoiningNodeAsFirstEnd) {
  RandomSource rng = MakeRandomSource(7);
  for (int round = 0; round < 20; ++round) {
    const int n = 2 + round;
    const Graph g = Generate(n, n - 1, rng);
    for (int v = 2; v <= n; ++v) {
      int node = v, steps = 0;
      // A path to node 1 takes at most n - 1 steps, so the step limit turns a cycle of parents
      // into a failure instead of an endless loop.
      while (node != 1 && steps < n) {
        ASSERT_GT(Degree(g, node), 0);
        node = g.Adj[g.Start[node - 1]];
        ++steps;
      }
      EXPECT_EQ(node, 1) << "the parents of node " << v << " do not lead to node 1, n = " << n;
    }
  }
}

TEST(RandomConnectedGraph, FixedShapes) {
  RandomSource rng = MakeRandomSource(3);
  for (int round = 0; round < 10; ++round) {
    const Graph two = Generate(2, 1, rng);
    // Node v owns the entries Start[v - 1] up to but excluding Start[v], so {0, 1, 2} gives each
    // node one neighbour.
    EXPECT_EQ(two.Start, (massiv{0, 1, 2}));
    EXPECT_EQ(two.Adj, (massiv{2, 1})) << "the link is listed with first end 2";

    const Graph triangle = Generate(3, 3, rng);
    EXPECT_EQ(testing::LinksOf(triangle).size(), 3u);
    for (int v = 1; v <= 3; ++v) EXPECT_EQ(Degree(triangle, v), 2);

    const Graph complete = Generate(9, 36, rng);
    for (int v = 1; v <= 9; ++v) EXPECT_EQ(Degree(complete, v), 8);
  }
  const Graph one = Generate(1, 0, rng);
  EXPECT_EQ(one.Start, (massiv{0, 0}));
  EXPECT_TRUE(one.Adj.empty());
}

TEST(RandomConnectedGraph, CompleteNetworkOnManyNodesEnds) {
  RandomSource rng = MakeRandomSource(11);
  // 32640 is 256 * 255 / 2, every pair, and still below the cap of 32767 links.
  const Graph g = Generate(256, 32640, rng);
  for (int v = 1; v <= 256; ++v) ASSERT_EQ(Degree(g, v), 255) << "node " << v;
}

TEST(RandomConnectedGraph, ReseedsAtEveryCallAndRepeatsWithTheSameSeed) {
  RandomSource a = MakeRandomSource(99), b = MakeRandomSource(99);
  const Graph a1 = Generate(20, 35, a), a2 = Generate(20, 35, a);
  EXPECT_NE(a1, a2) << "two calls in a row give different networks";
  // Both calls on a have reseeded once each, while b has not been used yet.
  EXPECT_EQ(a.reseedCount, b.reseedCount + 2);
  EXPECT_EQ(Generate(20, 35, b), a1);
  EXPECT_EQ(Generate(20, 35, b), a2);
  // Whatever was drawn before, a call starts from its own reseed.
  RandomSource c = MakeRandomSource(99);
  RandomInt(c, 1000);
  EXPECT_EQ(Generate(20, 35, c), a1);
}

TEST(RandomConnectedGraph, RefusesRequestsOutsideItsLimits) {
  const struct {
    int n, m;
    const char* message;
  } cases[] = {
      {0, 0, "Number of Vertex: 0 is outside 1..32768"},
      {20, 200, "Number of Edges: 200 is outside 19..190 for 20 nodes"},
      {20, 18, "Number of Edges: 18 is outside 19..190 for 20 nodes"},
      {1, 1, "Number of Edges: 1 is outside 0..0 for 1 node"},
      {300, 40000, "Number of Edges: 40000 is outside 299..32767 for 300 nodes"},
      {40000, 39999, "Number of Vertex: 40000 is outside 1..32768"},
  };
  RandomSource rng = MakeRandomSource(1);
  for (const auto& c : cases) {
    // Starts as a valid network of one node without links, so a refused call that cleared or
    // partly filled it would show in the comparison with before.
    Graph g{{0, 0}, {}, {}};
    const Graph before = g;
    try {
      RandomConnectedGraph(static_cast<std::uint16_t>(c.n), static_cast<std::uint16_t>(c.m), g,
                           rng);
      ADD_FAILURE() << "no error for n = " << c.n << ", m = " << c.m;
    } catch (const RangeError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
    EXPECT_EQ(g, before);
  }
  // The largest accepted values: 190 is every pair of 20 nodes, while 300 nodes have 44850 pairs
  // and are held to 32767.
  EXPECT_NO_THROW(CheckRandomGraphRequest(20, 190));
  EXPECT_NO_THROW(CheckRandomGraphRequest(300, 32767));
}

}  // namespace
}  // namespace netrel
