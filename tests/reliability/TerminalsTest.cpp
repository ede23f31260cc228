// k-terminal reliability through Evaluate, and the counts of the reliability polynomial, each
// against an enumeration of every state of the links written here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "reliability/Bounds.h"
#include "reliability/Evaluate.h"
#include "reliability/Polynomial.h"
#include "reliability/ReliabilityMethod.h"
#include "reliability/internal/TerminalSweep.h"
#include "support/Errors.h"
#include "tests/reliability/IntervalCoverage.h"
#include "tests/reliability/LinkFailureNetworks.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::FromLinks;

struct Link {
  int u, v;
  long double p, q;
};

std::vector<Link> Links(const Graph& g) {
  std::vector<Link> links;
  for (int v = 1; v <= NodeCount(g); ++v) {
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      if (g.Adj[k] > v) links.push_back({v, g.Adj[k], g.Pr[k], LinkFailure(g, k)});
    }
  }
  return links;
}

int Find(std::vector<int>& parent, int x) {
  while (parent[x] != x) x = parent[x] = parent[parent[x]];
  return x;
}

// Whether the working links of state (bit i: link i works) join every node of want.
bool Joined(int n, const std::vector<Link>& links, unsigned state, const std::vector<int>& want) {
  std::vector<int> parent(n + 1);
  std::iota(parent.begin(), parent.end(), 0);
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (state >> i & 1u) parent[Find(parent, links[i].u)] = Find(parent, links[i].v);
  }
  for (const int t : want) {
    if (Find(parent, t) != Find(parent, want[0])) return false;
  }
  return true;
}

// R and 1 - R that the terminals are joined, each summed over its own states.
testing::EnumeratedValue Enumerated(const Graph& g, const std::vector<int>& terminals) {
  const std::vector<Link> links = Links(g);
  testing::EnumeratedValue value;
  for (unsigned state = 0; state < (1u << links.size()); ++state) {
    long double probability = 1;
    for (std::size_t i = 0; i < links.size(); ++i) {
      probability *= (state >> i & 1u) ? links[i].p : links[i].q;
    }
    (Joined(NodeCount(g), links, state, terminals) ? value.R : value.Unreliability) += probability;
  }
  return value;
}

bool Near(long double value, long double truth, long double relative) {
  return std::fabs(value - truth) <= relative * std::fabs(truth) + 1e-300L;
}

struct TerminalCase {
  const char* name;
  Graph g;
  std::vector<int> terminals;
};

std::vector<TerminalCase> TerminalCases() {
  Graph fromQ = testing::Grid(3, 3, 0.999999);
  fromQ.Q.assign(fromQ.Pr.size(), 1e-6);  // the failure probability stated apart from p
  return {
      {"grid corners", testing::Grid(3, 3, 0.9), {1, 9}},
      {"grid corners and centre", testing::Grid(3, 3, 0.5), {1, 5, 9}},
      {"grid at q = 1e-6", fromQ, {1, 9}},
      {"K5 of mixed links",
       FromLinks(5,
                 {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}, {4, 5}},
                 std::vector<double>{0.9, 0.2, 0.7, 0.5, 0.99, 0.3, 0.6, 0.8, 0.4, 0.95}),
       {2, 4}},
      {"ends of a path", testing::Path(6, 0.9), {1, 6}},
      {"terminals in one of two pieces",
       FromLinks(6, {{1, 2}, {2, 3}, {1, 3}, {4, 5}, {5, 6}}, 0.7),
       {1, 3}},
      {"terminals in different pieces", FromLinks(4, {{1, 2}, {3, 4}}, 0.7), {1, 4}},
      {"every node but one", testing::Cube(0.8), {1, 2, 3, 4, 5, 6, 7}},
  };
}

