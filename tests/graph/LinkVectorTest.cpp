/*
 * Checks the conversion between a network and its link vector, which holds one reliability per
 * node pair in the order (1,2), (1,3) up to (n-1,n), with 0 for no link. A vector is therefore
 * valid only at a length of n(n-1)/2, and networks end at 362 nodes. Conversions run both ways on
 * small examples and random networks, and refused input must leave the target as it was. Building
 * from a plain list of link ends is tested last.
 */
#include <gtest/gtest.h>

#include <random>

#include "graph/LinkVector.h"
#include "support/Errors.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::FromLinks;

// An empty vector stands for one node, not for none, as one node has no pair.
TEST(LinkVectorNodeCount, InvertsThePairCount) {
  const struct {
    std::size_t entries;
    int nodes;
  } cases[] = {{0, 1}, {1, 2}, {3, 3}, {6, 4}, {10, 5}, {190, 20}, {65341, 362}};
  for (const auto& c : cases) EXPECT_EQ(LinkVectorNodeCount(c.entries), c.nodes) << c.entries;
  for (int n = 1; n <= 362; ++n) ASSERT_EQ(LinkVectorNodeCount(n * (n - 1) / 2), n);
}

TEST(LinksToGraph, PathOfThreeNodes) {
  Graph g;
  // The pairs are (1,2), (1,3) and (2,3), so the links are 1-2 and 2-3. Node 2 lists both its
  // neighbours, which gives the offsets 0, 1, 3, 4.
  LinksToGraph({0.5, 0, 0.5}, g);
  EXPECT_EQ(g.Start, (massiv{0, 1, 3, 4}));
  EXPECT_EQ(g.Adj, (massiv{2, 1, 3, 2}));
  EXPECT_EQ(g.Pr, (massiv2{0.5, 0.5, 0.5, 0.5}));
  massiv2 v;
  GraphToLinks(g, v);
  EXPECT_EQ(v, (massiv2{0.5, 0, 0.5}));
}

TEST(LinksToGraph, ModelExampleWithDistinctReliabilities) {
  // Pairs (1,2) (1,3) (1,4) (2,3) (2,4) (3,4).
  Graph g;
  // Pr runs parallel to Adj, so the value of a link stands at both its entries: 0.9 is at 0 in the
  // run of node 1 and at 2 in that of node 2.
  LinksToGraph({0.9, 0.8, 0, 0.7, 0, 0.6}, g);
  EXPECT_EQ(g.Start, (massiv{0, 2, 4, 7, 8}));
  EXPECT_EQ(g.Adj, (massiv{2, 3, 1, 3, 1, 2, 4, 3}));
  EXPECT_EQ(g.Pr, (massiv2{0.9, 0.8, 0.9, 0.7, 0.8, 0.7, 0.6, 0.6}));
}

TEST(LinksToGraph, EmptyAndNegativeEntries) {
  Graph g;
  LinksToGraph({}, g);
  EXPECT_EQ(g.Start, (massiv{0, 0}));
  EXPECT_TRUE(g.Adj.empty());
  LinksToGraph({-0.5, 0, 0.5}, g);  // a negative entry is no link
  EXPECT_EQ(g.Adj, (massiv{3, 2}));
}

TEST(LinksToGraph, RefusesAVectorOfNoPairCountAndKeepsTheNetwork) {
  Graph g = testing::Cycle(4);
  const Graph before = g;
  // These lengths fall between the valid ones 1, 3, 6 and 10.
  for (std::size_t length : {2u, 4u, 5u, 7u}) {
    try {
      LinksToGraph(massiv2(length, 0.5), g);
      FAIL() << length;
    } catch (const RangeError& e) {
      EXPECT_NE(std::string(e.what()).find("n(n-1)/2"), std::string::npos);
    }
    EXPECT_EQ(g, before);
  }
  // 65703 is a proper pair count, but for 363 nodes, one above the limit.
  EXPECT_THROW(LinksToGraph(massiv2(363 * 362 / 2, 0.0), g), RangeError);
}

