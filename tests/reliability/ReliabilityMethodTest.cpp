#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "reliability/AllTReliabCalculation.h"
#include "reliability/ReliabilityCurve.h"
#include "reliability/ReliabilityMethod.h"
#include "support/Errors.h"
#include "tests/reliability/LinkFailureNetworks.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

TEST(RelMethod, NamesRoundTripAndUnknownNamesAreRefused) {
  for (RelMethod m : {RelMethod::Factoring, RelMethod::Frontier, RelMethod::Subsets,
                      RelMethod::Estimate, RelMethod::Auto})
    EXPECT_EQ(ParseRelMethod(RelMethodName(m)), m);
  try {
    ParseRelMethod("fast");
    FAIL();
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(),
                 "method: 'fast' is not one of factoring, frontier, subsets, estimate, auto");
  }
}

TEST(RelMethod, AutoTakesTheCheapestPredictedMethod) {
  std::mt19937 gen(30);
  const struct {
    const char* name;
    Graph g;
    RelMethod chosen;
  } cases[] = {
      {"12x12 grid", testing::Grid(12, 12), RelMethod::Frontier},
      {"random 30 nodes 50 links", testing::RandomConnected(gen, 30, 50), RelMethod::Frontier},
      {"K8", testing::Complete(8), RelMethod::Factoring},
      {"K12", testing::Complete(12), RelMethod::Subsets},
      {"K16", testing::Complete(16), RelMethod::Subsets},
      // Factoring takes minutes, the subsets seconds, the frontier (width 11) under one.
      {"18 nodes 70 links", testing::SeededNetwork(1870, 18, 70), RelMethod::Frontier},
      {"cube: few links", testing::Cube(), RelMethod::Factoring},
      {"6x6 grid", testing::Grid(6, 6), RelMethod::Frontier},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveRelMethod(RelMethod::Auto, c.g), c.chosen) << c.name;
  EXPECT_EQ(ResolveRelMethod(RelMethod::Factoring, testing::Grid(12, 12)), RelMethod::Factoring);
}

TEST(RelMethod, RankByCostPutsTheCheapestFirstAndLeavesOutWhatCannotRun) {
  const double never = std::numeric_limits<double>::infinity();
  using M = RelMethod;
  const struct {
    MethodCosts costs;
    std::vector<RelMethod> ranked;
  } cases[] = {
      {{5, 1, 3}, {M::Frontier, M::Subsets, M::Factoring}},
      {{1, never, 3}, {M::Factoring, M::Subsets}},
      {{never, never, never}, {M::Factoring}},  // factoring takes every network
      {{2, 2, 2}, {M::Factoring, M::Frontier, M::Subsets}},
      {{never, 4, never}, {M::Frontier, M::Factoring}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RankByCost(c.costs), c.ranked)
        << c.costs.Factoring << " " << c.costs.Frontier << " " << c.costs.Subsets;
  }
}

// Where the subsets cannot give R to its digits, auto takes the next method and says so.
TEST(RelMethod, AutoFallsBackWhereTheSubsetsRefuse) {
  const Graph sparseK = testing::Complete(12, 0.02);  // R about 1e-7
  ASSERT_EQ(ResolveRelMethod(RelMethod::Auto, sparseK), RelMethod::Subsets);
  RelValue viaAuto, viaFactoring;
  RelMethod used = RelMethod::Auto;
  ASSERT_TRUE(CheckRelChoosing(RelMethod::Auto, sparseK, viaAuto, 0, used));
  EXPECT_NE(used, RelMethod::Subsets);
  ASSERT_TRUE(CheckRelBy(RelMethod::Factoring, sparseK, viaFactoring, 0));
  EXPECT_NEAR(static_cast<double>(viaAuto.R), static_cast<double>(viaFactoring.R),
              static_cast<double>(1e-12L * viaFactoring.R));
  EXPECT_THROW(CheckRelBy(RelMethod::Subsets, sparseK, viaAuto, 0), RangeError);
}

// Both methods must answer every required value alike, and agree on the reliability.
TEST(RelMethod, FactoringAndFrontierAgreeOnValueAndVerdict) {
  std::mt19937 gen(8);
  for (int trial = 0; trial < 60; ++trial) {
    const Graph g = testing::RandomConnected(gen, 6 + trial % 15, 10 + trial % 25);
    long double exact = 0, frontier = 0;
    ASSERT_TRUE(CheckRelBy(RelMethod::Factoring, g, exact, 0));
    ASSERT_TRUE(CheckRelBy(RelMethod::Frontier, g, frontier, 0));
    ASSERT_NEAR(static_cast<double>(exact), static_cast<double>(frontier), 1e-12) << trial;
    for (double factor : {0.5, 0.999999, 1.000001, 2.0}) {
      const double x = static_cast<double>(exact) * factor;
      long double a, b;
      EXPECT_EQ(CheckRelBy(RelMethod::Factoring, g, a, x), CheckRelBy(RelMethod::Frontier, g, b, x))
          << "trial " << trial << " x = " << x;
    }
  }
}