TEST(KTerminal, AgreesWithEnumerationOnShapesAndValues) {
  for (const TerminalCase& c : TerminalCases()) {
    SCOPED_TRACE(c.name);
    for (const RelMethod method : {RelMethod::Auto, RelMethod::Frontier}) {
      const Evaluation e = Evaluate(c.g, {.Method = method, .Terminals = c.terminals});
      const testing::EnumeratedValue truth = Enumerated(c.g, c.terminals);
      EXPECT_TRUE(Near(e.reliability, truth.R, 1e-12L)) << e.reliability << " vs " << truth.R;
      EXPECT_TRUE(Near(e.unreliability, truth.Unreliability, 1e-12L))
          << e.unreliability << " vs " << truth.Unreliability;
      EXPECT_EQ(e.terminals, static_cast<int>(c.terminals.size()));
    }
  }
}

// The estimate of k-terminal reliability: its 95 % interval holds the enumerated 1 - R about
// 19 times in 20 (misses beyond 14 of 140 would be a rare event, binomial tail about 0.01);
// terminals that no links can join, or that perfect links join, are exact.
TEST(KTerminal, TheEstimateIntervalHoldsTheEnumeratedValue) {
  int held = 0, runs = 0;
  for (const TerminalCase& c : TerminalCases()) {
    SCOPED_TRACE(c.name);
    const testing::EnumeratedValue truth = Enumerated(c.g, c.terminals);
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      EvaluationRequest request{.Method = RelMethod::Estimate, .Terminals = c.terminals};
      request.Estimate = {.RelError = 0.1, .Seed = seed, .Threads = 1};
      const Evaluation e = Evaluate(c.g, request);
      EXPECT_EQ(e.terminals, static_cast<int>(c.terminals.size()));
      if (truth.R == 0) {  // in different pieces: exact, nothing sampled
        EXPECT_FALSE(e.estimate.has_value());
        EXPECT_EQ(e.unreliability, 1);
        continue;
      }
      ASSERT_TRUE(e.estimate.has_value());
      const EstimateReport& r = *e.estimate;
      EXPECT_NEAR(static_cast<double>(r.reliability + r.unreliability), 1.0, 1e-15);
      ++runs;
      if (r.unreliabilityLow <= truth.Unreliability && truth.Unreliability <= r.unreliabilityHigh)
        ++held;
    }
  }
  EXPECT_EQ(runs, 140);
  EXPECT_GE(held, 126);
  // A triangle whose link 1-2 never fails: terminals 1 and 2 are joined, R = 1 exactly.
  Graph perfect = FromLinks(3, {{1, 2}, {2, 3}, {1, 3}}, 0.5);
  perfect.Q.assign(perfect.Pr.size(), 0.5);
  perfect.Pr[0] = perfect.Pr[2] = 1;  // both entries of link 1-2
  perfect.Q[0] = perfect.Q[2] = 0;
  EvaluationRequest request{.Method = RelMethod::Estimate, .Terminals = {1, 2}};
  request.Estimate.Seed = 1;
  const Evaluation joined = Evaluate(perfect, request);
  EXPECT_FALSE(joined.estimate.has_value());
  EXPECT_EQ(joined.reliability, 1);
}

// Coverage from both sides, as for the all-terminal estimate: 200 independent 95 % intervals
// (seeds 1..200, 500 trajectories each) of the k-terminal 1 - R on four small networks, against
// the enumeration. Sound intervals leave 1..24 misses but with probability below 1e-4
// (MissesWithin: B(200, 0.05)); over 20 000 intervals of these networks the estimate missed
// 5.1 % of the time. Twice too wide an interval misses about once in 11 000, half as wide one
// about once in three.
TEST(KTerminal, TheEstimateIntervalsMissAsOftenAsTheirLevelSays) {
  const testing::MissRange range = testing::MissesWithin(200, 0.05, 1e-4);
  // 1 - R from 0.03 to 0.74: where it is much smaller, rare trajectories carry most of it and
  // 500 of them spread far from the normal law.
  const TerminalCase cases[] = {
      {"grid corners", testing::Grid(3, 3, 0.9), {1, 9}},
      {"grid corners and centre", testing::Grid(3, 3, 0.5), {1, 5, 9}},
      {"Petersen, two terminals", testing::Petersen(0.7), {1, 6}},
      {"cube, opposite corners", testing::Cube(0.7), {1, 7}},
  };
  std::vector<long double> truths;
  for (const TerminalCase& c : cases) truths.push_back(Enumerated(c.g, c.terminals).Unreliability);
  int misses = 0;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    const std::size_t k = seed % std::size(cases);
    EvaluationRequest request{.Method = RelMethod::Estimate, .Terminals = cases[k].terminals};
    request.Estimate = {.RelError = 0, .Samples = 500, .Seed = seed, .Threads = 1};
    const Evaluation e = Evaluate(cases[k].g, request);
    ASSERT_TRUE(e.estimate.has_value()) << cases[k].name;
    if (truths[k] < e.estimate->unreliabilityLow || truths[k] > e.estimate->unreliabilityHigh) {
      ++misses;
    }
  }
  EXPECT_GE(misses, range.fewest) << "the intervals are too wide";
  EXPECT_LE(misses, range.most) << "the intervals are too narrow";
}

