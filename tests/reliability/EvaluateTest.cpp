// The front door of the engine: every request reaches the same value as the enumeration of
// all link states, whatever the method and the split, and the answer names what was done.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "reliability/AllTReliabCalculation.h"
#include "reliability/Evaluate.h"
#include "reliability/Importance.h"
#include "support/Errors.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::Enumerated;
using testing::EnumeratedValue;
using testing::FromLinks;

// K4 on 1..4, a bridge 4-5, a 5-cycle on 5..9 with one chord: three blocks, 17 links in all,
// links of several reliabilities.
Graph ThreeBlocks() {
  const testing::LinkList links = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}, {4, 5},
                                   {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 5}, {5, 7}};
  std::vector<double> p;
  for (std::size_t i = 0; i < links.size(); ++i) p.push_back(0.55 + 0.03 * static_cast<double>(i));
  return FromLinks(9, links, p);
}

struct RequestCase {
  std::string name;
  EvaluationRequest request;
};

// The case by its name: test names stay the same from build to build.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class EvaluateRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(EvaluateRequests, AgreeWithTheEnumerationOfEveryState) {
  const Graph g = ThreeBlocks();
  const EnumeratedValue truth = Enumerated(g);
  const Evaluation e = Evaluate(g, GetParam().request);
  ASSERT_TRUE(e.reached);
  EXPECT_NEAR(e.reliability / truth.R, 1, 1e-12);
  EXPECT_NEAR(e.unreliability / truth.Unreliability, 1, 1e-12);
  EXPECT_GE(e.seconds, 0);
  // A whole network is taken by one method, which the answer names.
  if (GetParam().request.Split == EvaluationSplit::Whole) {
    EXPECT_NE(e.method, RelMethod::Auto);
  }
}

