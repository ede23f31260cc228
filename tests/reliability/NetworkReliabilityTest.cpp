// R and 1 - R to full relative precision on the shapes that break a bound kept as 1 minus the
// lost mass: long chains and trees of small blocks (R far below 1e-40 at p = 1/2) and nearly
// perfect links (1 - R near 1e-12). The truth comes from enumerating each small block alone:
// at p = 1/2 every state has the probability 2^-links, so a block's sum is exact, and the
// reliability of a network is the product over its blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "reliability/AllTReliabCalculation.h"
#include "reliability/Frontier.h"
#include "reliability/NetworkReliability.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::EnumeratedValue;
using testing::LinkList;

// A network glued together from small blocks, with its reliability and unreliability worked
// out block by block.
struct Assembly {
  int nodes = 0;
  LinkList links;
  std::vector<double> pr;
  EnumeratedValue truth{1, 0};
  int blocks = 0, bridges = 0, largestLinks = 0;

  void Multiply(long double r, long double q) {
    truth.Unreliability = truth.Unreliability + truth.R * q;
    truth.R = truth.R * r;
  }
  // Adds a copy of block: its node 1 becomes node `at` of the assembly, or, with a bridge of
  // reliability bridgeP, a new node linked to `at`. The first block takes nodes 1.. .
  void Add(const Graph& block, int at, double bridgeP = 0) {
    const int k = NodeCount(block);
    std::vector<int> number(k + 1);
    if (nodes == 0) {
      for (int v = 1; v <= k; ++v) number[v] = v;
      nodes = k;
    } else if (bridgeP > 0) {
      links.push_back({at, nodes + 1});
      pr.push_back(bridgeP);
      Multiply(bridgeP, 1 - static_cast<long double>(bridgeP));
      ++bridges;
      for (int v = 1; v <= k; ++v) number[v] = nodes + v;
      nodes += k;
    } else {
      number[1] = at;
      for (int v = 2; v <= k; ++v) number[v] = nodes + v - 1;
      nodes += k - 1;
    }
    for (const auto& [a, b] : testing::LinksOf(block)) {
      links.push_back({std::min(number[a], number[b]), std::max(number[a], number[b])});
      pr.push_back(block.Pr[FindLink(block, a, b)]);
    }
    const EnumeratedValue value = testing::Enumerated(block);
    Multiply(value.R, value.Unreliability);
    ++blocks;
    largestLinks = std::max(largestLinks, LinkCount(block));
  }
  Graph Network() const { return testing::FromLinks(nodes, links, pr); }
};

Graph Diamond(double p) {
  return testing::FromLinks(4, {{1, 2}, {1, 3}, {2, 4}, {3, 4}, {2, 3}}, p);
}

// Blocks that series reductions take apart, and blocks that need factoring.
std::vector<Graph> ReducibleShapes(double p) {
  return {testing::Cycle(3, p), testing::Cycle(5, p), Diamond(p), testing::Cycle(4, p)};
}
std::vector<Graph> DenseShapes(double p) {
  return {testing::Complete(4, p), testing::Cube(p), testing::Petersen(p), testing::Complete(5, p),
          testing::Grid(3, 3, p)};
}

// Blocks chosen by a seeded generator, each glued at a random earlier node, at a cut node or
// across a bridge: a tree of blocks.
Assembly TreeOfBlocks(std::uint32_t seed, int count, const std::vector<Graph>& shapes,
                      double bridgeP) {
  std::mt19937 gen(seed);
  Assembly a;
  for (int i = 0; i < count; ++i) {
    const int at = a.nodes == 0 ? 0 : 1 + static_cast<int>(gen() % a.nodes);
    a.Add(shapes[gen() % shapes.size()], at, gen() % 2 ? bridgeP : 0);
  }
  return a;
}

// A chain: every block glued to the last node of the one before.
Assembly ChainOfBlocks(int count, const std::vector<Graph>& shapes, double bridgeP) {
  Assembly a;
  for (int i = 0; i < count; ++i) a.Add(shapes[i % shapes.size()], a.nodes, bridgeP);
  return a;
}

void ExpectRelative(long double value, long double truth, const std::string& what) {
  const long double error = std::fabs(value - truth) / truth;
  EXPECT_LE(static_cast<double>(error), 1e-12)
      << what << ": " << static_cast<double>(value) << " against " << static_cast<double>(truth);
}

// An exact method applied to a whole network.
struct Method {
  const char* name;
  std::function<RelValue(const Graph&)> evaluate;
};

RelValue ByBlocks(const Graph& g, RelMethod method) {
  const NetworkEvaluation e = EvaluateNetwork(g, method, 0);
  EXPECT_TRUE(e.reached);
  return {e.reliability, e.unreliability};
}

const Method kFactoring{"factoring", [](const Graph& g) {
                          RelValue v;
                          EXPECT_TRUE(CheckRel(g, v, 0));
                          return v;
                        }};
const Method kFrontier{"frontier", [](const Graph& g) {
                         RelValue v;
                         EXPECT_TRUE(FrontierRel(g, v, 0));
                         return v;
                       }};