// The bounds on k-terminal reliability hold around the enumerated R and 1 - R, at the cases'
// own values and at high and low p, and bound more tightly than the all-terminal ones would
// where the terminals are few: for the corners of the grid at q = 1e-6 the two stars of two
// links each make 1 - R about 2e-12, far below the all-terminal 1 - R (about 4e-12 + ...).
TEST(KTerminal, BoundsHoldAroundTheEnumeratedValue) {
  for (const TerminalCase& c : TerminalCases()) {
    for (const double q : {-1.0, 1e-4, 0.5, 0.95}) {  // -1: the case's own values
      Graph g = c.g;
      if (q > 0) {
        g.Q.assign(g.Pr.size(), q);
        for (double& p : g.Pr) p = 1 - q;
      }
      SCOPED_TRACE(std::string(c.name) + " q " + std::to_string(q));
      testing::EnumeratedValue truth = Enumerated(g, c.terminals);
      // Sums of some hundreds of states can round a unit above 1, which no probability is.
      truth.R = std::min(truth.R, 1.0L);
      truth.Unreliability = std::min(truth.Unreliability, 1.0L);
      const Evaluation e = Evaluate(g, {.WithBounds = true, .Terminals = c.terminals});
      ASSERT_TRUE(e.bounds.has_value());
      const Bounds& b = *e.bounds;
      EXPECT_LE(b.reliabilityLow, truth.R);
      EXPECT_GE(b.reliabilityHigh, truth.R);
      EXPECT_LE(b.unreliabilityLow, truth.Unreliability);
      EXPECT_GE(b.unreliabilityHigh, truth.Unreliability);
    }
  }
  Graph corners = testing::Grid(3, 3, 0.999999);
  corners.Q.assign(corners.Pr.size(), 1e-6);
  const Bounds b = ReliabilityBounds(corners, {1, 9});
  const long double truth = Enumerated(corners, {1, 9}).Unreliability;
  EXPECT_GE(b.unreliabilityLow, truth / 2);
  EXPECT_LE(b.unreliabilityLow, truth);
  EXPECT_THROW(ReliabilityBounds(corners, {1, 10}), RangeError);
  EXPECT_THROW(ReliabilityBounds(corners, {1, 1}), RangeError);
}

// A reliable path between two terminals (q = 1e-2 to 1e-6) through links that seldom work
// (q = 0.9 and 0.99): R is little more than the path's working, which the trees that join the
// terminals take whole, far above what joining every node would give. R's lower bound stays
// below R and 1 minus it within a quarter of 1 - R, with the quick bounds as with the refined.
TEST(KTerminal, AReliablePathBetweenTheTerminalsBoundsRFromBelow) {
  const testing::LinkList links = testing::LinksOf(testing::Grid(3, 3));
  const testing::LinkList path = {{1, 2}, {2, 3}, {3, 6}, {6, 9}};
  for (const double reliable : {1e-2, 1e-3, 1e-6}) {
    for (const double weak : {0.9, 0.99}) {
      std::vector<double> failures;
      for (const auto& link : links) {
        const bool onPath = std::find(path.begin(), path.end(), link) != path.end();
        failures.push_back(onPath ? reliable : weak);
      }
      const Graph g = testing::FromFailures(9, links, failures);
      const testing::EnumeratedValue truth = Enumerated(g, {1, 9});
      for (const BoundsEffort effort : {BoundsEffort::Quick, BoundsEffort::Refined}) {
        std::ostringstream trace;
        trace << "path at q " << reliable << ", others at q " << weak
              << (effort == BoundsEffort::Quick ? ", quick" : "");
        SCOPED_TRACE(trace.str());
        const Bounds b = ReliabilityBounds(g, {1, 9}, effort);
        EXPECT_LE(b.reliabilityLow, truth.R);
        EXPECT_LE(1 - b.reliabilityLow, 1.25L * truth.Unreliability + 0x1p-39L)
            << "1 - R " << static_cast<double>(truth.Unreliability) << ", R's lower bound "
            << static_cast<double>(b.reliabilityLow);
      }
    }
  }
}

