#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "reliability/Frontier.h"
#include "support/Errors.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::FromLinks;

long double Frontier(const Graph& g) {
  long double r = -1;
  EXPECT_TRUE(FrontierRel(g, r, 0));
  return r;
}

TEST(FrontierRel, KnownNetworks) {
  const struct {
    const char* name;
    Graph g;
    long double reliability;
  } cases[] = {
      {"no node", Graph{{0}, {}, {}}, 1},
      {"one node", Graph{{0, 0}, {}, {}}, 1},
      {"one link", FromLinks(2, {{1, 2}}, 0.7), 0.7},
      {"path of 3", testing::Path(3), 0.25},
      {"triangle", testing::Complete(3), 0.5},
      {"K5", testing::Complete(5), 0.7109375},
      {"K6", testing::Complete(6), 0.81494140625L},
      {"K7", testing::Complete(7), 0.88990020751953125L},
      {"cube", testing::Cube(), 0.264404296875L},
      {"two components", FromLinks(4, {{1, 2}, {3, 4}}), 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(Frontier(c.g), c.reliability, 1e-15) << c.name;
}

TEST(FrontierRel, AgreesWithEnumerationOnRandomNetworks) {
  std::mt19937 gen(17);
  for (int trial = 0; trial < 400; ++trial) {
    const int n = 2 + gen() % 9;
    testing::LinkList links;
    std::vector<double> pr;
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j)
        if (gen() % 2 && links.size() < 14) {
          links.push_back({i, j});
          pr.push_back((1 + gen() % 999) / 1000.0);
        }
    const Graph g = FromLinks(n, links, pr);
    ASSERT_NEAR(Frontier(g), testing::EnumeratedReliability(g), 1e-14) << "trial " << trial;
  }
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

TEST(FrontierRel, DisconnectedNetworkPassesOnlyForNothingRequired) {
  const Graph g = FromLinks(5, {{1, 2}, {2, 3}, {4, 5}});
  long double r = -1;
  EXPECT_TRUE(FrontierRel(g, r, 0));
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(FrontierRel(g, r, 0.1));
  EXPECT_EQ(r, 0);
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
