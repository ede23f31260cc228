// The split of a network into blocks: what it reports, a network of one block, trees and
// rings far beyond factoring, and the cumulative check that stops at the first block that rules
// the required value out. The values of every method on networks of many blocks are rows of
// the exact-method checks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "reliability/AllTReliabCalculation.h"
#include "reliability/internal/Frontier.h"
#include "reliability/internal/NetworkReliability.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "tests/reliability/Assemblies.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::Assembly;
using testing::ChainOfBlocks;
using testing::DenseShapes;
using testing::TreeOfBlocks;

void ExpectRelative(long double value, long double truth, const std::string& what) {
  const long double error = std::fabs(value - truth) / truth;
  EXPECT_LE(static_cast<double>(error), 1e-12)
      << what << ": " << static_cast<double>(value) << " against " << static_cast<double>(truth);
}

TEST(NetworkReliability, ReportsTheSplitIntoBlocks) {
  const Assembly tree = TreeOfBlocks(9, 40, DenseShapes(0.5), 0.5);
  const NetworkEvaluation e = EvaluateNetwork(tree.Network(), RelMethod::Auto, 0);
  EXPECT_EQ(e.components, 1);
  EXPECT_EQ(e.BlockCount(), tree.blocks + tree.bridges);
  EXPECT_EQ(e.bridges, tree.bridges);
  EXPECT_EQ(e.largestBlockLinks, tree.largestLinks);
  for (const BlockReport& b : e.blocks) EXPECT_NE(b.method, RelMethod::Auto);
}

TEST(NetworkReliability, OneBlockIsTheWholeNetwork) {
  // A 2-connected network without nodes of degree 2 is evaluated as it is: the same bits as the
  // method alone. The corners of a grid are folded first, which may move the last bits only.
  const struct {
    Graph g;
    bool folds;
  } cases[] = {{testing::Petersen(0.7), false},
               {testing::Complete(7), false},
               {testing::Grid(4, 4, 0.5), true}};
  for (const auto& c : cases) {
    for (RelMethod method : {RelMethod::Factoring, RelMethod::Frontier}) {
      RelValue alone;
      ASSERT_TRUE(CheckRelBy(method, c.g, alone, 0));
      const NetworkEvaluation e = EvaluateNetwork(c.g, method, 0);
      ASSERT_EQ(e.BlockCount(), 1);
      if (!c.folds) {
        EXPECT_EQ(e.reliability, alone.R) << RelMethodName(method);
        EXPECT_EQ(e.unreliability, alone.Unreliability) << RelMethodName(method);
      }
      EXPECT_NEAR(static_cast<double>(e.reliability / alone.R), 1, 1e-13) << RelMethodName(method);
      EXPECT_NEAR(static_cast<double>(e.unreliability / alone.Unreliability), 1, 1e-13)
          << RelMethodName(method);
    }
  }
}

TEST(NetworkReliability, TreesAndStarsAreProductsOfTheirLinks) {
  struct Case {
    const char* name;
    Graph g;
    int links;
  } cases[] = {// The most links the model holds, on more nodes than factoring takes.
               {"path of 32768 nodes", testing::Path(32768, 0.99999), 32767},
               {"star of 20000 leaves", testing::Star(20001, 0.99999), 20000}};
  for (const Case& c : cases) {
    const NetworkEvaluation e = EvaluateNetwork(c.g, RelMethod::Auto, 0);
    const long double logP = std::log1p(-(1 - static_cast<long double>(0.99999))) * c.links;
    ExpectRelative(e.reliability, std::exp(logP), c.name);
    ExpectRelative(e.unreliability, -std::expm1(logP), c.name);
    EXPECT_EQ(e.bridges, c.links) << c.name;
    EXPECT_EQ(e.largestBlockLinks, 0) << c.name;
  }
}