const Method kBlocksAuto{"blocks, auto",
                         [](const Graph& g) { return ByBlocks(g, RelMethod::Auto); }};
const Method kBlocksFactoring{"blocks, factoring",
                              [](const Graph& g) { return ByBlocks(g, RelMethod::Factoring); }};
const Method kBlocksFrontier{"blocks, frontier",
                             [](const Graph& g) { return ByBlocks(g, RelMethod::Frontier); }};

void ExpectTruth(const Assembly& a, const std::vector<Method>& methods, const std::string& name) {
  const Graph g = a.Network();
  ASSERT_TRUE(testing::IsWellFormed(g)) << name;
  for (const Method& m : methods) {
    const RelValue v = m.evaluate(g);
    ExpectRelative(v.R, a.truth.R, name + ", " + m.name + ", R");
    ExpectRelative(v.Unreliability, a.truth.Unreliability, name + ", " + m.name + ", 1 - R");
  }
}

TEST(NetworkReliability, TinyReliabilitiesOfChainsAndTreesOfBlocks) {
  // Reducible blocks: every method, factoring the whole network included.
  const std::vector<Method> all = {kFactoring, kFrontier, kBlocksAuto, kBlocksFactoring,
                                   kBlocksFrontier};
  const Assembly chain = ChainOfBlocks(60, ReducibleShapes(0.5), 0.5);
  ASSERT_LT(chain.truth.R, 1e-40L);
  ExpectTruth(chain, all, "chain of 60 reducible blocks");
  // A tree of blocks has no narrow frontier.
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    const Assembly tree = TreeOfBlocks(seed, 120, ReducibleShapes(0.5), 0.5);
    ExpectTruth(tree, {kFactoring, kBlocksAuto, kBlocksFactoring, kBlocksFrontier},
                "tree of reducible blocks, seed " + std::to_string(seed));
  }
  // Dense blocks: the whole network factored at once would multiply the blocks' trees.
  const std::vector<Method> byBlocksOrFrontier = {kFrontier, kBlocksAuto, kBlocksFactoring};
  const Assembly dense = ChainOfBlocks(100, DenseShapes(0.5), 0.5);
  ASSERT_GE(dense.nodes, 500);
  ASSERT_LT(dense.truth.R, 1e-80L);
  ExpectTruth(dense, byBlocksOrFrontier, "chain of 100 dense blocks");
  ExpectTruth(TreeOfBlocks(4, 150, DenseShapes(0.5), 0.5), {kBlocksAuto, kBlocksFactoring},
              "tree of 150 dense blocks");
}

TEST(NetworkReliability, UnreliabilityOfNearlyPerfectLinks) {
  const std::vector<Method> all = {kFactoring, kFrontier, kBlocksAuto, kBlocksFactoring,
                                   kBlocksFrontier};
  for (double p : {0.99, 0.999}) {
    const std::string at = " at " + std::to_string(p);
    std::vector<Graph> shapes = DenseShapes(p);
    shapes.push_back(testing::Complete(6, p));
    shapes.push_back(testing::Grid(3, 4, p));
    for (const Graph& shape : shapes) {
      Assembly one;
      one.Add(shape, 0);
      ExpectTruth(one, all,
                  std::to_string(NodeCount(shape)) + " nodes, " + std::to_string(LinkCount(shape)) +
                      " links" + at);
    }
    ExpectTruth(ChainOfBlocks(40, ReducibleShapes(p), 0.9999), all, "reducible chain" + at);
    ExpectTruth(ChainOfBlocks(40, DenseShapes(p), 0.9999), {kFrontier, kBlocksAuto},
                "dense chain" + at);
  }
  // Mixed: K7 with every link at 0.999 but a few at 0.99, 1 - R about 1e-17.
  Graph k7 = testing::Complete(7, 0.999);
  Assembly mixed;
  mixed.Add(k7, 0);
  ASSERT_LT(mixed.truth.Unreliability, 1e-14L);
  ExpectTruth(mixed, all, "K7 at 0.999");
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

TEST(NetworkReliability, DisconnectedNetworksHaveReliabilityZero) {
  const Graph twoTriangles =
      testing::FromLinks(7, {{1, 2}, {2, 3}, {1, 3}, {4, 5}, {5, 6}, {4, 6}});  // 7 alone
  const NetworkEvaluation exact = EvaluateNetwork(twoTriangles, RelMethod::Auto, 0);
  EXPECT_EQ(exact.components, 3);
  EXPECT_TRUE(exact.reached);
  EXPECT_EQ(exact.reliability, 0);
  EXPECT_EQ(exact.unreliability, 1);
  EXPECT_FALSE(EvaluateNetwork(twoTriangles, RelMethod::Auto, 1e-300).reached);
  const Graph single{{0, 0}, {}, {}};
  const NetworkEvaluation one = EvaluateNetwork(single, RelMethod::Frontier, 1);
  EXPECT_TRUE(one.reached);
  EXPECT_EQ(one.reliability, 1);
  EXPECT_EQ(one.unreliability, 0);
  EXPECT_THROW(EvaluateNetwork(testing::FromLinks(3, {{1, 2}}, 1.5), RelMethod::Auto, 0),
               RangeError);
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
