// Every exact method meets the same checks: the known values, enumeration of all link states
// (R and 1 - R), the verdicts of the cumulative check, links that always or never work, and
// networks in pieces. A new method is one more row of Methods().
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "reliability/AllTReliabCalculation.h"
#include "reliability/ReliabilityMethod.h"
#include "reliability/internal/NetworkReliability.h"
#include "reliability/internal/SubsetRecurrence.h"
#include "support/Errors.h"
#include "tests/reliability/Assemblies.h"
#include "tests/reliability/ExactValues.h"
#include "tests/reliability/LinkFailureNetworks.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"
#include "tests/support/RationalSweep.h"

namespace netrel {
namespace {

using testing::FromLinks;

// Networks of many blocks, by the shape that decides which methods finish them in a test's
// time: factoring a whole network multiplies the factoring trees of dense blocks, and a tree of
// blocks has no narrow frontier.
enum Shape : unsigned {
  kOneBlock = 1,
  kReducibleChain = 2,
  kReducibleTree = 4,
  kDenseChain = 8,
  kDenseTree = 16,
};

struct ExactMethod {
  std::string name;
  // The check: true when the reliability reaches x, value then holding R and 1 - R.
  std::function<bool(const Graph&, RelValue&, double)> check;
  bool keepsUnreliability = true;  // 1 - R to full relative precision
  bool refusesSmallR = false;      // refuses by a range error where R is below its precision
  unsigned shapes = 0;             // the networks of many blocks it takes
  int maxNodes = 1 << 20;          // the largest network it takes whole
};

// The method's name, not the bytes of the struct, in test names and failure messages.
void PrintTo(const ExactMethod& method, std::ostream* out) { *out << method.name; }

std::vector<ExactMethod> Methods() {
  std::vector<ExactMethod> methods;
  const auto wholeShapes = [](RelMethod id) -> unsigned {
    switch (id) {
      case RelMethod::Factoring:
        return kOneBlock | kReducibleChain | kReducibleTree;
      case RelMethod::Frontier:
        return kOneBlock | kReducibleChain | kDenseChain;
      case RelMethod::Subsets:  // at most 24 nodes
        return kOneBlock;
      default:  // the frontier where it is narrow, else factoring
        return kOneBlock | kReducibleChain | kReducibleTree | kDenseChain;
    }
  };
  for (const MethodInfo& info : RelMethods()) {
    if (!info.Exact) continue;  // the estimate has its own tests
    methods.push_back(
        {info.Name,
         [id = info.Id](const Graph& g, RelValue& v, double x) { return CheckRelBy(id, g, v, x); },
         true, !info.AnyReliability, wholeShapes(info.Id),
         info.Id == RelMethod::Subsets ? kMaxSubsetNodes : 1 << 20});
    methods.push_back(
        {std::string(info.Name) + "_by_blocks",
         [id = info.Id](const Graph& g, RelValue& v, double x) {
           const NetworkEvaluation e = EvaluateNetwork(g, id, x);
           v = {e.reliability, e.unreliability};
           return e.reached;
         },
         true, !info.AnyReliability,
         info.Id == RelMethod::Frontier
             ? unsigned{kOneBlock | kReducibleChain | kReducibleTree}
             : unsigned{kOneBlock | kReducibleChain | kReducibleTree | kDenseChain | kDenseTree}});
  }
  methods.push_back({"step_by_step",
                     [](const Graph& g, RelValue& v, double x) {
                       long double r = 0;
                       const bool reached = CheckRelStepByStep(g, r, x);
                       v = {r, 1 - r};
                       return reached;
                     },
                     false});
  return methods;
}

using testing::CompleteByRecurrence;
using testing::WithFailure;

// A method may refuse only reliabilities below this.
constexpr long double kRefusableR = 1e-2L;

void ExpectMatches(const RelValue& v, const testing::EnumeratedValue& truth, bool keeps1MinusR,
                   const std::string& name) {
  EXPECT_NEAR(static_cast<double>(v.R), static_cast<double>(truth.R), 1e-12 * truth.R) << name;
  const long double tolerance = keeps1MinusR ? 1e-12L * truth.Unreliability : 1e-15L;
  EXPECT_NEAR(static_cast<double>(v.Unreliability), static_cast<double>(truth.Unreliability),
              static_cast<double>(tolerance))
      << name;
}

class ExactMethodTest : public ::testing::TestWithParam<ExactMethod> {
 protected:
  RelValue Exact(const Graph& g) {
    RelValue v{-1, -1};
    EXPECT_TRUE(GetParam().check(g, v, 0));
    return v;
  }
  // The check at x; false where a method that may refuse small reliabilities refused, its
  // message then saying so.
  bool Answers(const Graph& g, double x, RelValue& v, bool& reached) {
    try {
      reached = GetParam().check(g, v, x);
      return true;
    } catch (const RangeError& e) {
      if (!GetParam().refusesSmallR) throw;
      EXPECT_NE(std::string(e.what()).find("too small"), std::string::npos) << e.what();
      return false;
    }
  }
  // R tiny against the truth: relative where the method keeps R's digits, unless it refuses.
  void ExpectTinyR(const Graph& g, long double truth, const std::string& what) {
    RelValue v{-1, -1};
    bool reached = false;
    if (!Answers(g, 0, v, reached)) return;
    const long double tolerance = GetParam().keepsUnreliability ? 1e-12L * truth : 1e-15L;
    EXPECT_NEAR(static_cast<double>(v.R), static_cast<double>(truth),
                static_cast<double>(tolerance))
        << what;
    EXPECT_NEAR(static_cast<double>(v.Unreliability), 1.0, 1e-15) << what;
  }
  void ExpectValue(const RelValue& v, const RelValue& truth, const std::string& what) {
    ExpectMatches(v, {truth.R, truth.Unreliability}, GetParam().keepsUnreliability, what);
  }
};

// Triangle of links at 0.5 with a fourth node hanging on corner 3 by a link at 0.9.
Graph TriangleWithTail() {
  return FromLinks(4, {{1, 2}, {1, 3}, {2, 3}, {3, 4}}, {0.5, 0.5, 0.5, 0.9});
}

// Each value by hand: a tree is the product of its links; the triangle holds when at least two
// of its three links work (4/8), times the tail's 0.9; the complete graphs, the cube and the
// Petersen graph at 1/2 are the counts of their connected spanning subgraphs over 2^links
// (K5: 728/1024, K6: 26704/32768, K7: 1866256/2097152, cube: 1083/4096, Petersen:
// 5968/32768).
TEST_P(ExactMethodTest, KnownNetworks) {
  const struct {
    const char* name;
    Graph g;
    long double r;
  } cases[] = {
      {"no node", Graph{{0}, {}, {}}, 1.0L},
      {"one node", Graph{{0, 0}, {}, {}}, 1.0L},
      {"one link", FromLinks(2, {{1, 2}}, 0.7), 0.7L},
      {"path of 3", testing::Path(3), 0.25L},
      {"tree: product of its links", FromLinks(4, {{1, 2}, {2, 3}, {2, 4}}, {0.5, 0.25, 0.75}),
       0.09375L},
      {"triangle", testing::Complete(3), 0.5L},
      {"triangle with a tail at 0.9", TriangleWithTail(), 0.45L},
      {"K5", testing::Complete(5), 0.7109375L},
      {"K6", testing::Complete(6), 0.81494140625L},
      {"K7", testing::Complete(7), 0.88990020751953125L},
      {"cube", testing::Cube(), 0.264404296875L},
      {"Petersen", testing::Petersen(), 0.18212890625L},
  };
  for (const auto& c : cases) {
    const RelValue v = Exact(c.g);
    EXPECT_NEAR(static_cast<double>(v.R), static_cast<double>(c.r), 1e-15 * c.r) << c.name;
    EXPECT_NEAR(static_cast<double>(v.Unreliability), static_cast<double>(1 - c.r), 1e-15)
        << c.name;
  }
}

// The verdicts on the same networks, each required value at a known distance from R.
TEST_P(ExactMethodTest, KnownVerdicts) {
  const struct {
    const char* name;
    Graph g;
    double x;
    bool reached;
    long double r;  // R when reached, else 0
  } cases[] = {
      {"path of 3, x 0.3", testing::Path(3), 0.3, false, 0},
      {"path of 3, x 1.5", testing::Path(3), 1.5, false, 0},
      {"triangle with tail, x 0.44", TriangleWithTail(), 0.44, true, 0.45L},
      {"triangle with tail, x 0.46", TriangleWithTail(), 0.46, false, 0},
      {"K5, x 0.8", testing::Complete(5), 0.8, false, 0},
      {"K7, x 1.5", testing::Complete(7), 1.5, false, 0},
      {"cube, x 0.3", testing::Cube(), 0.3, false, 0},
      {"cube, x 1.5", testing::Cube(), 1.5, false, 0},
      {"K6 with every link working, x 1", testing::Complete(6, 1.0), 1, true, 1},
      {"no node, x 1", Graph{{0}, {}, {}}, 1, true, 1},
      {"one node, x 1", Graph{{0, 0}, {}, {}}, 1, true, 1},
      {"one node, x 1.5", Graph{{0, 0}, {}, {}}, 1.5, false, 0},
  };
  for (const auto& c : cases) {
    RelValue v{-1, -1};
    EXPECT_EQ(GetParam().check(c.g, v, c.x), c.reached) << c.name;
    EXPECT_NEAR(static_cast<double>(v.R), static_cast<double>(c.r), 1e-15) << c.name;
  }
}

// Random networks, each with its truth. Every method's row of the table runs in a process of its
// own, so the truths come from the exact rational sweep of the test support (milliseconds for
// all of them) rather than from enumerating every link state (over a second): the enumeration
// holds the sweep to the same values once (RandomNetworksTruths), not once per method.
struct EnumeratedSample {
  std::string name;
  Graph g;
  testing::EnumeratedValue truth;
};

std::vector<EnumeratedSample> MakeEnumeratedSamples() {
  std::vector<EnumeratedSample> samples;
  const auto add = [&samples](std::string name, Graph g) {
    const testing::EnumeratedValue truth = testing::SweptValue(g);
    samples.push_back({std::move(name), std::move(g), truth});
  };
  {  // connected, 4 to 10 nodes, at most 16 links
    std::mt19937 gen(1234);
    for (int trial = 0; trial < 40; ++trial) {
      const int nodes = 4 + trial % 7;
      add("seed 1234 trial " + std::to_string(trial),
          testing::RandomConnected(gen, nodes, nodes + 2 + trial % 5));
    }
  }
  {  // connected, 7 to 12 nodes, mostly up to 16 links, every twentieth with 20
    std::mt19937 gen(31);
    for (int trial = 0; trial < 60; ++trial) {
      const int nodes = 7 + static_cast<int>(gen() % 6);
      const int extra = static_cast<int>(gen() % 9);
      const int links = trial % 20 == 19 ? 20 : std::min(16, nodes + 2 + extra);
      add("seed 31 trial " + std::to_string(trial), testing::RandomConnected(gen, nodes, links));
    }
  }
  {  // any pairs, so often in pieces, 2 to 10 nodes, at most 14 links, reliabilities to 0.999
    std::mt19937 gen(17);
    for (int trial = 0; trial < 400; ++trial) {
      const int n = 2 + static_cast<int>(gen() % 9);
      testing::LinkList links;
      std::vector<double> pr;
      for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
          if (gen() % 2 && links.size() < 14) {
            links.push_back({i, j});
            pr.push_back((1 + gen() % 999) / 1000.0);
          }
      add("seed 17 trial " + std::to_string(trial), FromLinks(n, links, pr));
    }
  }
  return samples;
}

const std::vector<EnumeratedSample>& EnumeratedSamples() {
  static const std::vector<EnumeratedSample> samples = MakeEnumeratedSamples();
  return samples;
}

// The truths of the random networks are those of enumeration: R and 1 - R each agree with the
// sum over every link state to the rounding of that sum (a few units of 1e-19 per state).
TEST(RandomNetworksTruths, AreThoseOfEnumeration) {
  for (const EnumeratedSample& s : EnumeratedSamples()) {
    const testing::EnumeratedValue enumerated = testing::Enumerated(s.g);
    EXPECT_NEAR(static_cast<double>(s.truth.R), static_cast<double>(enumerated.R),
                1e-14 * static_cast<double>(enumerated.R))
        << s.name;
    EXPECT_NEAR(static_cast<double>(s.truth.Unreliability),
                static_cast<double>(enumerated.Unreliability),
                1e-14 * static_cast<double>(enumerated.Unreliability))
        << s.name;
  }
}

TEST_P(ExactMethodTest, RandomNetworksMatchEnumeration) {
  int answered = 0;
  for (const EnumeratedSample& s : EnumeratedSamples()) {
    RelValue v{-1, -1};
    bool reached = false;
    if (!Answers(s.g, 0, v, reached)) {
      EXPECT_LT(s.truth.R, kRefusableR) << s.name;
      continue;
    }
    ++answered;
    EXPECT_TRUE(reached) << s.name;
    ExpectMatches(v, s.truth, GetParam().keepsUnreliability, s.name);
  }
  EXPECT_GE(answered, static_cast<int>(EnumeratedSamples().size()) / 2);
}

// Links that always work (1) or never work (0) among ordinary ones: a link at 1 joins its ends
// for certain, a link at 0 is as good as absent. The truth is the enumeration of every state.
TEST_P(ExactMethodTest, LinksThatAlwaysOrNeverWork) {
  const testing::LinkList k4 = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  const testing::LinkList ring5 = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {1, 5}};
  const testing::LinkList cutNode1 = {{1, 2}, {1, 3}, {2, 3}, {2, 4},
                                      {3, 5}, {4, 5}, {4, 6}, {5, 6}};
  const struct {
    const char* name;
    Graph g;
  } cases[] = {
      {"every link at 1", testing::Complete(6, 1.0)},
      {"path at 1", testing::Path(5, 1.0)},
      {"every link at 0", testing::Complete(4, 0.0)},
      {"pendant link at 0", FromLinks(4, {{1, 2}, {1, 3}, {2, 3}, {3, 4}}, {0.5, 0.5, 0.5, 0.0})},
      {"pendant link at 1", FromLinks(4, {{1, 2}, {1, 3}, {2, 3}, {3, 4}}, {0.5, 0.5, 0.5, 1.0})},
      {"node 1 cut off by two links at 0",
       FromLinks(6, cutNode1, {0, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5})},
      {"ring, one link at 0", FromLinks(5, ring5, {0.9, 0.0, 0.8, 0.7, 0.6})},
      {"ring, two neighbouring links at 0", FromLinks(5, ring5, {0.9, 0.0, 0.0, 0.7, 0.6})},
      {"ring, one link at 1", FromLinks(5, ring5, {0.9, 1.0, 0.8, 0.7, 0.6})},
      {"ring, two neighbouring links at 1", FromLinks(5, ring5, {1.0, 1.0, 0.8, 0.7, 0.6})},
      {"K4, links at 0 and 1", FromLinks(4, k4, {1.0, 0.0, 0.6, 1.0, 0.0, 0.3})},
      {"K4, a spanning tree at 1", FromLinks(4, k4, {1.0, 1.0, 1.0, 0.2, 0.4, 0.6})},
      {"K4, all but a spanning tree at 0", FromLinks(4, k4, {0.7, 0.8, 0.9, 0.0, 0.0, 0.0})},
      {"cube, half at 0", testing::FromLinks(8, testing::LinksOf(testing::Cube()),
                                             {0, 0.5, 0, 0.5, 0, 0.5, 0, 0.5, 0, 0.5, 0, 0.5})},
      {"cube, half at 1", testing::FromLinks(8, testing::LinksOf(testing::Cube()),
                                             {1, 0.5, 1, 0.5, 1, 0.5, 1, 0.5, 1, 0.5, 1, 0.5})},
      {"K5 with links at 1 and 0", testing::FromLinks(5, testing::LinksOf(testing::Complete(5)),
                                                      {1, 0, 0.5, 1, 0, 0.7, 0.5, 1, 0, 0.3})},
      {"cube with a spanning tree at 1",
       testing::FromLinks(8, testing::LinksOf(testing::Cube()),
                          {1, 1, 1, 0.5, 1, 0.5, 1, 0.5, 1, 0.5, 1, 0.5})},
  };
  for (const auto& c : cases) {
    const testing::EnumeratedValue truth = testing::Enumerated(c.g);
    RelValue v{-1, -1};
    bool reached = false;
    if (!Answers(c.g, 0, v, reached)) {
      EXPECT_LT(truth.R, kRefusableR) << c.name;
      continue;
    }
    ExpectMatches(v, truth, GetParam().keepsUnreliability, c.name);
    EXPECT_FALSE(std::isnan(v.R) || std::isnan(v.Unreliability)) << c.name;
    RelValue cut{-1, -1};
    if (truth.R == 0) {
      EXPECT_FALSE(GetParam().check(c.g, cut, 1e-300)) << c.name;
    } else {
      EXPECT_TRUE(GetParam().check(c.g, cut, static_cast<double>(truth.R) * 0.5)) << c.name;
    }
  }
}

// Required values from R / 2 to above 1 around the exact value: the largest double not above R
// is reached and the next double up is not, the decision of a design run whose child equals its
// parent. A check that reaches x hands back the exact value bit for bit.
TEST_P(ExactMethodTest, CumulativeVerdictFollowsTheExactValue) {
  std::mt19937 gen(99);
  for (int trial = 0; trial < 20; ++trial) {
    const Graph g = testing::RandomConnected(gen, 6 + trial % 8, 12 + trial % 10);
    RelValue exact{-1, -1};
    bool answered = false;
    if (!Answers(g, 0, exact, answered)) {  // a refusal holds for every required value
      EXPECT_FALSE(Answers(g, 1e-300, exact, answered)) << "trial " << trial;
      continue;
    }
    const double near = static_cast<double>(exact.R);
    const double below = near <= exact.R ? near : std::nextafter(near, 0.0);
    const double above = std::nextafter(below, 2.0);
    const double r = near;
    const struct {
      double x;
      bool reached;
    } cases[] = {{-0.5, true},  {r * 0.5, true}, {r * (1 - 1e-9), true},
                 {below, true}, {above, false},  {r * (1 + 1e-9), false},
                 {1.5, false}};
    for (const auto& c : cases) {
      // The step-by-step reference keeps its bound to about 19 digits relative to 1 only, so
      // one double's step around R is below what it can tell apart.
      if ((c.x == below || c.x == above) && !GetParam().keepsUnreliability) continue;
      RelValue v{-1, -1};
      EXPECT_EQ(GetParam().check(g, v, c.x), c.reached) << "trial " << trial << ", x " << c.x;
      EXPECT_EQ(v.R, c.reached ? exact.R : 0.0L) << "trial " << trial << ", x " << c.x;
    }
  }
}

// Pieces that no link joins: R is 0 and 1 - R is 1, and only a required value of at most 0 is
// reached.
TEST_P(ExactMethodTest, NetworkInPiecesReachesOnlyNothing) {
  const struct {
    const char* name;
    Graph g;
  } cases[] = {
      {"triangle and a link", FromLinks(5, {{1, 2}, {2, 3}, {1, 3}, {4, 5}})},
      {"two nodes without link", FromLinks(2, {})},
      {"two triangles", FromLinks(6, {{1, 2}, {1, 3}, {2, 3}, {4, 5}, {4, 6}, {5, 6}})},
      {"isolated node", FromLinks(4, {{1, 2}, {1, 3}, {2, 3}})},
      {"node 1 alone", FromLinks(7, {{2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {2, 7}, {3, 6}})},
      {"two paths", FromLinks(4, {{1, 2}, {3, 4}})},
      {"two triangles and a node alone",
       FromLinks(7, {{1, 2}, {2, 3}, {1, 3}, {4, 5}, {5, 6}, {4, 6}})},
      {"path and a link", FromLinks(5, {{1, 2}, {2, 3}, {4, 5}})},
  };
  for (const auto& c : cases) {
    for (double x : {-0.5, 0.0, 1e-300, 0.1, 0.25, 1.0}) {
      RelValue v{-1, -1};
      EXPECT_EQ(GetParam().check(c.g, v, x), x <= 0) << c.name << ", x " << x;
      EXPECT_EQ(v.R, 0.0L) << c.name << ", x " << x;
      if (x <= 0) {
        EXPECT_EQ(v.Unreliability, 1.0L) << c.name << ", x " << x;
      }
    }
  }
}

// K(n) against its own recurrence at equal reliabilities, stated as p or as q beside p.
TEST_P(ExactMethodTest, CompleteNetworksMatchTheirRecurrence) {
  for (int n = 3; n <= 9; ++n) {
    // 0x1p-10: 1 - q is exact, so a method that reads p alone meets the same network.
    for (double q : {0.5, 0.1, 0x1p-10}) {
      const Graph g =
          q == 0x1p-10 ? WithFailure(testing::Complete(n), q) : testing::Complete(n, 1 - q);
      ExpectValue(Exact(g), CompleteByRecurrence(n, q),
                  "K" + std::to_string(n) + " q " + std::to_string(q));
    }
  }
}

// Reliable links (0.999) against enumeration.
TEST_P(ExactMethodTest, ReliableLinksMatchEnumeration) {
  const struct {
    const char* name;
    Graph g;
  } cases[] = {
      {"Petersen at 0.999", testing::Petersen(0.999)},
      {"K6 at 0.999", testing::Complete(6, 0.999)},
  };
  for (const auto& c : cases) {
    const testing::EnumeratedValue truth = testing::Enumerated(c.g);
    ExpectValue(Exact(c.g), {truth.R, truth.Unreliability}, c.name);
  }
}

// 1 - R far below the rounding of 1: links failing with 2^-20 (exact beside p).
TEST_P(ExactMethodTest, TinyUnreliabilityKeepsItsDigits) {
  const Graph cube = WithFailure(testing::Cube(), 0x1p-20);
  const testing::EnumeratedValue truth = testing::Enumerated(cube);
  ExpectValue(Exact(cube), {truth.R, truth.Unreliability}, "cube");
  // K8: 1 - R is about 8 q^7 = 2^-137.
  ExpectValue(Exact(WithFailure(testing::Complete(8), 0x1p-20)), CompleteByRecurrence(8, 0x1p-20),
              "K8");
}

// R tiny: a method keeps its digits or, where it says it may, refuses in one line.
TEST_P(ExactMethodTest, TinyReliabilityKeepsItsDigitsOrIsRefused) {
  // A cycle of 10 works when at most one link fails: R = p^10 + 10 p^9 q.
  const long double p = 1e-3L;
  const long double cycle = std::pow(p, 10.0L) + 10 * std::pow(p, 9.0L) * (1 - p);
  ExpectTinyR(testing::Cycle(10, 1e-3), cycle, "cycle of 10 at 1e-3");
}

// Factoring closes networks of four and five nodes by forms that give R as 1 - E, which keeps
// no digit of R below the rounding of 1; such networks must still give R and 1 - R each to
// 1e-12 of itself. Unlike ExpectTinyR, 1 - R is compared with the enumerated 1 - R, not with 1:
// K5 at 1e-4 has R = 1.249e-14, far above the rounding of 1. The networks are closed directly
// by the forms (K4, K5), or factored down to them with every link alike (K6, the grids, the
// cube, Petersen) or with links that differ (a K5 and a 3 x 3 grid of mixed small reliabilities).
TEST_P(ExactMethodTest, TinyReliabilityThroughFiveNodeForms) {
  const struct {
    std::string name;
    Graph g;
  } cases[] = {
      {"K4 at 0.05", testing::Complete(4, 0.05)},
      {"K4 at 1e-4", testing::Complete(4, 1e-4)},
      {"K5 at 0.05", testing::Complete(5, 0.05)},
      {"K5 at 1e-3", testing::Complete(5, 1e-3)},
      {"K5 at 1e-4", testing::Complete(5, 1e-4)},
      {"K6 at 0.05", testing::Complete(6, 0.05)},
      {"K6 at 1e-4", testing::Complete(6, 1e-4)},
      {"3x3 grid at 0.05", testing::Grid(3, 3, 0.05)},
      {"3x3 grid at 1e-3", testing::Grid(3, 3, 1e-3)},
      {"3x4 grid at 1e-4", testing::Grid(3, 4, 1e-4)},
      {"cube at 0.05", testing::Cube(0.05)},
      {"cube at 1e-3", testing::Cube(1e-3)},
      {"Petersen at 1e-3", testing::Petersen(1e-3)},
      {"K5 of mixed reliabilities",
       FromLinks(5, testing::LinksOf(testing::Complete(5)),
                 {1e-3, 0.05, 2e-4, 0.3, 1e-5, 0.02, 7e-3, 1e-4, 0.5, 3e-3})},
      {"3x3 grid of mixed reliabilities",
       FromLinks(9, testing::LinksOf(testing::Grid(3, 3)),
                 {0.05, 1e-3, 0.2, 4e-4, 0.01, 0.6, 2e-3, 0.08, 1e-4, 0.03, 5e-3, 0.4})},
  };
  const bool keeps = GetParam().keepsUnreliability;
  for (const auto& c : cases) {
    const testing::EnumeratedValue truth = testing::Enumerated(c.g);
    RelValue v{-1, -1};
    bool reached = false;
    if (!Answers(c.g, 0, v, reached)) continue;
    // A method precise only relative to 1 may find R at or below 0, short of x = 0.
    if (keeps) {
      EXPECT_TRUE(reached) << c.name;
    }
    const long double rTolerance = keeps ? 1e-12L * truth.R : 1e-15L;
    const long double uTolerance = keeps ? 1e-12L * truth.Unreliability : 1e-15L;
    EXPECT_NEAR(static_cast<double>(v.R), static_cast<double>(truth.R),
                static_cast<double>(rTolerance))
        << c.name;
    EXPECT_NEAR(static_cast<double>(v.Unreliability), static_cast<double>(truth.Unreliability),
                static_cast<double>(uTolerance))
        << c.name;
  }
}

// Networks glued from small blocks, each with its truth from the blocks' enumerations: R far
// below 1e-40 at links of 1/2, and 1 - R near 1e-12 at nearly perfect links.
struct AssemblyCase {
  std::string name;
  Shape shape;
  testing::Assembly assembly;
};

std::vector<AssemblyCase> MakeAssemblyCases() {
  using testing::ChainOfBlocks;
  using testing::DenseShapes;
  using testing::ReducibleShapes;
  using testing::TreeOfBlocks;
  std::vector<AssemblyCase> cases;
  cases.push_back({"chain of 60 reducible blocks", kReducibleChain,
                   ChainOfBlocks(60, ReducibleShapes(0.5), 0.5)});
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    cases.push_back({"tree of reducible blocks, seed " + std::to_string(seed), kReducibleTree,
                     TreeOfBlocks(seed, 120, ReducibleShapes(0.5), 0.5)});
  }
  cases.push_back(
      {"chain of 100 dense blocks", kDenseChain, ChainOfBlocks(100, DenseShapes(0.5), 0.5)});
  cases.push_back(
      {"tree of 150 dense blocks", kDenseTree, TreeOfBlocks(4, 150, DenseShapes(0.5), 0.5)});
  for (double p : {0.99, 0.999}) {
    const std::string at = " at " + std::to_string(p);
    std::vector<Graph> shapes = DenseShapes(p);
    shapes.push_back(testing::Complete(6, p));
    shapes.push_back(testing::Grid(3, 4, p));
    for (const Graph& shape : shapes) {
      testing::Assembly one;
      one.Add(shape, 0);
      cases.push_back({std::to_string(NodeCount(shape)) + " nodes, " +
                           std::to_string(LinkCount(shape)) + " links" + at,
                       kOneBlock, one});
    }
    cases.push_back(
        {"reducible chain" + at, kReducibleChain, ChainOfBlocks(40, ReducibleShapes(p), 0.9999)});
    cases.push_back({"dense chain" + at, kDenseChain, ChainOfBlocks(40, DenseShapes(p), 0.9999)});
  }
  testing::Assembly k7;
  k7.Add(testing::Complete(7, 0.999), 0);
  cases.push_back({"K7 at 0.999", kOneBlock, k7});
  return cases;
}

const std::vector<AssemblyCase>& AssemblyCases() {
  static const std::vector<AssemblyCase> cases = MakeAssemblyCases();
  return cases;
}

// R and 1 - R each to 1e-12 relative. The step-by-step reference keeps neither: it takes no
// such network.
TEST_P(ExactMethodTest, NetworksOfManyBlocksToFullRelativePrecision) {
  const std::vector<AssemblyCase>& cases = AssemblyCases();
  // The truths reach what the cases are for.
  ASSERT_LT(cases[0].assembly.truth.R, 1e-40L);
  ASSERT_GE(cases[4].assembly.nodes, 500);
  ASSERT_LT(cases[4].assembly.truth.R, 1e-80L);
  ASSERT_LT(cases.back().assembly.truth.Unreliability, 1e-14L);
  int taken = 0;
  for (const AssemblyCase& c : cases) {
    if (!GetParam().keepsUnreliability || (GetParam().shapes & c.shape) == 0) continue;
    ++taken;
    const Graph g = c.assembly.Network();
    ASSERT_TRUE(testing::IsWellFormed(g)) << c.name;
    const testing::EnumeratedValue& truth = c.assembly.truth;
    const RelValue v = Exact(g);
    EXPECT_LE(static_cast<double>(std::fabs(v.R - truth.R) / truth.R), 1e-12)
        << c.name << ", R " << static_cast<double>(v.R);
    EXPECT_LE(
        static_cast<double>(std::fabs(v.Unreliability - truth.Unreliability) / truth.Unreliability),
        1e-12)
        << c.name << ", 1 - R " << static_cast<double>(v.Unreliability);
  }
  if (taken == 0) GTEST_SKIP() << "no network of many blocks for this method";
}

// A link reliability outside 0..1 breaks the model: every method refuses it.
TEST_P(ExactMethodTest, RefusesALinkOutsideZeroToOne) {
  for (double p : {1.5, -0.25}) {
    RelValue v;
    EXPECT_THROW(GetParam().check(testing::FromLinks(3, {{1, 2}}, p), v, 0), RangeError) << p;
    EXPECT_THROW(GetParam().check(testing::Complete(4, p), v, 0), RangeError) << p;
  }
}

// Two hubs joined by `paths` chains of `length` links: the chains fold into parallel links.
Graph Theta(int paths, int length, double p) {
  testing::LinkList links;
  int n = 2;
  for (int i = 0; i < paths; ++i) {
    int previous = 1;
    for (int j = 1; j < length; ++j, previous = n) links.push_back({previous, ++n});
    links.push_back({2, previous});
  }
  return testing::FromLinks(n, links, p);
}

TEST_P(ExactMethodTest, ShapesThatBreakArithmetic) {
  const double nearlyOne = 1 - 0x1p-24;  // q = 2^-24 exactly
  // K4 with every link split in two, and a chain of five hung between two of its nodes.
  testing::LinkList splitK4;
  int n = 4;
  for (int a = 1; a <= 4; ++a)
    for (int b = a + 1; b <= 4; ++b) {
      splitK4.push_back({a, ++n});
      splitK4.push_back({b, n});
    }
  int previous = 1;
  for (int i = 0; i < 4; ++i, previous = n) splitK4.push_back({previous, ++n});
  splitK4.push_back({previous, 3});
  const struct {
    const char* name;
    Graph g;
    testing::EnumeratedValue truth;
  } cases[] = {
      {"cycle of 200 at 0.5: R = 201 / 2^200", testing::Cycle(200, 0.5),
       testing::CycleByHand(200, 0.5, 0.5)},
      {"cycle of 10 at 1 - 2^-24: 1 - R about 1.6e-13", testing::Cycle(10, nearlyOne),
       testing::CycleByHand(10, nearlyOne, 0x1p-24)},
      {"four chains of two at 0.999", Theta(4, 2, 0.999), testing::Enumerated(Theta(4, 2, 0.999))},
      {"three chains of five at 0.999", Theta(3, 5, 0.999),
       testing::Enumerated(Theta(3, 5, 0.999))},
      {"split K4 with a chain at 0.999", testing::FromLinks(n, splitK4, 0.999),
       testing::Enumerated(testing::FromLinks(n, splitK4, 0.999))},
  };
  for (const auto& c : cases) {
    // The step-by-step reference keeps about 19 digits relative to 1 only.
    if (!GetParam().keepsUnreliability && c.truth.R < 1e-40) continue;
    if (NodeCount(c.g) > GetParam().maxNodes) continue;
    const RelValue v = Exact(c.g);
    EXPECT_NEAR(static_cast<double>(v.R / c.truth.R), 1, 1e-12) << c.name;
    if (GetParam().keepsUnreliability) {
      EXPECT_NEAR(static_cast<double>(v.Unreliability / c.truth.Unreliability), 1, 1e-12) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, ExactMethodTest, ::testing::ValuesIn(Methods()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace netrel
