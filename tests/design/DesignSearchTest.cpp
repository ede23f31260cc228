#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "design/DesignSearch.h"
#include "design/IsolationBound.h"
#include "genetic/Evolution.h"
#include "genetic/Sites.h"
#include "graph/Connectivity.h"
#include "graph/LinkVector.h"
#include "graph/NetworkFile.h"
#include "reliability/Evaluate.h"
#include "support/Errors.h"
#include "tests/support/DesignProblems.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

RunSettings Problem(int n, int m, int diameter, double p, std::uint64_t seed, int threads = 1) {
  return testing::DesignProblem(n, m, diameter, p, seed, threads);
}

DesignResult Search(const RunSettings& s, DesignOptions options = {}) {
  return SearchDesign(CheckRunSettings(s), options);
}

// The least 1 - R over every labelled network of n nodes and m links, connected within the
// diameter: every m-subset of the pairs, tried in turn.
long double TrueOptimum(int n, int m, int diameter, double p) {
  const int pairs = n * (n - 1) / 2;
  std::vector<int> chosen(m);
  for (int i = 0; i < m; ++i) chosen[i] = i;
  long double best = 1;
  for (;;) {
    massiv2 links(pairs, 0);
    for (int j : chosen) links[j] = p;
    Graph g;
    LinksToGraph(links, g);
    if (IsConnected(g) && Diameter(g) <= diameter) {
      best = std::min(best, Evaluate(g, {.Method = RelMethod::Auto}).unreliability);
    }
    int i = m - 1;
    while (i >= 0 && chosen[i] == pairs - m + i) --i;
    if (i < 0) break;
    ++chosen[i];
    for (int k = i + 1; k < m; ++k) chosen[k] = chosen[k - 1] + 1;
  }
  return best;
}

// What every result must be: the budget's links, connected within the diameter, its values
// those of the engine on the network it returns, never below the floor.
void ExpectSound(const DesignResult& r, const RunSettings& s, int links) {
  EXPECT_EQ(LinkCount(r.Best.Gr), links);
  EXPECT_EQ(r.Links, links);
  EXPECT_TRUE(IsConnected(r.Best.Gr));
  EXPECT_LE(Diameter(r.Best.Gr), s.MaxDiam);
  EXPECT_EQ(r.Diameter, Diameter(r.Best.Gr));
  massiv2 fromGraph;
  GraphToLinks(r.Best.Gr, fromGraph);
  EXPECT_EQ(fromGraph, r.Best.Links);
  const Evaluation e = Evaluate(r.Best.Gr, {.Method = RelMethod::Auto});
  EXPECT_NEAR(static_cast<double>(r.Unreliability / e.unreliability), 1.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(r.Reliability), static_cast<double>(e.reliability), 1e-15);
  EXPECT_GT(r.UnreliabilityLow, 0);
  EXPECT_LE(r.UnreliabilityLow, r.Unreliability);
  EXPECT_GE(r.Gap(), 1);
}

struct SmallProblem {
  int n, m, diameter;
  double p;
};

void PrintTo(const SmallProblem& c, std::ostream* os) {
  *os << c.n << " nodes, " << c.m << " links, diameter " << c.diameter << ", p " << c.p;
}

class SmallOptimum : public ::testing::TestWithParam<SmallProblem> {};

// The search finds the most reliable design of problems small enough to try every network,
// from every seed.
TEST_P(SmallOptimum, ReachedFromEverySeed) {
  const SmallProblem& c = GetParam();
  const long double optimum = TrueOptimum(c.n, c.m, c.diameter, c.p);
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    const RunSettings s = Problem(c.n, c.m, c.diameter, c.p, seed);
    const DesignResult r = Search(s);
    ExpectSound(r, s, c.m);
    EXPECT_LE(r.Unreliability, optimum * (1 + 1e-9L)) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Problems, SmallOptimum,
                         ::testing::Values(SmallProblem{6, 7, 3, 0.9}, SmallProblem{7, 9, 2, 0.9},
                                           SmallProblem{6, 9, 2, 0.95}, SmallProblem{7, 8, 4, 0.5},
                                           // Dense: a pair or a few short of every pair.
                                           SmallProblem{6, 14, 2, 0.9},
                                           SmallProblem{7, 18, 2, 0.8}),
                         [](const ::testing::TestParamInfo<SmallProblem>& info) {
                           const SmallProblem& c = info.param;
                           return "n" + std::to_string(c.n) + "m" + std::to_string(c.m) + "d" +
                                  std::to_string(c.diameter) + "p" +
                                  std::to_string(static_cast<int>(c.p * 100));
                         });

// Petersen is the most reliable network of 10 nodes and 15 links at p 0.9 within 3 hops.
TEST(DesignSearch, FindsPetersen) {
  const RunSettings s = Problem(10, 15, 3, 0.9, 1);
  const DesignResult r = Search(s);
  ExpectSound(r, s, 15);
  const long double petersen = testing::Enumerated(testing::Petersen(0.9)).Unreliability;
  EXPECT_NEAR(static_cast<double>(r.Unreliability / petersen), 1.0, 1e-12);
  EXPECT_EQ(r.End, DesignEnd::Patience);
}

// A seed repeats the search whatever the threads: the same design, the same bits.
TEST(DesignSearch, SeedRepeatsOnAnyThreads) {
  const RunSettings one = Problem(16, 24, 4, 0.9, 5, 1), two = Problem(16, 24, 4, 0.9, 5, 2);
  const DesignResult a = Search(one, {.Patience = 3}), b = Search(two, {.Patience = 3});
  EXPECT_EQ(a.Best.Links, b.Best.Links);
  EXPECT_EQ(a.Unreliability, b.Unreliability);
  EXPECT_EQ(a.Evaluations, b.Evaluations);
  EXPECT_EQ(a.Rounds, b.Rounds);
}