TEST(KTerminal, EveryNodeIsTheAllTerminalValueAndOneTerminalIsJoined) {
  const Graph g = testing::Grid(3, 3, 0.9);
  const Evaluation all = Evaluate(g, {.Terminals = {9, 8, 7, 6, 5, 4, 3, 2, 1}});
  EXPECT_EQ(all.terminals, 0);
  EXPECT_TRUE(Near(all.reliability, testing::Enumerated(g).R, 1e-12L));
  const Evaluation one = Evaluate(g, {.Terminals = {4}});
  EXPECT_EQ(one.reliability, 1);
  EXPECT_EQ(one.unreliability, 0);
  // The required value against the k-terminal R.
  const long double R = Enumerated(g, {1, 9}).R;
  EXPECT_TRUE(
      Evaluate(g, {.Required = static_cast<double>(R) * 0.999, .Terminals = {1, 9}}).reached);
  EXPECT_FALSE(
      Evaluate(g, {.Required = static_cast<double>(R) * 1.001, .Terminals = {1, 9}}).reached);
}

TEST(KTerminal, RefusesTerminalsAndMethodsItCannotTake) {
  const Graph g = testing::Cycle(4);
  const struct {
    EvaluationRequest request;
    const char* message;
  } cases[] = {
      {{.Terminals = {0, 2}}, "terminal 0 is not a node of the network (1..4)"},
      {{.Terminals = {1, 5}}, "terminal 5 is not a node of the network (1..4)"},
      {{.Terminals = {2, 3, 2}}, "terminal 2 is given twice"},
      {{.Method = RelMethod::Factoring, .Terminals = {1, 3}},
       "method factoring computes all-terminal reliability only"},
  };
  for (const auto& c : cases) {
    try {
      Evaluate(g, c.request);
      ADD_FAILURE() << c.message << ": no error";
    } catch (const RangeError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message));
    }
  }
}

// The method table says which rows take terminals; Evaluate and the window both go by it. On a
// ring of four at p = 1/2, terminals 1 and 3 are joined by two disjoint paths of two links
// each: R = 1 - (3/4)^2 = 7/16, 1 - R = 9/16 (every node: R = p^4 + 4 p^3 q = 5/16).
TEST(KTerminal, EveryRowThatTakesTerminalsAnswersForThemAndNoOtherRowDoes) {
  const Graph g = testing::Cycle(4, 0.5);
  for (const MethodInfo& info : RelMethods()) {
    SCOPED_TRACE(info.Name);
    EvaluationRequest request{.Method = info.Id, .Terminals = {1, 3}};
    request.Estimate = {.RelError = 0.1, .Seed = 3, .Threads = 1};
    if (!info.KTerminal) {
      EXPECT_THROW(Evaluate(g, request), RangeError);
      continue;
    }
    const Evaluation e = Evaluate(g, request);
    EXPECT_EQ(e.terminals, 2);
    if (info.Exact) {
      EXPECT_TRUE(Near(e.reliability, 7.0L / 16, 1e-15L)) << e.reliability;
      EXPECT_TRUE(Near(e.unreliability, 9.0L / 16, 1e-15L)) << e.unreliability;
    } else {
      ASSERT_TRUE(e.estimate.has_value());
    }
  }
}

