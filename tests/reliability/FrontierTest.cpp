#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "reliability/internal/Frontier.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "support/WorkerPool.h"
#include "tests/reliability/LinkFailureNetworks.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Enumeration.h"
#include "tests/support/GridCount.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::FromLinks;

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

// A cycle 1..m swept in a deliberately wide order: the links 1-2, 3-4, .. first, so every
// node waits in the frontier for its second link: width m, keys of several words.
std::vector<FrontierLink> WideCycleOrder(int m, double p) {
  std::vector<FrontierLink> order;
  for (int start : {1, 2}) {
    for (int v = start; v <= m; v += 2) order.push_back({v, v % m + 1, p, 1 - p});
  }
  return order;
}

TEST(FrontierRel, AnyWidthAlongAGivenOrder) {
  // 4 bits x 12 slots fit one word; 5 x 24 two (a label straddles the words); 6 x 34 four.
  for (int m : {12, 24, 34}) {
    const double p = 0.9;
    const Graph g = testing::Cycle(m, p);
    const FrontierPlan plan = PlanOf(m, WideCycleOrder(m, p));
    ASSERT_EQ(plan.width, m);
    RelValue v;
    FrontierStats stats;
    ASSERT_TRUE(FrontierRel(g, plan, v, 0, &stats)) << m;
    const testing::StateSums truth = testing::CycleByHand(m, p, 1 - static_cast<long double>(p));
    EXPECT_NEAR(static_cast<double>(v.R / truth.R), 1, 1e-13) << m;
    EXPECT_NEAR(static_cast<double>(v.Unreliability / truth.Unreliability), 1, 1e-13) << m;
    EXPECT_EQ(stats.Width, m);
    // After the first m/2 links every pair is joined or not: 2^(m/2) states.
    EXPECT_EQ(stats.PeakStates, 1ULL << (m / 2)) << m;
  }
}

// A frontier of up to 15 nodes is swept with one word per state, links taken in pairs; wider
// ones with keys of several words. Both are checked against truths of their own: enumeration,
// the cycle by hand, the grid's connected subgraphs counted exactly; and against each other
// along the same plan, on networks too large to enumerate.
TEST(FrontierRel, OneWordStatesAgreeWithTheTruthAndTheGeneralKeys) {
  std::mt19937 gen(17);
  struct Case {
    std::string name;
    Graph g;
    FrontierPlan plan;
    testing::StateSums truth;  // R < 0: no independent truth, the two ways are compared
  };
  std::vector<Case> cases;
  const auto planned = [&cases](std::string name, const Graph& g, testing::StateSums truth) {
    cases.push_back({std::move(name), g, PlanFrontier(g), truth});
  };
  const testing::StateSums none{-1, -1};
  planned("Petersen at 0.999", testing::Petersen(0.999),
          testing::EnumerateStates(testing::Petersen(0.999)));
  planned("K6 at 0.01", testing::Complete(6, 0.01),
          testing::EnumerateStates(testing::Complete(6, 0.01)));
  planned("grid 3x4", testing::Grid(3, 4, 0.9), testing::EnumerateStates(testing::Grid(3, 4, 0.9)));
  planned("grid 7x7 at 1/2", testing::Grid(7, 7), {testing::GridReliabilityAtHalf(7, 7), -1});
  planned("grid 9x9 at 0.999", testing::Grid(9, 9, 0.999), none);
  planned("K9 at 0.3", testing::Complete(9, 0.3), none);
  // The widest frontier one word holds (15, the label of the last slot filling its 4 bits),
  // and one past it.
  for (int m : {15, 16}) {
    const double p = 0.99;
    cases.push_back({"cycle of " + std::to_string(m) + " in a wide order", testing::Cycle(m, p),
                     PlanOf(m, WideCycleOrder(m, p)),
                     testing::CycleByHand(m, p, 1 - static_cast<long double>(p))});
  }
  const double failures[] = {1e-12, 1e-3, 0.5, 0.999};
  for (int trial = 0; trial < 12; ++trial) {
    const int n = 6 + trial % 6;
    const testing::LinkList links = testing::RandomConnectedLinks(gen, n, n + 3 + trial % 7);
    std::vector<double> q;
    for (std::size_t k = 0; k < links.size(); ++k) q.push_back(failures[gen() % 4]);
    const Graph g = testing::FromFailures(n, links, q);
    planned("random " + std::to_string(trial), g, testing::EnumerateStates(g));
  }
  for (const Case& c : cases) {
    RelValue fast, general;
    ASSERT_TRUE(FrontierRel(c.g, c.plan, fast, 0, nullptr, FrontierKeys::Fastest)) << c.name;
    ASSERT_TRUE(FrontierRel(c.g, c.plan, general, 0, nullptr, FrontierKeys::General)) << c.name;
    EXPECT_NEAR(static_cast<double>(fast.R / general.R), 1, 1e-13) << c.name;
    EXPECT_NEAR(static_cast<double>(fast.Unreliability / general.Unreliability), 1, 1e-13)
        << c.name;
    if (c.truth.R >= 0) {
      EXPECT_NEAR(static_cast<double>(fast.R / c.truth.R), 1, 1e-13) << c.name;
    }
    if (c.truth.Unreliability >= 0) {
      EXPECT_NEAR(static_cast<double>(fast.Unreliability / c.truth.Unreliability), 1, 1e-13)
          << c.name;
    }
    // The required value decides alike: just below R passes, just above fails, both ways.
    for (const double x :
         {static_cast<double>(fast.R) * (1 - 1e-9), static_cast<double>(fast.R) * (1 + 1e-9)}) {
      RelValue a, b;
      EXPECT_EQ(FrontierRel(c.g, c.plan, a, x, nullptr, FrontierKeys::Fastest),
                FrontierRel(c.g, c.plan, b, x, nullptr, FrontierKeys::General))
          << c.name << " x " << x;
    }
  }
}

