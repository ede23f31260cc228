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

// ---- Every link's conditionals ------------------------------------------------------------

// Links with their outcomes stated apart: p works, q fails, lost takes the network down.
ConditionedLink Link(int a, int b, long double p, long double q, long double lost = 0) {
  return {a, b, p, q, lost};
}

// All three of a link's outcomes, and only p and q where it loses nothing.
std::vector<ConditionedLink> Simple(const testing::LinkList& pairs, std::vector<long double> p) {
  std::vector<ConditionedLink> links;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    links.push_back(Link(pairs[i].first, pairs[i].second, p[i], 1 - p[i]));
  }
  return links;
}

// The truth by enumerating every outcome of the other links with link i held up or down: R and
// 1 - R given each, and R(up) - R(down) as the sum of the states that connect with the link
// and not without it (the only ones that differ, since a working link never disconnects).
struct Conditioned {
  long double upR = 0, upU = 0, downR = 0, downU = 0, gap = 0;
};

bool Joins(int n, const std::vector<ConditionedLink>& links, const std::vector<int>& outcome) {
  std::vector<int> parent(static_cast<std::size_t>(n) + 1);
  for (int v = 0; v <= n; ++v) parent[static_cast<std::size_t>(v)] = v;
  const auto root = [&parent](int v) {
    while (parent[static_cast<std::size_t>(v)] != v) v = parent[static_cast<std::size_t>(v)];
    return v;
  };
  int pieces = n;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (outcome[i] == 2) return false;  // lost
    if (outcome[i] != 0) continue;      // failed
    const int a = root(links[i].a), b = root(links[i].b);
    if (a != b) parent[static_cast<std::size_t>(a)] = b, --pieces;
  }
  return pieces == 1;
}

Conditioned Enumerate(int n, const std::vector<ConditionedLink>& links, std::size_t held) {
  Conditioned truth;
  std::vector<int> outcome(links.size(), 0);  // 0 works, 1 fails, 2 lost
  const auto probability = [&links](std::size_t i, int o) {
    return o == 0 ? links[i].p : o == 1 ? links[i].q : links[i].lost;
  };
  for (;;) {
    long double weight = 1;
    for (std::size_t i = 0; i < links.size(); ++i) {
      if (i != held) weight *= probability(i, outcome[i]);
    }
    outcome[held] = 0;
    const bool up = Joins(n, links, outcome);
    outcome[held] = 1;
    const bool down = Joins(n, links, outcome);
    (up ? truth.upR : truth.upU) += weight;
    (down ? truth.downR : truth.downU) += weight;
    if (up && !down) truth.gap += weight;
    // The next outcome of the others, skipping those of probability 0.
    std::size_t i = 0;
    for (; i < links.size(); ++i) {
      if (i == held) continue;
      int o = outcome[i] + 1;
      while (o <= 2 && probability(i, o) == 0) ++o;
      if (o <= 2) {
        outcome[i] = o;
        break;
      }
      outcome[i] = 0;
    }
    if (i == links.size()) return truth;
  }
}

bool Close(long double value, long double truth) {
  return std::fabs(value - truth) <= 1e-12L * std::fabs(truth) + 1e-300L;
}

