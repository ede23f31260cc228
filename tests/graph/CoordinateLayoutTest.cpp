#include <gtest/gtest.h>

#include <cmath>

#include "graph/CoordinateLayout.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

TEST(CoordinateLayout, KeepsProportionsAndTurnsNorthUp) {
  // A path 1 - 2 - 3: node 3 has no place and joins its neighbour.
  const Graph path = testing::FromLinks(3, {{1, 2}, {2, 3}});
  const struct {
    bool geographic;
    std::vector<Point> given;
    std::vector<Point> expected;
  } cases[] = {
      // 200 wide, 100 high: the height keeps half the width.
      {false, {{0, 0}, {200, 100}, {1, 1}}, {{0, 0.25}, {1, 0.75}, {0.005, 0.255}}},
      // At the equator a degree is a degree both ways; the north is at the top.
      {true, {{0, 0}, {0, 2}, {0, 1}}, {{0.5, 1}, {0.5, 0}, {0.5, 0.5}}},
      // At 60 degrees north a degree of longitude is half as long as one of latitude.
      {true, {{0, 60}, {2, 60}, {1, 60}}, {{0, 0.5}, {1, 0.5}, {0.5, 0.5}}},
      // All in one point: the middle.
      {false, {{3, 3}, {3, 3}, {3, 3}}, {{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const std::vector<Point> layout = CoordinateLayout(path, cases[i].given, cases[i].geographic);
    ASSERT_EQ(layout.size(), 3u);
    for (int v = 0; v < 3; ++v) {
      EXPECT_NEAR(layout[v].x, cases[i].expected[v].x, 1e-12) << "node " << v + 1;
      EXPECT_NEAR(layout[v].y, cases[i].expected[v].y, 1e-12) << "node " << v + 1;
    }
  }
}

TEST(CoordinateLayout, NodesWithoutPlaceReachInFromThePlacedOnes) {
  // 1 and 5 placed, 2 - 3 - 4 between them without a place; 6 has no link at all.
  const Graph g = testing::FromLinks(6, {{1, 2}, {2, 3}, {3, 4}, {4, 5}});
  const double none = NAN;
  const std::vector<Point> layout = CoordinateLayout(
      g, {{0, 0}, {none, none}, {none, none}, {none, none}, {4, 0}, {none, none}}, false);
  for (const Point& p : layout) {
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_GE(p.x, 0);
    EXPECT_LE(p.x, 1);
  }
  // Each unplaced node lies near the placed node it reaches from, a step aside from it.
  auto distance = [&layout](int v, int w) {
    return std::hypot(layout[v - 1].x - layout[w - 1].x, layout[v - 1].y - layout[w - 1].y);
  };
  EXPECT_LT(distance(2, 1), 0.07);
  EXPECT_LT(distance(4, 5), 0.07);
  EXPECT_NEAR(layout[2].x, 0.5, 0.07);
  for (int v = 2; v <= 4; ++v) EXPECT_GT(distance(v, v - 1), 0.01) << v;
}

}  // namespace
}  // namespace netrel