TEST(NetworkReliability, ALongCycleIsReducedInOneSweep) {
  // n nodes in a ring: connected unless two or more links fail.
  const int n = 30000;
  const double p = 0.99999;
  const long double q = 1 - static_cast<long double>(p);
  long double unreliability = 0, term = n * (n - 1) / 2.0L * q * q * std::pow(1 - q, n - 2.0L);
  for (int k = 2; k <= n && term > 1e-30L * unreliability; ++k) {
    unreliability += term;  // C(n, k) q^k p^(n - k)
    term = term * (n - k) / (k + 1) * q / (1 - q);
  }
  const Graph ring = testing::Cycle(n, p);
  RelValue v;
  ASSERT_TRUE(CheckRel(ring, v, 0));
  ExpectRelative(v.Unreliability, unreliability, "factoring, 1 - R");
  ExpectRelative(v.R, 1 - unreliability, "factoring, R");
  const NetworkEvaluation e = EvaluateNetwork(ring, RelMethod::Auto, 0);
  ExpectRelative(e.unreliability, unreliability, "blocks, 1 - R");
}

// Its R = 0, its verdicts and a single node are rows of every method's checks; the split
// counts the pieces.
TEST(NetworkReliability, CountsThePiecesOfANetwork) {
  const Graph twoTriangles =
      testing::FromLinks(7, {{1, 2}, {2, 3}, {1, 3}, {4, 5}, {5, 6}, {4, 6}});  // 7 alone
  EXPECT_EQ(EvaluateNetwork(twoTriangles, RelMethod::Auto, 0).components, 3);
  EXPECT_EQ(EvaluateNetwork(testing::Complete(4), RelMethod::Auto, 0).components, 1);
}

TEST(NetworkReliability, CumulativeCheckStopsAtTheFirstBlockThatRulesOutTheRequiredValue) {
  const Assembly chain = ChainOfBlocks(30, DenseShapes(0.9), 0.95);
  const Graph g = chain.Network();
  const NetworkEvaluation exact = EvaluateNetwork(g, RelMethod::Auto, 0);
  ASSERT_TRUE(exact.reached);
  const double r = static_cast<double>(exact.reliability);
  struct Case {
    double x;
    bool reached;
  } cases[] = {{r * 0.999, true}, {std::nextafter(r, 0.0), true}, {r * 1.001, false}, {1.0, false}};
  for (const Case& c : cases) {
    const NetworkEvaluation e = EvaluateNetwork(g, RelMethod::Auto, c.x);
    EXPECT_EQ(e.reached, c.reached) << c.x;
    EXPECT_EQ(e.reliability, c.reached ? exact.reliability : 0) << c.x;
  }
  // Required 1: the first block below 1 decides.
  EXPECT_EQ(EvaluateNetwork(g, RelMethod::Auto, 1.0).BlockCount(), 1);
  EXPECT_LT(EvaluateNetwork(g, RelMethod::Auto, r * 1.5).BlockCount(), exact.BlockCount());
}

}  // namespace
}  // namespace netrel

namespace netrel {
namespace {

// Every exact method answers a stop request and a passed deadline with Stopped, and refuses
// what would exceed the memory limit before it takes the memory.
TEST(LongEvaluations, StopWhenAskedOrOutOfTime) {
  const Graph grid = testing::Grid(7, 7);  // factoring runs for minutes
  const Graph wide = testing::Grid(12, 12);
  struct Case {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"factoring",
       [&] {
         RelValue v;
         CheckRel(grid, v, 0);
       }},
      {"step by step",
       [&] {
         long double r;
         CheckRelStepByStep(grid, r, 0);
       }},
      {"frontier",
       [&] {
         RelValue v;
         FrontierRel(wide, v, 0);
       }},
      {"blocks", [&] { EvaluateNetwork(grid, RelMethod::Factoring, 0); }},
  };
  for (const Case& c : cases) {
    StopSignal requested;
    requested.Request();
    const StopScope scope(&requested);
    EXPECT_THROW(c.run(), Stopped) << c.name;
  }
  StopSignal late;
  late.LimitTo(0.05);
  const StopScope scope(&late);
  EXPECT_THROW(cases[0].run(), Stopped);
}

TEST(LongEvaluations, RefuseMemoryBeyondTheLimit) {
  const std::size_t saved = MemoryLimit();
  SetMemoryLimit(std::size_t{1} << 20);
  RelValue v;
  EXPECT_THROW(FrontierRel(testing::Grid(12, 12), v, 0), RangeError);
  try {
    CheckRel(testing::Grid(60, 60), v, 0);
    ADD_FAILURE() << "no refusal";
  } catch (const RangeError& e) {
    EXPECT_NE(std::string(e.what()).find("above the memory limit of 1 MiB"), std::string::npos)
        << e.what();
  }
  SetMemoryLimit(saved);
}

}  // namespace
}  // namespace netrel