// N_k by enumeration: the sets of k links that connect every node.
std::vector<long long> CountedSpanning(const Graph& g) {
  const std::vector<Link> links = Links(g);
  std::vector<int> every(static_cast<std::size_t>(NodeCount(g)));
  std::iota(every.begin(), every.end(), 1);
  std::vector<long long> counts(links.size() + 1, 0);
  for (unsigned state = 0; state < (1u << links.size()); ++state) {
    if (Joined(NodeCount(g), links, state, every))
      ++counts[static_cast<std::size_t>(__builtin_popcount(state))];
  }
  return counts;
}

TEST(SpanningPolynomial, CountsAndValuesAgreeWithEnumeration) {
  const struct {
    const char* name;
    Graph g;
  } cases[] = {
      {"K4", testing::Complete(4)},
      {"3 x 3 grid", testing::Grid(3, 3)},
      {"two cycles on a bridge",
       FromLinks(6, {{1, 2}, {2, 3}, {1, 3}, {3, 4}, {4, 5}, {5, 6}, {4, 6}})},
      {"Petersen", testing::Petersen()},
      {"in pieces", FromLinks(4, {{1, 2}, {3, 4}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReliabilityPolynomial polynomial = SpanningPolynomial(c.g);
    const std::vector<long long> counts = CountedSpanning(c.g);
    ASSERT_EQ(polynomial.counts.size(), counts.size());
    for (std::size_t k = 0; k < counts.size(); ++k) {
      EXPECT_EQ(polynomial.counts[k], std::to_string(counts[k])) << "k = " << k;
    }
    for (const double p : {0.3, 0.9, 0.999}) {
      Graph at = c.g;
      std::fill(at.Pr.begin(), at.Pr.end(), p);
      const testing::EnumeratedValue truth = testing::Enumerated(at);
      const PolynomialValue value = EvaluatePolynomial(polynomial, p, 1 - p);
      EXPECT_TRUE(Near(value.reliability, truth.R, 1e-12L)) << p;
      EXPECT_TRUE(Near(value.unreliability, truth.Unreliability, 1e-9L)) << p;
    }
  }
  // One node: the empty set connects it.
  const ReliabilityPolynomial one = SpanningPolynomial(FromLinks(1, {}));
  EXPECT_EQ(one.counts, std::vector<std::string>{"1"});
}

TEST(SpanningPolynomial, AgreesWithTheNodeSweepOnCountsOfSeveralWords) {
  // The node sweep with counts of any size is a second, independent way to the same counts.
  // The larger grid's counts pass 64 bits (84 links); the complete network is dense.
  const struct {
    const char* name;
    Graph g;
  } cases[] = {
      {"7 x 7 grid", testing::Grid(7, 7)},
      {"4 x 6 grid", testing::Grid(4, 6)},
      {"K7", testing::Complete(7)},
      {"Petersen with a pendant path",
       [] {
         testing::LinkList links = testing::LinksOf(testing::Petersen());
         links.insert(links.end(), {{3, 11}, {11, 12}});
         std::sort(links.begin(), links.end());
         return FromLinks(12, links);
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReliabilityPolynomial polynomial = SpanningPolynomial(c.g);
    const std::vector<mpz_class> counts = SpanningCounts(c.g);
    ASSERT_EQ(polynomial.counts.size(), counts.size());
    for (std::size_t k = 0; k < counts.size(); ++k) {
      EXPECT_EQ(polynomial.counts[k], counts[k].get_str()) << "k = " << k;
    }
  }
}

// The node sweep's width as worked out by hand from its order (lowest degree first, then the
// node with the most placed neighbours; a node closes once its links are swept): a path and a
// star keep two nodes open, a cycle three (its first node waits for the last), a complete
// network all of them. Where the frontier's counts take the network (a frontier of at most 15
// nodes) their predicted work decides the reach: K12's plan, 12 nodes wide too, predicts about
// 1.3e7 states processed, beyond reach; K16's frontier is 16 wide, so its node sweep decides.
TEST(SpanningPolynomial, WidthIsKnownBeforeTheSweepAndBoundsItsReach) {
  const struct {
    const char* name;
    Graph g;
    int width;
    bool reach;
  } cases[] = {
      {"path of 6", testing::Path(6), 2, true},
      {"star of 6", FromLinks(6, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}}), 2, true},
      {"cycle of 7", testing::Cycle(7), 3, true},
      {"K6", testing::Complete(6), 6, true},
      {"K12", testing::Complete(12), 12, false},
      {"K16", testing::Complete(16), 16, false},
      {"one node", FromLinks(1, {}), 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpanningPolynomialWidth(c.g), c.width);
    const std::string why = PolynomialOutOfReach(c.g);
    if (c.reach) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_THAT(why, ::testing::HasSubstr("keeps " + std::to_string(c.width) + " nodes open"));
    }
  }
}

// The number of spanning trees by the matrix-tree theorem: the determinant of the Laplacian
// without its last row and column, by fraction-free elimination in whole numbers.
mpz_class SpanningTrees(const Graph& g) {
  const int n = NodeCount(g) - 1;
  std::vector<std::vector<mpz_class>> a(n, std::vector<mpz_class>(n, 0));
  for (int v = 1; v <= n; ++v) {
    a[v - 1][v - 1] = Degree(g, v);
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      if (g.Adj[k] <= n) a[v - 1][g.Adj[k] - 1] = -1;
    }
  }
  mpz_class previous = 1;
  for (int k = 0; k + 1 < n; ++k) {
    EXPECT_NE(a[k][k], 0);  // the Laplacian of a connected network needs no pivoting here
    for (int i = k + 1; i < n; ++i) {
      for (int j = k + 1; j < n; ++j) {
        a[i][j] = (a[i][j] * a[k][k] - a[i][k] * a[k][j]) / previous;
      }
    }
    previous = a[k][k];
  }
  return a[n - 1][n - 1];
}

TEST(SpanningPolynomial, LargeGridAgreesWithSpanningTreesAndTheEngine) {
  // 9 x 9: 144 links, counts of three words. The fewest links that connect are the spanning
  // trees (80 links); every link but one still connects (no link of a grid is a bridge).
  const Graph g = testing::Grid(9, 9);
  const ReliabilityPolynomial polynomial = SpanningPolynomial(g);
  ASSERT_EQ(polynomial.counts.size(), 145u);
  for (int k = 0; k < 80; ++k) EXPECT_EQ(polynomial.counts[k], "0") << "k = " << k;
  EXPECT_EQ(polynomial.counts[80], SpanningTrees(g).get_str());
  EXPECT_EQ(polynomial.counts[143], "144");
  EXPECT_EQ(polynomial.counts[144], "1");
  for (const double p : {0.5, 0.9, 0.999}) {
    const Evaluation e = Evaluate(testing::Grid(9, 9, p), {});
    const PolynomialValue value = EvaluatePolynomial(polynomial, p, 1 - p);
    EXPECT_TRUE(Near(value.reliability, e.reliability, 1e-12L)) << p;
    EXPECT_TRUE(Near(value.unreliability, e.unreliability, 1e-9L)) << p;
  }
}

// A 10 x 10 grid: its node sweep keeps more than 10 nodes open (a whole row and the next node),
// yet the frontier's counts take it, so it is within reach, and the counts come out right
// against the spanning trees (99 links) and the sets of all links but one. A 13 x 13 grid is
// predicted far beyond the work within reach (its frontier 14 wide).
TEST(SpanningPolynomial, ReachFollowsTheSweepThatRuns) {
  const Graph grid10 = testing::Grid(10, 10);
  EXPECT_GT(SpanningPolynomialWidth(grid10), kPolynomialReachWidth);
  EXPECT_EQ(PolynomialOutOfReach(grid10), "");
  const ReliabilityPolynomial polynomial = SpanningPolynomial(grid10);
  ASSERT_EQ(polynomial.counts.size(), 181u);
  EXPECT_EQ(polynomial.counts[98], "0");
  EXPECT_EQ(polynomial.counts[99], SpanningTrees(grid10).get_str());
  EXPECT_EQ(polynomial.counts[179], "180");
  EXPECT_EQ(polynomial.counts[180], "1");
  EXPECT_THAT(PolynomialOutOfReach(testing::Grid(13, 13)),
              ::testing::HasSubstr("predicted to process"));
}
}  // namespace
}  // namespace netrel