// A large sweep goes in parts that the evaluation's threads share: its answer is the same,
// bit for bit, whatever their number, and right against an exact count of the grid's
// connected subgraphs (at 1/2) and against the sweep of general keys (at 0.999, where R and
// 1 - R are both checked). A required value out of reach stops it alike on any thread count.
TEST(FrontierRel, SweepInPartsIsTheSameOnAnyNumberOfThreads) {
  const struct {
    const char* name;
    Graph g;
    long double truthR;  // < 0: compared with the general keys only
  } cases[] = {
      {"grid 9x9 at 1/2", testing::Grid(9, 9), testing::GridReliabilityAtHalf(9, 9)},
      {"grid 9x10 at 0.999", testing::Grid(9, 10, 0.999), -1},
  };
  for (const auto& c : cases) {
    const FrontierPlan plan = PlanFrontier(c.g);
    ASSERT_GE(plan.predictedWork, kFrontierPartsFromWork) << c.name << ": not swept in parts";
    RelValue general;
    ASSERT_TRUE(FrontierRel(c.g, plan, general, 0, nullptr, FrontierKeys::General));
    RelValue one;
    for (const int threads : {1, 2, 3}) {
      const EvaluationThreadsScope scope(threads);
      RelValue v;
      ASSERT_TRUE(FrontierRel(c.g, plan, v, 0)) << c.name;
      if (threads == 1) {
        one = v;
        if (c.truthR >= 0) {
          EXPECT_NEAR(static_cast<double>(v.R / c.truthR), 1, 1e-13) << c.name;
        }
        EXPECT_NEAR(static_cast<double>(v.R / general.R), 1, 1e-13) << c.name;
        EXPECT_NEAR(static_cast<double>(v.Unreliability / general.Unreliability), 1, 1e-13)
            << c.name;
      }
      EXPECT_EQ(v.R, one.R) << c.name << " on " << threads << " threads";
      EXPECT_EQ(v.Unreliability, one.Unreliability) << c.name << " on " << threads << " threads";
      RelValue stopped;
      EXPECT_FALSE(FrontierRel(c.g, plan, stopped, static_cast<double>(one.R) * (1 + 1e-9)))
          << c.name << " on " << threads << " threads";
      EXPECT_TRUE(FrontierRel(c.g, plan, stopped, static_cast<double>(one.R) * (1 - 1e-9)))
          << c.name << " on " << threads << " threads";
    }
  }
}