TEST(FrontierConditionals, EveryLinkUpAndDownAgreesWithEnumeration) {
  const testing::LinkList ring = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}};
  const testing::LinkList k4 = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  // Two triangles and the bridge 3-4 between them.
  const testing::LinkList bridged = {{1, 2}, {2, 3}, {1, 3}, {3, 4}, {4, 5}, {5, 6}, {4, 6}};
  const testing::LinkList grid = testing::LinksOf(testing::Grid(3, 3));
  const struct {
    const char* name;
    int n;
    std::vector<ConditionedLink> links;
  } cases[] = {
      {"a ring of mixed links", 5, Simple(ring, {0.9L, 0.5L, 0.99L, 0.7L, 0.3L})},
      {"K4 of mixed links", 4, Simple(k4, {0.9L, 0.5L, 0.7L, 0.99L, 0.3L, 0.6L})},
      {"K4 at 0.999", 4, Simple(k4, std::vector<long double>(6, 0.999L))},
      {"two triangles and a bridge", 6,
       Simple(bridged, {0.9L, 0.8L, 0.7L, 0.95L, 0.6L, 0.9L, 0.5L})},
      {"3 x 3 grid at 0.999", 9, Simple(grid, std::vector<long double>(12, 0.999L))},
      {"3 x 3 grid at 0.05", 9, Simple(grid, std::vector<long double>(12, 0.05L))},
      // Parallel links, and links that lose the network (chains folded into one link):
      // three ways between 1 and 2, two between 2 and 3, one from 3 back to 1.
      {"parallel links that may lose the network",
       3,
       {Link(1, 2, 0.8L, 0.15L, 0.05L), Link(1, 2, 0.6L, 0.3L, 0.1L), Link(2, 1, 0.5L, 0.5L),
        Link(2, 3, 0.9L, 0.09L, 0.01L), Link(3, 2, 0.7L, 0.3L), Link(3, 1, 0.999L, 1e-3L, 0)}},
      {"a reliable square whose links lose the network",
       4,
       {Link(1, 2, 1 - 2e-6L, 1e-6L, 1e-6L), Link(2, 3, 1 - 2e-6L, 1e-6L, 1e-6L),
        Link(3, 4, 1 - 2e-6L, 1e-6L, 1e-6L), Link(4, 1, 1 - 2e-6L, 1e-6L, 1e-6L),
        Link(1, 3, 1 - 1e-7L, 1e-7L)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LinkConditionals> out;
    ASSERT_TRUE(FrontierConditionals(c.n, c.links, out));
    ASSERT_EQ(out.size(), c.links.size());
    for (std::size_t i = 0; i < c.links.size(); ++i) {
      SCOPED_TRACE("link " + std::to_string(i));
      const Conditioned truth = Enumerate(c.n, c.links, i);
      EXPECT_TRUE(Close(out[i].up.R, truth.upR)) << out[i].up.R << " vs " << truth.upR;
      EXPECT_TRUE(Close(out[i].up.Unreliability, truth.upU))
          << out[i].up.Unreliability << " vs " << truth.upU;
      EXPECT_TRUE(Close(out[i].down.R, truth.downR)) << out[i].down.R << " vs " << truth.downR;
      EXPECT_TRUE(Close(out[i].down.Unreliability, truth.downU))
          << out[i].down.Unreliability << " vs " << truth.downU;
      EXPECT_TRUE(Close(out[i].gap, truth.gap)) << out[i].gap << " vs " << truth.gap;
    }
  }
}

TEST(FrontierConditionals, RefusesWhatItCannotTake) {
  std::vector<LinkConditionals> out;
  // In two pieces.
  EXPECT_FALSE(FrontierConditionals(4, Simple({{1, 2}, {3, 4}}, {0.9L, 0.9L}), out));
  // A frontier wider than one word keys: K18.
  const testing::LinkList k18 = testing::LinksOf(testing::Complete(18));
  EXPECT_FALSE(
      FrontierConditionals(18, Simple(k18, std::vector<long double>(k18.size(), 0.9L)), out));
  EXPECT_TRUE(out.empty());
  // Layers beyond the memory limit: a 6 x 6 grid in 64 KiB.
  const std::size_t limit = MemoryLimit();
  SetMemoryLimit(64 << 10);
  const testing::LinkList grid = testing::LinksOf(testing::Grid(6, 6));
  bool taken = true;
  EXPECT_NO_THROW(taken = FrontierConditionals(
                      36, Simple(grid, std::vector<long double>(grid.size(), 0.9L)), out));
  SetMemoryLimit(limit);
  EXPECT_FALSE(taken);
}
}  // namespace
}  // namespace netrel