TEST_P(EvaluateRequests, ACumulativeCheckPassesAtRAndFailsJustAbove) {
  const Graph g = ThreeBlocks();
  EvaluationRequest request = GetParam().request;
  const long double exact = Evaluate(g, request).reliability;
  request.Required = static_cast<double>(exact) * (1 - 1e-9);
  const Evaluation below = Evaluate(g, request);
  EXPECT_TRUE(below.reached);
  EXPECT_EQ(below.reliability, exact);  // a passing check gives the exact value, bit for bit
  request.Required = static_cast<double>(exact) * (1 + 1e-9);
  const Evaluation above = Evaluate(g, request);
  EXPECT_FALSE(above.reached);
  EXPECT_EQ(above.reliability, 0);
  EXPECT_EQ(above.unreliability, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, EvaluateRequests,
    ::testing::Values(
        RequestCase{"FactoringWhole", {RelMethod::Factoring, 0, EvaluationSplit::Whole}},
        RequestCase{"FactoringBlocks", {RelMethod::Factoring, 0, EvaluationSplit::Blocks}},
        RequestCase{"FrontierWhole", {RelMethod::Frontier, 0, EvaluationSplit::Whole}},
        RequestCase{"FrontierBlocks", {RelMethod::Frontier, 0, EvaluationSplit::Blocks}},
        RequestCase{"AutoBlocks", {RelMethod::Auto, 0, EvaluationSplit::Blocks}}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

TEST(Evaluate, BlocksAreReportedWithTheMethodThatTookThem) {
  const Evaluation e = Evaluate(ThreeBlocks(), {RelMethod::Frontier});
  EXPECT_EQ(e.components, 1);
  EXPECT_EQ(e.BlockCount(), 3);
  EXPECT_EQ(e.bridges, 1);
  EXPECT_EQ(e.largestBlockNodes, 5);
  EXPECT_EQ(e.largestBlockLinks, 6);
  EXPECT_EQ(e.BlocksBy(RelMethod::Frontier), 3);
  EXPECT_EQ(e.BlocksBy(RelMethod::Factoring), 0);
  EXPECT_EQ(e.method, RelMethod::Frontier);
}

// Bell numbers: the partitions of a frontier of 0..6 nodes, which bound its states.
constexpr double kBell[] = {1, 1, 2, 5, 15, 52, 203};

TEST(Evaluate, TheFrontierPlanIsReportedWhereTheFrontierSwept) {
  // Factoring plans no link order.
  const Evaluation byFactoring = Evaluate(ThreeBlocks(), {RelMethod::Factoring});
  EXPECT_EQ(byFactoring.frontier.width, 0);
  for (const BlockReport& b : byFactoring.blocks) EXPECT_EQ(b.frontier.width, 0) << b.nodes;

  // K4 (nothing to fold): whatever the order, every node has a link to the node met last, so
  // all four are in the frontier when its first link comes. The ring with its chord folds to
  // one node (its chains, then the parallel pair, then the pendant link): nothing to sweep,
  // and neither is the bridge.
  const Evaluation byFrontier = Evaluate(ThreeBlocks(), {RelMethod::Frontier});
  ASSERT_EQ(byFrontier.BlockCount(), 3);
  for (const BlockReport& b : byFrontier.blocks) {
    EXPECT_EQ(b.frontier.width, b.nodes == 4 ? 4 : 0) << b.nodes;
    if (b.nodes == 4) {
      EXPECT_GE(b.frontier.predictedStates, 1);
      EXPECT_LE(b.frontier.predictedStates, kBell[4]);
    }
  }
  EXPECT_EQ(byFrontier.frontier.width, 4);  // the widest block's

  // The whole 4 x 6 grid: a row-major sweep along the rows of 6 holds 5 nodes (a row and the
  // node coming in), and no order holds fewer than 4 (the grid's separations).
  const Evaluation whole =
      Evaluate(testing::Grid(4, 6), {RelMethod::Frontier, 0, EvaluationSplit::Whole});
  EXPECT_GE(whole.frontier.width, 4);
  EXPECT_LE(whole.frontier.width, 5);
  EXPECT_GE(whole.frontier.predictedStates, 1);
  EXPECT_LE(whole.frontier.predictedStates, kBell[whole.frontier.width]);
  // Auto takes factoring on a network this small: no plan to report.
  EXPECT_EQ(Evaluate(testing::Petersen(), {RelMethod::Auto}).frontier.width, 0);
}

TEST(Evaluate, ADisconnectedNetworkHasReliabilityZeroAndOneNodeHasOne) {
  const Graph apart = FromLinks(4, {{1, 2}, {3, 4}});
  for (const EvaluationSplit split : {EvaluationSplit::Whole, EvaluationSplit::Blocks}) {
    const Evaluation e = Evaluate(apart, {RelMethod::Factoring, 0, split});
    EXPECT_TRUE(e.reached);  // R = 0 reaches a required value of 0
    EXPECT_EQ(e.reliability, 0);
    EXPECT_EQ(e.unreliability, 1);
    EXPECT_FALSE(Evaluate(apart, {RelMethod::Factoring, 1e-300, split}).reached);
  }
  EXPECT_EQ(Evaluate(apart, {}).components, 2);
  const Evaluation single = Evaluate(FromLinks(1, {}), {});
  EXPECT_EQ(single.reliability, 1);
  EXPECT_EQ(single.unreliability, 0);
}

TEST(Evaluate, TheDesignCheckWithFactoringIsTheReferenceCheckBitForBit) {
  // The compared design run keeps the values of the factoring on the whole network.
  const Graph g = testing::Petersen(0.9);
  long double reference = 0;
  ASSERT_TRUE(CheckRel(g, reference, 0));
  EXPECT_EQ(Evaluate(g, DesignCheck(RelMethod::Factoring, 0)).reliability, reference);
  EXPECT_EQ(DesignCheck(RelMethod::Frontier, 0.5).Split, EvaluationSplit::Blocks);
  EXPECT_EQ(DesignCheck(RelMethod::Frontier, 0.5).Required, 0.5);
}

// Networks whose links almost never fail: each sum of non-negative terms for R lands a few units
// of the last place above 1 unless R is read from 1 - R.
TEST(Evaluate, NoProbabilityLeavesZeroToOneAndRIsOneMinusTheSmallerUnreliability) {
  const auto withFailure = [](Graph g, double q) {
    g.Pr.assign(g.Pr.size(), 1 - q);
    g.Q.assign(g.Pr.size(), q);
    return g;
  };
  // The whole network by an exact method (the design run's check) keeps the method's own R
  // within 0..1; every other answer takes R as 1 minus the smaller 1 - R.
  const auto expectSettled = [](long double r, long double u, const std::string& what,
                                bool oneReading = true) {
    SCOPED_TRACE(what);
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 1);
    EXPECT_GE(u, 0);
    EXPECT_LE(u, 1);
    if (oneReading && u <= 0.5L) {
      EXPECT_EQ(r, 1 - u);
    }
  };
  struct Case {
    std::string name;
    Graph g;
    std::vector<RelMethod> methods;
  };
  for (const double q : {1e-9, 1.1102230246251565e-16, 1e-3}) {
    const std::vector<Case> cases = {
        {"grid 6 x 6", withFailure(testing::Grid(6, 6), q), {RelMethod::Frontier, RelMethod::Auto}},
        {"Petersen",
         withFailure(testing::Petersen(), q),
         {RelMethod::Factoring, RelMethod::Frontier, RelMethod::Subsets}},
        {"K7", withFailure(testing::Complete(7), q), {RelMethod::Factoring, RelMethod::Auto}}};
    for (const Case& c : cases) {
      const std::string at = c.name + ", q " + std::to_string(q);
      for (const RelMethod method : c.methods) {
        for (const EvaluationSplit split : {EvaluationSplit::Whole, EvaluationSplit::Blocks}) {
          const Evaluation e = Evaluate(c.g, {method, 0, split});
          expectSettled(e.reliability, e.unreliability, at + ", method " + RelMethodName(method),
                        split == EvaluationSplit::Blocks);
          for (const BlockReport& b : e.blocks) {
            expectSettled(b.reliability, b.unreliability, at + ", a block");
          }
        }
      }
      const Evaluation terminals =
          Evaluate(c.g, {.Method = RelMethod::Auto, .Terminals = {1, NodeCount(c.g)}});
      expectSettled(terminals.reliability, terminals.unreliability, at + ", two terminals");
      for (const LinkImportance& link : LinkImportances(c.g).links) {
        EXPECT_LE(link.unreliabilityWithout, 1) << at;
        EXPECT_LE(link.birnbaum, 1) << at;
      }
    }
  }
}

// K5's refined bounds close on its exact value: an interval from a few hundred samples reaches
// past them on both sides and is cut to them, its point value too.
TEST(Evaluate, AnEstimatesIntervalStaysWithinTheBoundsBesideIt) {
  const Graph k5 = testing::Complete(5, 0.9);
  EvaluationRequest request{.Method = RelMethod::Estimate, .WithBounds = true};
  request.Estimate = {.RelError = 0, .Samples = 300, .Seed = 7, .Threads = 1};
  const Evaluation e = Evaluate(k5, request);
  ASSERT_TRUE(e.estimate && e.bounds);
  const EstimateReport& r = *e.estimate;
  EXPECT_TRUE(r.clippedToBounds);
  for (const long double u : {r.unreliabilityLow, r.unreliability, r.unreliabilityHigh}) {
    EXPECT_GE(u, e.bounds->unreliabilityLow);
    EXPECT_LE(u, e.bounds->unreliabilityHigh);
  }
  EXPECT_EQ(e.unreliability, r.unreliability);
  EXPECT_EQ(e.reliability, 1 - r.unreliability);
  // Without bounds the same samples give an interval of their own, wider than the bounds.
  request.WithBounds = false;
  const EstimateReport alone = *Evaluate(k5, request).estimate;
  EXPECT_FALSE(alone.clippedToBounds);
  EXPECT_LT(alone.unreliabilityLow, e.bounds->unreliabilityLow);
  EXPECT_GT(alone.unreliabilityHigh, e.bounds->unreliabilityHigh);
}

TEST(Evaluate, ABrokenNetworkIsARangeErrorWhateverTheSplit) {
  Graph oneSided = FromLinks(3, {{1, 2}, {2, 3}});
  oneSided.Adj[0] = 3;  // node 1 names 3, which does not name it back
  for (const EvaluationSplit split : {EvaluationSplit::Whole, EvaluationSplit::Blocks}) {
    EXPECT_THROW(Evaluate(oneSided, {RelMethod::Factoring, 0, split}), RangeError);
  }
}

}  // namespace
}  // namespace netrel