const RelMethod kAllMethods[] = {RelMethod::Factoring, RelMethod::Frontier, RelMethod::Auto};

// Every point of the Petersen graph's curve against the enumeration of its 2^15 link states;
// at p = 1/2 the value is also known by counting: 5968 of the 32768 states connect it.
TEST(ReliabilityCurve, EveryPointIsTheExactValueUnderEveryMethod) {
  for (RelMethod method : kAllMethods) {
    SCOPED_TRACE(RelMethodName(method));
    const auto curve = ReliabilityCurve(testing::Petersen(0.9), 20, method);
    ASSERT_EQ(curve.size(), 21u);
    EXPECT_EQ(curve.front().p, 0);
    EXPECT_EQ(curve.front().rel, 0);
    EXPECT_EQ(curve.back().p, 1);
    EXPECT_EQ(curve.back().rel, 1);
    EXPECT_EQ(curve[10].p, 0.5);
    EXPECT_NEAR(static_cast<double>(curve[10].rel), 5968.0 / 32768, 1e-15);
    for (std::size_t i = 1; i + 1 < curve.size(); ++i) {
      EXPECT_EQ(curve[i].p, static_cast<double>(i) / 20);
      const long double truth = testing::EnumeratedReliability(testing::Petersen(curve[i].p));
      EXPECT_NEAR(static_cast<double>(curve[i].rel), static_cast<double>(truth),
                  1e-12 * static_cast<double>(truth))
          << "p = " << curve[i].p;
      EXPECT_GE(curve[i].rel, curve[i - 1].rel) << "p = " << curve[i].p;
    }
  }
}

// One value at p, on a network of several blocks (a 3x3 grid with a triangle hung on a corner
// by a bridge), against enumeration of its 2^16 states. The network's own links do not matter,
// also when they were given by their failure probabilities: every link takes p and 1 - p.
TEST(ReliabilityCurve, ValueAtOnePUnderEveryMethod) {
  testing::LinkList links = testing::LinksOf(testing::Grid(3, 3));
  links.insert(links.end(), {{9, 10}, {10, 11}, {10, 12}, {11, 12}});
  const struct {
    const char* name;
    Graph g;
  } given[] = {
      {"links at p 0.5", testing::FromLinks(12, links, 0.5)},
      {"links given by q 0.001",
       testing::FromFailures(12, links, std::vector<double>(links.size(), 0.001))},
  };
  for (double p : {0.3, 0.77, 0.999}) {
    const long double truth = testing::EnumeratedReliability(testing::FromLinks(12, links, p));
    for (const auto& network : given) {
      for (RelMethod method : kAllMethods) {
        const long double r = ReliabilityAt(network.g, p, method);
        EXPECT_NEAR(static_cast<double>(r), static_cast<double>(truth),
                    1e-12 * static_cast<double>(truth))
            << network.name << ", " << RelMethodName(method) << ", p = " << p;
      }
    }
  }
}

// No samples, or fewer than none, still give the two ends of the curve.
TEST(ReliabilityCurve, SamplesBelowOneGiveTheEnds) {
  for (int samples : {0, -1, -1000}) {
    for (RelMethod method : kAllMethods) {
      const auto curve = ReliabilityCurve(testing::Cube(), samples, method);
      ASSERT_EQ(curve.size(), 2u) << samples << " samples, " << RelMethodName(method);
      EXPECT_EQ(curve[0].p, 0);
      EXPECT_EQ(curve[0].rel, 0);
      EXPECT_EQ(curve[1].p, 1);
      EXPECT_EQ(curve[1].rel, 1);
    }
  }
}

TEST(ReliabilityCurve, DisconnectedAndSingleNodeNetworks) {
  const Graph apart = testing::FromLinks(4, {{1, 2}, {3, 4}});
  const Graph single{{0, 0}, {}, {}};
  for (RelMethod method : kAllMethods) {
    SCOPED_TRACE(RelMethodName(method));
    EXPECT_EQ(ReliabilityAt(apart, 1.0, method), 0);
    EXPECT_EQ(ReliabilityAt(apart, 0.7, method), 0);
    EXPECT_EQ(ReliabilityAt(single, 0.0, method), 1);
    EXPECT_EQ(ReliabilityAt(single, 0.3, method), 1);
  }
}

}  // namespace
}  // namespace netrel
