// Certified bounds hold on networks that break arithmetic: every bound against the enumeration
// of all link states, a formula by hand, exact rational arithmetic or the exact evaluation, for
// R and for 1 - R alike; and they stay close to the value where they are known to be good.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "reliability/Bounds.h"
#include "reliability/Evaluate.h"
#include "support/Errors.h"
#include "tests/reliability/LinkFailureNetworks.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"
#include "tests/support/RationalSweep.h"

namespace netrel {
namespace {

using testing::EnumeratedValue;
using testing::FromFailures;
using testing::FromLinks;
using testing::LinkList;

struct Truth {
  long double R, Unreliability;
};

// The enumeration sums some thousands of states in long double: where R is 1 - 1e-26 the sum
// can round a unit above 1, which no probability is.
Truth ByEnumeration(const Graph& g) {
  const EnumeratedValue e = testing::Enumerated(g);
  return {std::min(e.R, 1.0L), e.Unreliability};
}

Truth ByExactEvaluation(const Graph& g) {
  const Evaluation e = Evaluate(g, {.Method = RelMethod::Auto});
  return {e.reliability, e.unreliability};
}

// Two nodes joined by `chains` paths of two links each at p: folds leave parallel links.
LinkList Theta(int chains, int& nodes) {
  LinkList links;
  nodes = 2;
  for (int c = 0; c < chains; ++c) {
    ++nodes;
    links.push_back({1, nodes});
    links.push_back({nodes, 2});
  }
  return links;
}

// A theta of three chains at 0.999 whose ends also carry a K4 at 0.999: the chains fold into
// parallel links whose failure probabilities keep only the digits Q holds.
Graph ThetaOnK4() {
  int nodes = 0;
  LinkList links = Theta(3, nodes);
  const int a = nodes + 1, b = nodes + 2;
  for (const auto& [u, v] : LinkList{{1, 2}, {1, a}, {1, b}, {2, a}, {2, b}, {a, b}}) {
    links.push_back({u, v});
  }
  return FromFailures(b, links, std::vector<double>(links.size(), 1e-3));
}

// Triangles in a chain, each sharing one node with the next: `count` blocks of random p.
Graph TriangleChain(int count, std::uint32_t seed) {
  std::mt19937 gen(seed);
  LinkList links;
  for (int t = 0; t < count; ++t) {
    const int a = 2 * t + 1;
    links.insert(links.end(), {{a, a + 1}, {a + 1, a + 2}, {a, a + 2}});
  }
  std::vector<double> p;
  for (std::size_t k = 0; k < links.size(); ++k) p.push_back(0.5 + (gen() % 499) / 1000.0);
  return FromLinks(2 * count + 1, links, p);
}

mpq_class Power(const mpq_class& x, int k) {
  mpq_class result = 1;
  for (int i = 0; i < k; ++i) result *= x;
  return result;
}

Graph WithFailure(Graph g, double q) {
  g.Q.assign(g.Pr.size(), q);
  for (double& p : g.Pr) p = 1 - q;
  return g;
}

// Two K5 (nodes 1..5 and 6..10) joined by links 1-6 and 2-7: the lightest cut is that pair of
// links, not a star, so the minimum cut has to be found to bound 1 - R from above.
Graph TwoK5(double q) {
  LinkList links;
  for (int base : {0, 5}) {
    for (int a = 1; a <= 5; ++a) {
      for (int b = a + 1; b <= 5; ++b) links.push_back({base + a, base + b});
    }
  }
  links.insert(links.end(), {{1, 6}, {2, 7}});
  return FromFailures(10, links, std::vector<double>(links.size(), q));
}

// K(n) without a perfect matching (n even): every node has n - 2 links, the minimum cuts are
// the stars and the next lightest the two ends of a link; failures per link drawn at random
// between q and 10 q so that the heaviest links of a node differ from its lightest.
Graph DenseWithoutMatching(int n, double q, std::uint32_t seed) {
  std::mt19937 gen(seed);
  LinkList links;
  std::vector<double> failures;
  for (int a = 1; a <= n; ++a) {
    for (int b = a + 1; b <= n; ++b) {
      if (a % 2 == 1 && b == a + 1) continue;  // the matching 1-2, 3-4, ...
      links.push_back({a, b});
      failures.push_back(q * (1 + 9 * (gen() % 1000) / 1000.0));
    }
  }
  return FromFailures(n, links, failures);
}

// rows x cols on a torus, every link failing with q: every node has four links, the stars are
// the minimum cuts and the two ends of a link the next lightest (six links).
Graph Torus(int rows, int cols, double q) { return WithFailure(testing::Torus(rows, cols), q); }

// A 4 x 5 torus whose links between columns 0 and 1 and between columns 2 and 3 fail with 0.3,
// the others with 1e-3: the lightest cut is those two rings of four links (weight 8 ln(1/0.3),
// about 9.6), far lighter than any star (about 22), and away from the first node.
Graph TorusWithWeakRings() {
  const LinkList links = testing::LinksOf(testing::Torus(4, 5));
  std::vector<double> failures;
  for (const auto& [u, v] : links) {
    const int cu = (u - 1) % 5, cv = (v - 1) % 5;    // columns
    const bool weak = cu != cv && cu / 2 == cv / 2;  // between columns 0-1 or 2-3
    failures.push_back(weak ? 0.3 : 1e-3);
  }
  return FromFailures(20, links, failures);
}

struct Shape {
  std::string name;
  std::function<Graph()> make;
  std::function<Truth(const Graph&)> truth;
};

std::ostream& operator<<(std::ostream& out, const Shape& s) { return out << s.name; }

class BoundsHold : public ::testing::TestWithParam<Shape> {};

TEST_P(BoundsHold, AroundTheExactReliabilityAndUnreliability) {
  const Graph g = GetParam().make();
  const Truth exact = GetParam().truth(g);
  for (const BoundsEffort effort : {BoundsEffort::Quick, BoundsEffort::Refined}) {
    SCOPED_TRACE(effort == BoundsEffort::Quick ? "quick" : "refined");
    const Bounds b = ReliabilityBounds(g, effort);
    EXPECT_LE(b.reliabilityLow, exact.R);
    EXPECT_GE(b.reliabilityHigh, exact.R);
    EXPECT_LE(b.unreliabilityLow, exact.Unreliability);
    EXPECT_GE(b.unreliabilityHigh, exact.Unreliability);
    EXPECT_GE(b.reliabilityLow, 0);
    EXPECT_LE(b.reliabilityHigh, 1);
    EXPECT_GE(b.unreliabilityLow, 0);
    EXPECT_LE(b.unreliabilityHigh, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BoundsHold,
    ::testing::Values(
        Shape{"K5_p09", [] { return testing::Complete(5, 0.9); }, ByEnumeration},
        // 1 - R about 5 q^4 = 5e-16 (the five stars): far below what 1 - R would resolve.
        Shape{"K5_q1e-4", [] { return WithFailure(testing::Complete(5), 1e-4); }, ByEnumeration},
        Shape{"Cube_q1e-9", [] { return WithFailure(testing::Cube(), 1e-9); }, ByEnumeration},
        Shape{"Petersen_q05", [] { return testing::Petersen(0.5); }, ByEnumeration},
        // R about 2000 spanning trees times p^9 = 2e-42.
        Shape{"Petersen_p1e-5", [] { return testing::Petersen(1e-5); }, ByEnumeration},
        Shape{"K6_p001", [] { return testing::Complete(6, 0.01); }, ByEnumeration},
        Shape{"ThetaOnK4_q1e-3", ThetaOnK4, ByEnumeration},
        Shape{"Grid3x4_p095", [] { return testing::Grid(3, 4, 0.95); }, ByEnumeration},
        Shape{"Grid3x4_p02", [] { return testing::Grid(3, 4, 0.2); }, ByEnumeration},
        Shape{"Cycle300_p099", [] { return testing::Cycle(300, 0.99); },
              [](const Graph&) {
                const testing::StateSums s = testing::CycleByHand(300, 0.99L, 0.01L);
                return Truth{s.R, s.Unreliability};
              }},
        Shape{"TriangleChain40", [] { return TriangleChain(40, 7); }, ByExactEvaluation},
        Shape{"Grid6x6_p0999", [] { return WithFailure(testing::Grid(6, 6), 1e-3); },
              ByExactEvaluation},
        Shape{"Grid5x5_p03", [] { return testing::Grid(5, 5, 0.3); }, ByExactEvaluation},
        Shape{"K8_q1e-6", [] { return WithFailure(testing::Complete(8), 1e-6); },
              ByExactEvaluation},
        Shape{"K8_p01", [] { return testing::Complete(8, 0.1); }, ByExactEvaluation},
        Shape{"TwoK5_q1e-3", [] { return TwoK5(1e-3); }, ByExactEvaluation},
        Shape{"TwoK5_q05", [] { return TwoK5(0.5); }, ByExactEvaluation},
        // Dense networks, where every bond but the stars and the links' pairs is counted by
        // its number: at q 0.3 and 0.1 the counted bonds make a good part of the bound.
        Shape{"K7_q03", [] { return WithFailure(testing::Complete(7), 0.3); }, ByEnumeration},
        Shape{"K7_q01", [] { return WithFailure(testing::Complete(7), 0.1); }, ByEnumeration},
        Shape{"K8_q02", [] { return WithFailure(testing::Complete(8), 0.2); }, ByExactEvaluation},
        Shape{"K10LessMatching_q005", [] { return DenseWithoutMatching(10, 0.05, 3); },
              ByExactEvaluation},
        Shape{"K12LessMatching_q1e-4", [] { return DenseWithoutMatching(12, 1e-4, 4); },
              ByExactEvaluation},
        // Sparse networks whose cuts of two nodes or more a side are bounded by flows: at
        // q 0.2 and 0.05 the counted cuts above that floor make much of the bound.
        Shape{"Torus4x4_q02", [] { return Torus(4, 4, 0.2); }, ByExactEvaluation},
        Shape{"Torus4x4_q005", [] { return Torus(4, 4, 0.05); }, ByExactEvaluation},
        Shape{"Torus3x5_q1e-3", [] { return Torus(3, 5, 1e-3); }, ByExactEvaluation},
        Shape{"Torus5x6_q1e-2", [] { return Torus(5, 6, 1e-2); }, ByExactEvaluation},
        Shape{"TorusWithWeakRings", TorusWithWeakRings, ByExactEvaluation}),
    [](const ::testing::TestParamInfo<Shape>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(Bounds, HoldOnRandomNetworksWithRandomReliabilities) {
  std::mt19937 gen(2026);
  for (int trial = 0; trial < 30; ++trial) {
    const int nodes = 5 + trial % 5;
    const Graph g = testing::RandomConnected(gen, nodes, 16);
    const EnumeratedValue exact = testing::Enumerated(g);
    for (const BoundsEffort effort : {BoundsEffort::Quick, BoundsEffort::Refined}) {
      const Bounds b = ReliabilityBounds(g, effort);
      EXPECT_LE(b.reliabilityLow, exact.R) << "trial " << trial;
      EXPECT_GE(b.reliabilityHigh, exact.R) << "trial " << trial;
      EXPECT_LE(b.unreliabilityLow, exact.Unreliability) << "trial " << trial;
      EXPECT_GE(b.unreliabilityHigh, exact.Unreliability) << "trial " << trial;
    }
  }
}

// Where the reductions take the whole network (trees, chains, series-parallel pieces), the
// bounds close on the exact value.
TEST(Bounds, AreExactOnWhatTheReductionsTakeWhole) {
  const testing::StateSums cycle = testing::CycleByHand(40, 0.9L, 0.1L);
  const Bounds b = ReliabilityBounds(testing::Cycle(40, 0.9));
  EXPECT_NEAR(static_cast<double>(b.reliabilityLow / cycle.R), 1, 1e-11);
  EXPECT_NEAR(static_cast<double>(b.reliabilityHigh / cycle.R), 1, 1e-11);
  EXPECT_NEAR(static_cast<double>(b.unreliabilityLow / cycle.Unreliability), 1, 1e-11);
  EXPECT_NEAR(static_cast<double>(b.unreliabilityHigh / cycle.Unreliability), 1, 1e-11);
  // A path of 5 links at q = 1e-9: R = (1 - q)^5, 1 - R about 5e-9.
  const Bounds path = ReliabilityBounds(WithFailure(testing::Path(6), 1e-9));
  EXPECT_NEAR(static_cast<double>(path.unreliabilityLow), 5e-9, 1e-16);
  EXPECT_NEAR(static_cast<double>(path.unreliabilityHigh), 5e-9, 1e-16);
}

// How far R's lower bound may sit from R, from both ends: R <= r rLow, and
// 1 - rLow <= u (1 - R) + 2^-39. The bounds handed out are widened by 2^-40 relative, which no
// 1 - R below about 1e-12 survives, hence the term on top.
struct Closeness {
  double r, u;
};

// rLow <= R, and rLow within `allowed` of R, all in exact rational arithmetic.
void ExpectLowerBoundOnRClose(const Graph& g, BoundsEffort effort, Closeness allowed,
                              const std::string& what) {
  const testing::RationalValue exact = testing::RationalReliability(g);
  const Bounds b = ReliabilityBounds(g, effort);
  const mpq_class low = testing::Exactly(b.reliabilityLow);
  EXPECT_LE(low, exact.R) << what;
  EXPECT_LE(exact.R, mpq_class(allowed.r) * low)
      << what << ": R " << exact.R.get_d() << ", its lower bound "
      << static_cast<double>(b.reliabilityLow);
  EXPECT_LE(1 - low, mpq_class(allowed.u) * exact.Unreliability + Power(mpq_class(1, 2), 39))
      << what << ": 1 - R " << exact.Unreliability.get_d() << ", 1 minus R's lower bound "
      << mpq_class(1 - low).get_d();
}

// R's lower bound against R in exact rational arithmetic, at link failures from 0.999 to 1e-9:
// never above R, and close to it from both ends (Closeness), R where links fail often (the
// spanning trees, the cycle, factoring on the lightest cuts) and 1 - R where they seldom fail
// (the minimum cuts and the sums over the other cuts). The reductions take trees and
// series-parallel networks whole, so there only the widening is allowed. What they leave of a
// dense block is bounded, and the factors are what the bounds give there at the worst q, with a
// margin of a quarter to a half: quick bounds on grids and tori are loose where links fail often
// (one spanning tree among very many), and the larger networks get fewer leaves of factoring.
TEST(Bounds, TheLowerBoundOnRHoldsAndStaysWithinAFactorOfR) {
  const LinkList ladder = testing::LinksOf(testing::Grid(2, 6));
  int thetaNodes = 0;
  const LinkList theta = Theta(3, thetaNodes);
  const LinkList triangles = testing::LinksOf(TriangleChain(10, 1));
  const auto shape = [](Graph g) { return [g](double q) { return WithFailure(g, q); }; };
  const auto links = [](int n, const LinkList& l) {
    return [n, l](double q) { return FromFailures(n, l, std::vector<double>(l.size(), q)); };
  };
  constexpr Closeness kExact{1 + 1e-11, 1 + 1e-11};
  const struct {
    std::string name;
    std::function<Graph(double q)> make;
    Closeness quick, refined;
  } cases[] = {
      {"path of 8", shape(testing::Path(8)), kExact, kExact},
      {"star of 7", shape(testing::Star(7)), kExact, kExact},
      {"cycle of 30", shape(testing::Cycle(30)), kExact, kExact},
      {"ladder 2 x 6", links(12, ladder), kExact, kExact},
      {"three chains of two", links(thetaNodes, theta), kExact, kExact},
      {"chain of 10 triangles", links(21, triangles), kExact, kExact},
      {"K4", shape(testing::Complete(4)), {1.5, 2}, {1.1, 1.1}},
      {"K5", shape(testing::Complete(5)), {2, 2.5}, {1.1, 1.1}},
      {"K7", shape(testing::Complete(7)), {4, 2.5}, {3.2, 2.2}},
      {"K8", shape(testing::Complete(8)), {6.5, 2}, {6.5, 2}},
      {"cube", shape(testing::Cube()), {3.5, 3.5}, {1.1, 1.1}},
      {"Petersen", shape(testing::Petersen()), {6.5, 4.2}, {1.3, 1.3}},
      {"grid 3 x 3", shape(testing::Grid(3, 3)), {3, 1.6}, {1.1, 1.1}},
      {"grid 3 x 4", shape(testing::Grid(3, 4)), {25, 2.5}, {1.1, 1.1}},
      {"grid 4 x 4", shape(testing::Grid(4, 4)), {60, 3}, {2, 1.3}},
      {"torus 3 x 4", shape(testing::Torus(3, 4)), {20, 6.5}, {12, 3}},
      {"torus 4 x 4", shape(testing::Torus(4, 4)), {110, 8.5}, {80, 5.5}},
  };
  for (const auto& c : cases) {
    for (const double q : {0.999, 0.99, 0.9, 0.7, 0.5, 0.3, 0.1, 1e-2, 1e-3, 1e-6, 1e-9}) {
      const Graph g = c.make(q);
      const std::string at = c.name + " at q " + std::to_string(q);
      ExpectLowerBoundOnRClose(g, BoundsEffort::Quick, c.quick, at + ", quick");
      ExpectLowerBoundOnRClose(g, BoundsEffort::Refined, c.refined, at);
    }
  }
}

// One spanning tree of reliable links (q = 1e-2 to 1e-6) among links that nearly always fail
// (q = 0.99): R is little more than the tree's working, which the tree bound takes whole, so
// 1 - rLow stays within a quarter of 1 - R even with the quick bounds.
TEST(Bounds, AReliableSpanningTreeBoundsRFromBelow) {
  const struct {
    std::string name;
    Graph g;
    LinkList tree;
  } cases[] = {
      {"K4", testing::Complete(4), {{1, 2}, {2, 3}, {3, 4}}},
      {"K5", testing::Complete(5), {{1, 2}, {2, 3}, {3, 4}, {4, 5}}},
      {"K6", testing::Complete(6), {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}},
      {"grid 3 x 4, a comb",
       testing::Grid(3, 4),
       {{1, 2}, {2, 3}, {3, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 9}, {6, 10}, {7, 11}, {8, 12}}},
  };
  for (const auto& c : cases) {
    for (const double reliable : {1e-2, 1e-3, 1e-6}) {
      const LinkList links = testing::LinksOf(c.g);
      std::vector<double> failures;
      for (const auto& link : links) {
        const bool inTree = std::find(c.tree.begin(), c.tree.end(), link) != c.tree.end();
        failures.push_back(inTree ? reliable : 0.99);
      }
      const Graph g = FromFailures(NodeCount(c.g), links, failures);
      const std::string at = c.name + ", tree at q " + std::to_string(reliable);
      ExpectLowerBoundOnRClose(g, BoundsEffort::Quick, {1.25, 1.25}, at + ", quick");
      ExpectLowerBoundOnRClose(g, BoundsEffort::Refined, {1.25, 1.25}, at);
    }
  }
}

// On networks whose 1 - R is below 1e-6 the minimum cuts decide it, and the two bounds on
// 1 - R stay within a factor of 10 (the two cliques: once factoring on their two links).
TEST(Bounds, OnReliableNetworksTheUnreliabilityBoundsAreClose) {
  const std::vector<std::pair<std::string, Graph>> networks = {
      {"K5 q 1e-4", WithFailure(testing::Complete(5), 1e-4)},
      {"cube q 1e-9", WithFailure(testing::Cube(), 1e-9)},
      {"Petersen q 1e-3", WithFailure(testing::Petersen(), 1e-3)},
      {"K8 q 1e-6", WithFailure(testing::Complete(8), 1e-6)},
      {"two K5 q 1e-4", TwoK5(1e-4)},
      {"K20 q 1e-3", WithFailure(testing::Complete(20), 1e-3)},
      {"K45 p 0.9", testing::Complete(45, 0.9)},
      {"K12 less a matching q 1e-4", DenseWithoutMatching(12, 1e-4, 4)},
      {"torus 6 x 6 q 1e-4", Torus(6, 6, 1e-4)},
      {"torus 10 x 10 q 1e-4", Torus(10, 10, 1e-4)},
      {"torus 20 x 25 q 1e-4", Torus(20, 25, 1e-4)}};
  for (const auto& [name, g] : networks) {
    const Bounds b = ReliabilityBounds(g);
    EXPECT_GT(b.unreliabilityLow, 0) << name;
    EXPECT_LE(b.unreliabilityHigh, 10 * b.unreliabilityLow) << name;
  }
}

TEST(Bounds, ANetworkInPiecesAndOneNodeAreExact) {
  const Bounds pieces = ReliabilityBounds(FromLinks(4, {{1, 2}, {3, 4}}, 0.9));
  EXPECT_EQ(pieces.reliabilityLow, 0);
  EXPECT_EQ(pieces.reliabilityHigh, 0);
  EXPECT_EQ(pieces.unreliabilityLow, 1);
  EXPECT_EQ(pieces.unreliabilityHigh, 1);
  const Bounds one = ReliabilityBounds(FromLinks(1, {}, 0.9));
  EXPECT_EQ(one.reliabilityLow, 1);
  EXPECT_EQ(one.unreliabilityHigh, 0);
}

TEST(Bounds, ABrokenNetworkIsARangeError) {
  Graph g = testing::Complete(4, 0.9);
  g.Q.assign(g.Pr.size(), 1.5);
  EXPECT_THROW(ReliabilityBounds(g), RangeError);
  Graph asymmetric = testing::Complete(4, 0.9);
  asymmetric.Pr[0] = 0.3;
  EXPECT_THROW(ReliabilityBounds(asymmetric), RangeError);
}

// Through the one door: the bounds come with the answer, and a cumulative check whose
// required value the upper bound on R misses is answered by the bounds alone, with the
// verdict the method gives.
TEST(Bounds, EvaluateAnswersFromTheBoundsOnlyWhenTheyDecide) {
  const Graph g = testing::Petersen(0.9);
  const Evaluation exact = Evaluate(g, {.Method = RelMethod::Auto});
  const Evaluation plain = Evaluate(g, {.Method = RelMethod::Auto, .WithBounds = true});
  ASSERT_TRUE(plain.bounds.has_value());
  EXPECT_FALSE(plain.decidedByBounds);
  EXPECT_EQ(plain.reliability, exact.reliability);
  const double above = static_cast<double>(plain.bounds->reliabilityHigh) * 1.0001;
  for (const EvaluationSplit split : {EvaluationSplit::Blocks, EvaluationSplit::Whole}) {
    const Evaluation without = Evaluate(g, {RelMethod::Factoring, above, split});
    const Evaluation with = Evaluate(
        g, {.Method = RelMethod::Factoring, .Required = above, .Split = split, .WithBounds = true});
    EXPECT_FALSE(without.reached);
    EXPECT_FALSE(with.reached);
    EXPECT_TRUE(with.decidedByBounds);
    EXPECT_TRUE(with.blocks.empty());
    // Below the lower bound the method still runs and gives the exact value.
    const double below = static_cast<double>(plain.bounds->reliabilityLow) * 0.999;
    const Evaluation passes = Evaluate(
        g, {.Method = RelMethod::Factoring, .Required = below, .Split = split, .WithBounds = true});
    EXPECT_TRUE(passes.reached);
    EXPECT_FALSE(passes.decidedByBounds);
    EXPECT_EQ(passes.reliability, Evaluate(g, {RelMethod::Factoring, below, split}).reliability);
  }
}

}  // namespace
}  // namespace netrel