TEST(FrontierRel, RefusesWhatItCannotKeyOrHold) {
  const struct {
    const char* name;
    int m;              // cycle, swept in the wide order
    std::size_t limit;  // memory limit for the sweep
    const char* words;  // in the message
  } cases[] = {
      {"wider than any key", 200, 0, "200 nodes wide"},
      {"tables beyond the memory limit", 40, 1 << 20, "frontier method with"},
  };
  const std::size_t before = MemoryLimit();
  for (const auto& c : cases) {
    if (c.limit) SetMemoryLimit(c.limit);
    RelValue v;
    try {
      FrontierRel(testing::Cycle(c.m), PlanOf(c.m, WideCycleOrder(c.m, 0.5)), v, 0);
      ADD_FAILURE() << c.name;
    } catch (const RangeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
    SetMemoryLimit(before);
  }
}

TEST(FrontierRel, LinksGivenByFailureProbability) {
  std::mt19937 gen(5);
  const double failures[] = {1e-9, 1e-12, 1e-3, 0.5, 0.999};
  for (int trial = 0; trial < 60; ++trial) {
    const int n = 3 + trial % 8;
    const testing::LinkList links = testing::RandomConnectedLinks(gen, n, n + 2 + trial % 7);
    std::vector<double> q;
    for (std::size_t k = 0; k < links.size(); ++k) q.push_back(failures[gen() % 5]);
    const Graph g = testing::FromFailures(n, links, q);
    const testing::StateSums truth = testing::EnumerateStates(g);
    RelValue v;
    ASSERT_TRUE(FrontierRel(g, v, 0)) << "trial " << trial;
    EXPECT_NEAR(static_cast<double>(v.R / truth.R), 1, 1e-13) << "trial " << trial;
    EXPECT_NEAR(static_cast<double>(v.Unreliability / truth.Unreliability), 1, 1e-13)
        << "trial " << trial;
  }
}

TEST(PlanFrontier, PredictionBoundsTheSweep) {
  std::mt19937 gen(8);
  std::vector<Graph> networks = {testing::Grid(6, 6), testing::Grid(4, 9), testing::Petersen(),
                                 testing::Complete(7), testing::Cube()};
  for (int trial = 0; trial < 10; ++trial)
    networks.push_back(testing::RandomConnected(gen, 12 + trial, 20 + 2 * trial));
  for (std::size_t i = 0; i < networks.size(); ++i) {
    const Graph& g = networks[i];
    const FrontierPlan plan = PlanFrontier(g);
    EXPECT_EQ(plan.order.size(), static_cast<std::size_t>(LinkCount(g))) << i;
    RelValue v;
    FrontierStats stats;
    ASSERT_TRUE(FrontierRel(g, plan, v, 0, &stats)) << i;
    EXPECT_EQ(stats.Width, plan.width) << i;
    EXPECT_GE(plan.predictedStates, static_cast<double>(stats.PeakStates)) << i;
    EXPECT_GE(plan.predictedWork, static_cast<double>(stats.Transitions)) << i;
    EXPECT_GT(plan.predictedBytes, 0) << i;
  }
}

TEST(PlanFrontier, FinishesOneRingBeforeTheNext) {
  // Rings of six hung off each other at shared nodes: an order that finishes one ring before
  // the next keeps at most the shared node and two or three nodes of the ring open.
  testing::LinkList links;
  int n = 1;
  for (int ring = 0; ring < 12; ++ring) {
    const int at = n;
    for (int i = 0; i < 5; ++i, ++n) links.push_back({n, n + 1});
    links.push_back({at, n});
    if (ring % 2) links.push_back({at + 1, n - 1});  // a chord
  }
  const Graph g = FromLinks(n, links);
  EXPECT_LE(PlanFrontier(g).width, 4);
}
}  // namespace
}  // namespace netrel
