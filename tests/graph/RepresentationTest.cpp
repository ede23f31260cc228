#include <gtest/gtest.h>

#include <cmath>

#include "graph/Layout.h"
#include "graph/Representation.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::FromLinks;

TEST(Representation, TextsOfSmallNetworks) {
  const struct {
    const char* name;
    Graph g;
    const char *matrix, *links, *brackets;
  } cases[] = {
      {"path 1-2-3", testing::Path(3), "0 1 0\n1 0 1\n0 1 0\n", "1 - 2\n2 - 3\n", "1 (2 (3))\n"},
      {"triangle", testing::Complete(3), "0 1 1\n1 0 1\n1 1 0\n", "1 - 2\n1 - 3\n2 - 3\n",
       "1 (2 3)\noutside the tree: 2 - 3\n"},
      {"star from 1", testing::Star(4), "0 1 1 1\n1 0 0 0\n1 0 0 0\n1 0 0 0\n",
       "1 - 2\n1 - 3\n1 - 4\n", "1 (2 3 4)\n"},
      {"two components", FromLinks(4, {{1, 3}, {2, 4}}), "0 0 1 0\n0 0 0 1\n1 0 0 0\n0 1 0 0\n",
       "1 - 3\n2 - 4\n", "1 (3) 2 (4)\n"},
      {"one node", Graph{{0, 0}, {}, {}}, "0\n", "", "1\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdjacencyMatrixText(c.g), c.matrix) << c.name;
    EXPECT_EQ(LinkListText(c.g), c.links) << c.name;
    EXPECT_EQ(BracketText(c.g), c.brackets) << c.name;
  }
}

TEST(Representation, UnsortedRunsGiveTheSameTexts) {
  // Runs as a random network lists them: node 1's run is 3 then 2.
  const Graph g{{0, 2, 4, 6}, {3, 2, 3, 1, 1, 2}, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}};
  EXPECT_EQ(LinkListText(g), "1 - 2\n1 - 3\n2 - 3\n");
  EXPECT_EQ(BracketText(g), "1 (2 3)\noutside the tree: 2 - 3\n");
}

TEST(Representation, BracketsNestBreadthFirst) {
  // Cube: 1's neighbours 2, 3, 5; then 4 (via 2), 6 (via 2), 7 (via 3); 8 via 4.
  EXPECT_EQ(BracketText(testing::Cube()).substr(0, 26), "1 (2 (4 (8) 6) 3 (7) 5)\nou");
}

TEST(NetworkLayout, CircleForSmallAndInsideTheSquareForLarge) {
  for (const Graph& g : {testing::Complete(5), testing::Grid(5, 6), testing::Petersen()}) {
    const auto points = NetworkLayout(g);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(NodeCount(g)));
    for (const auto& p : points) {
      EXPECT_GE(p.x, -1e-9);
      EXPECT_LE(p.x, 1 + 1e-9);
      EXPECT_GE(p.y, -1e-9);
      EXPECT_LE(p.y, 1 + 1e-9);
    }
    for (std::size_t i = 0; i < points.size(); ++i)
      for (std::size_t j = i + 1; j < points.size(); ++j)
        EXPECT_GT(std::hypot(points[i].x - points[j].x, points[i].y - points[j].y), 0.01)
            << "nodes " << i + 1 << " and " << j + 1 << " overlap";
  }
  EXPECT_EQ(NetworkLayout(testing::Grid(4, 4)).size(), 16u);
  EXPECT_EQ(NetworkLayout(testing::Grid(4, 4))[3].x, NetworkLayout(testing::Grid(4, 4))[3].x);
}

}  // namespace
}  // namespace netrel
