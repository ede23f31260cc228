#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "reliability/Frontier.h"
#include "support/Errors.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

long double Frontier(const Graph& g) {
  long double r = -1;
  EXPECT_TRUE(FrontierRel(g, r, 0));
  return r;
}

TEST(FrontierRel, RequiredValueDecidesTheOutcome) {
  const Graph g = testing::Petersen(0.8);
  const long double exact = Frontier(g);
  const struct {
    double required;
    bool passes;
  } cases[] = {{0, true},
               {static_cast<double>(exact) * 0.999, true},
               {std::nextafter(static_cast<double>(exact), 2.0), false},
               {static_cast<double>(exact) * 1.001, false},
               {1.5, false}};
  for (const auto& c : cases) {
    long double r = -1;
    EXPECT_EQ(FrontierRel(g, r, c.required), c.passes) << c.required;
    EXPECT_EQ(r, c.passes ? exact : 0.0L) << c.required;
  }
}

TEST(FrontierRel, StopsEarlyWhenTheRequiredValueIsOutOfReach) {
  const Graph g = testing::Grid(6, 6);
  FrontierStats full, cut;
  long double r;
  FrontierRel(g, r, 0, &full);
  EXPECT_FALSE(FrontierRel(g, r, 0.9, &cut));
  EXPECT_LT(cut.Transitions, full.Transitions / 2);
}

TEST(FrontierLinkOrder, TakesEveryLinkOnceAndKeepsGridsNarrow) {
  for (int k = 2; k <= 12; ++k) {
    const Graph g = testing::Grid(k, k);
    auto order = FrontierLinkOrder(g);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(LinkCount(g)));
    testing::LinkList seen;
    for (const auto& link : order) seen.push_back(std::minmax(link.a, link.b));
    std::sort(seen.begin(), seen.end());
    auto expected = testing::LinksOf(g);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    EXPECT_LE(FrontierWidth(g), k + 1) << k << "x" << k;
  }
}

TEST(FrontierRel, RefusesAFrontierAboveTheLimit) {
  try {
    long double r;
    FrontierRel(testing::Complete(kMaxFrontierWidth + 2), r, 0);
    FAIL();
  } catch (const RangeError& e) {
    EXPECT_NE(std::string(e.what()).find("limit of 15"), std::string::npos);
  }
}

}  // namespace
}  // namespace netrel