TEST(GraphToLinks, OneNodeGivesAnEmptyVectorAndLimitsHold) {
  // Starts filled to show that old contents are cleared.
  massiv2 v{1, 2, 3};
  GraphToLinks(Graph{{0, 0}, {}, {}}, v);
  EXPECT_TRUE(v.empty());

  Graph big = testing::Path(362);
  EXPECT_NO_THROW(GraphToLinks(big, v));
  EXPECT_EQ(v.size(), 65341u);

  massiv2 kept{1};
  try {
    GraphToLinks(testing::Path(363), kept);
    FAIL();
  } catch (const RangeError& e) {
    EXPECT_NE(std::string(e.what()).find("362"), std::string::npos);
  }
  EXPECT_EQ(kept, massiv2{1});
  // A default Graph has no offsets at all, not even the leading 0.
  EXPECT_THROW(GraphToLinks(Graph{}, kept), RangeError);
  EXPECT_THROW(GraphToLinks(Graph{{0, 1}, {2}, {0.5}}, kept), RangeError);  // neighbour 2 > n
}

TEST(GraphToLinks, RoundTripSortsEveryRun) {
  std::mt19937 gen(5);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 1 + gen() % 15;
    testing::LinkList links;
    std::vector<double> pr;
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j)
        if (gen() % 3 == 0) {
          links.push_back({i, j});
          // Values run from 0.001 to 0.999; a 0 would come back as a missing link.
          pr.push_back((1 + gen() % 999) / 1000.0);
        }
    // Runs in reverse order to show that the round trip sorts them.
    Graph g = FromLinks(n, links, pr);
    for (int v = 1; v <= n; ++v) {
      // Adj and Pr must be reversed over the same range, or the reliabilities would move to other
      // neighbours.
      std::reverse(g.Adj.begin() + g.Start[v - 1], g.Adj.begin() + g.Start[v]);
      std::reverse(g.Pr.begin() + g.Start[v - 1], g.Pr.begin() + g.Start[v]);
    }
    massiv2 v;
    GraphToLinks(g, v);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(n * (n - 1) / 2));
    for (std::size_t k = 0; k < links.size(); ++k)
      ASSERT_EQ(v[PairIndex(n, links[k].first, links[k].second)], pr[k]);
    Graph back;
    LinksToGraph(v, back);
    // Compared with a newly built network, because the runs of g are still reversed.
    ASSERT_EQ(back, FromLinks(n, links, pr)) << "trial " << trial;
  }
}

TEST(DecodeMGraph, RebuildsOnlyTheCopy) {
  MGraph original;
  original.Links = {0.5, 0.5, 0.5};
  // Decoding before the copy gives both objects a built network, so a rebuild that reached the
  // original would show.
  DecodeMGraph(original);
  MGraph copy = original;
  copy.Links = {0.5, 0, 0};
  DecodeMGraph(copy);
  EXPECT_EQ(copy.Gr, FromLinks(3, {{1, 2}}));
  EXPECT_EQ(original.Gr, testing::Complete(3));
  EXPECT_EQ(original.Links, (massiv2{0.5, 0.5, 0.5}));
}

// In the first case the links 1-3 and 2-1 are entered in that order, so the run of node 1 is {3,
// 2}, where LinksToGraph would give {2, 3}.
TEST(EdgeListToGraph, RunsFollowTheListNotTheNumbers) {
  const struct {
    int n;
    massiv from, to, start, adj;
  } cases[] = {
      {3, {1, 2}, {3, 1}, {0, 2, 3, 4}, {3, 2, 1, 1}},
      {2, {2}, {1}, {0, 1, 2}, {2, 1}},
      {3, {}, {}, {0, 0, 0, 0}, {}},
      {2, {2}, {2}, {0, 0, 2}, {2, 2}},           // a loop stands twice in its run
      {2, {1, 5}, {2, 1}, {0, 2, 3}, {2, 5, 1}},  // end 5 has no run; node 1 still lists it
  };
  for (const auto& c : cases) {
    Graph g;
    EdgeListToGraph(c.n, c.from, c.to, g);
    EXPECT_EQ(g.Start, c.start);
    EXPECT_EQ(g.Adj, c.adj);
    EXPECT_EQ(g.Pr, massiv2(c.adj.size(), 0.5));
  }
}

}  // namespace
}  // namespace netrel