// Where links rarely fail, the design comes within 2 % of the floor, as good cubic networks
// do.
TEST(DesignSearch, CloseToTheFloorWhereLinksRarelyFail) {
  const RunSettings s = Problem(20, 30, 5, 0.99, 2);
  const DesignResult r = Search(s, {.Patience = 5});
  ExpectSound(r, s, 30);
  EXPECT_LT(r.Gap(), 1.02L);
  for (int v = 1; v <= 20; ++v) EXPECT_EQ(Degree(r.Best.Gr, v), 3) << "node " << v;
}

// The budget of a cost above 0 is used whole, and a tight diameter is kept.
TEST(DesignSearch, UsesTheWholeBudgetWithinTheDiameter) {
  RunSettings s = Problem(12, 14, 2, 0.8, 3);
  s.Cost = 10;  // E = 14 + Trunc(10 % of 52) = 19
  const DesignResult r = Search(s, {.Patience = 4});
  ExpectSound(r, s, 19);
}

TEST(DesignSearch, EveryPairLinkedIsTheOneDesign) {
  const RunSettings s = Problem(5, 10, 1, 0.7, 1);
  const DesignResult r = Search(s);
  ExpectSound(r, s, 10);
  EXPECT_EQ(r.End, DesignEnd::Complete);
}

TEST(DesignSearch, TimeLimitEndsWithTheBestSoFar) {
  const RunSettings s = Problem(30, 45, 5, 0.9, 1);
  const DesignResult r = Search(s, {.TimeLimit = 0.05});
  ExpectSound(r, s, 45);
  EXPECT_EQ(r.End, DesignEnd::Time);
}

class StopAfterBest : public DesignObserver {
 public:
  int best = 0, progress = 0;
  void OnBest(const DesignResult&) override { ++best; }
  void OnProgress(const DesignProgress&) override { ++progress; }
  bool StopRequested() override { return best > 0; }
};

TEST(DesignSearch, ObserverSeesTheBestAndStopsTheSearch) {
  StopAfterBest observer;
  EXPECT_THROW(SearchDesign(CheckRunSettings(Problem(12, 18, 3, 0.9, 1)), {}, &observer),
               RunStopped);
  EXPECT_GE(observer.best, 1);
  EXPECT_GE(observer.progress, 1);
}

// The caller's stop signal reaches the search inside its own time limit: a request made at the
// first design ends the search before the descent from it finds a better one, with no observer
// asking.
class RequestOnFirstBest : public DesignObserver {
 public:
  explicit RequestOnFirstBest(StopSignal& signal) : signal_(signal) {}
  void OnBest(const DesignResult&) override {
    ++bests;
    signal_.Request();
  }
  int bests = 0;

 private:
  StopSignal& signal_;
};

TEST(DesignSearch, TheCallersStopReachesInsideItsTimeLimit) {
  StopSignal signal;
  const StopScope scope(&signal);
  RequestOnFirstBest observer(signal);
  EXPECT_THROW(
      SearchDesign(CheckRunSettings(Problem(16, 24, 4, 0.9, 1)), {.TimeLimit = 600}, &observer),
      Stopped);
  EXPECT_EQ(observer.bests, 1);
}

struct Refused {
  RunSettings settings;
  const char* words;
};

TEST(DesignSearch, RefusesProblemsWithoutADesign) {
  const Refused cases[] = {
      {Problem(6, 9, 1, 0.9, 1), "Diameter: 1 needs every pair linked"},
      {Problem(6, 9, 0, 0.9, 1), "Diameter"},
      {Problem(8, 12, 3, 0, 1), "Link reliability: 0"},
  };
  for (const Refused& c : cases) {
    try {
      Search(c.settings);
      ADD_FAILURE() << c.words;
    } catch (const RangeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}

// Over sites: within the length budget, the kept links in every design, each link with its
// file's reliability or p.
TEST(DesignSearch, OverSitesKeepsTheBudgetAndTheKeptLinks) {
  LinkReliabilityChoice choice;
  choice.p = 0.9;
  const LoadedNetwork network =
      ReadNetwork(std::string(NETREL_TEST_DATA) + "/sites30.gml", "", choice);
  for (const bool keep : {false, true}) {
    auto sites = std::make_shared<const SiteDesign>(
        MakeSiteDesign(network, "sites30.gml", 12000, LinkCost::Length, keep));
    RunSettings s = Problem(30, 45, 6, 0.9, 1);
    const DesignResult r = SearchDesign(CheckSiteRunSettings(s, sites), {.Patience = 2});
    EXPECT_TRUE(WithinSiteRules(*sites, r.Best.Links)) << keep;
    EXPECT_NEAR(r.Cost, DesignCost(*sites, r.Best.Links), 1e-9);
    EXPECT_LE(r.Cost, 12000);
    EXPECT_LE(r.Diameter, 6);
    for (std::size_t j = 0; j < r.Best.Links.size(); ++j) {
      if (sites->Kept(j)) {
        EXPECT_GT(r.Best.Links[j], 0) << j;
      }
      if (r.Best.Links[j] > 0) {
        EXPECT_EQ(r.Best.Links[j], sites->LinkReliability(j, 0.9));
      }
    }
    const Evaluation e = Evaluate(r.Best.Gr, {.Method = RelMethod::Auto});
    EXPECT_NEAR(static_cast<double>(r.Unreliability / e.unreliability), 1.0, 1e-12);
    EXPECT_LE(r.UnreliabilityLow, r.Unreliability);
  }
}

}  // namespace
}  // namespace netrel
