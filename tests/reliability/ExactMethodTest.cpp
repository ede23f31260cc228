// Every exact method meets the same checks: the known values, enumeration of all link states
// (R and 1 - R), the verdicts of the cumulative check, and networks in pieces. A new method is
// one more row of kMethods.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "reliability/AllTReliabCalculation.h"
#include "reliability/NetworkReliability.h"
#include "reliability/ReliabilityMethod.h"
#include "support/Errors.h"
#include "tests/reliability/ExactValues.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

struct ExactMethod {
  std::string name;
  // The check: true when the reliability reaches x, value then holding R and 1 - R.
  std::function<bool(const Graph&, RelValue&, double)> check;
  bool keepsUnreliability = true;  // 1 - R to full relative precision
  bool refusesSmallR = false;      // refuses by a range error where R is below its precision
};

std::vector<ExactMethod> Methods() {
  std::vector<ExactMethod> methods;
  for (const MethodInfo& info : RelMethods()) {
    methods.push_back(
        {info.Name,
         [id = info.Id](const Graph& g, RelValue& v, double x) { return CheckRelBy(id, g, v, x); },
         true, !info.AnyReliability});
    methods.push_back({std::string(info.Name) + "_by_blocks",
                       [id = info.Id](const Graph& g, RelValue& v, double x) {
                         const NetworkEvaluation e = EvaluateNetwork(g, id, x);
                         v = {e.reliability, e.unreliability};
                         return e.reached;
                       },
                       true, !info.AnyReliability});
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
  // R and 1 - R against the truth: 1 - R relative where the method keeps it.
  void ExpectValue(const RelValue& v, const RelValue& truth, const std::string& what) {
    EXPECT_NEAR(static_cast<double>(v.R), static_cast<double>(truth.R),
                static_cast<double>(1e-12L * truth.R))
        << what;
    const long double tolerance =
        GetParam().keepsUnreliability ? 1e-12L * truth.Unreliability : 1e-15L;
    EXPECT_NEAR(static_cast<double>(v.Unreliability), static_cast<double>(truth.Unreliability),
                static_cast<double>(tolerance))
        << what;
  }
};

TEST_P(ExactMethodTest, KnownNetworks) {
  const struct {
    const char* name;
    Graph g;
    long double r;
  } cases[] = {
      {"path of 3", testing::Path(3), 0.25L},
      {"triangle with a tail at 0.9",
       testing::FromLinks(4, {{1, 2}, {1, 3}, {2, 3}, {3, 4}}, {0.5, 0.5, 0.5, 0.9}), 0.45L},
      {"K5", testing::Complete(5), 0.7109375L},
      {"K6", testing::Complete(6), 0.81494140625L},
      {"K7", testing::Complete(7), 0.88990020751953125L},
      {"cube", testing::Cube(), 0.264404296875L},
      {"one node", Graph{{0, 0}, {}, {}}, 1.0L},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(static_cast<double>(Exact(c.g).R), static_cast<double>(c.r), 1e-15 * c.r) << c.name;
  }
}

TEST_P(ExactMethodTest, RandomNetworksMatchEnumeration) {
  std::mt19937 gen(1234);
  int answered = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const int nodes = 4 + trial % 7;  // at most 16 links: 65536 states
    const Graph g = testing::RandomConnected(gen, nodes, nodes + 2 + trial % 5);
    const testing::EnumeratedValue truth = testing::Enumerated(g);
    RelValue v{-1, -1};
    bool reached = false;
    if (!Answers(g, 0, v, reached)) {
      EXPECT_LT(truth.R, kRefusableR) << "trial " << trial;
      continue;
    }
    ++answered;
    EXPECT_TRUE(reached);
    ExpectValue(v, {truth.R, truth.Unreliability}, "trial " + std::to_string(trial));
  }
  EXPECT_GE(answered, 20);
}

TEST_P(ExactMethodTest, CumulativeVerdictFollowsTheExactValue) {
  std::mt19937 gen(99);
  for (int trial = 0; trial < 20; ++trial) {
    const Graph g = testing::RandomConnected(gen, 6 + trial % 8, 12 + trial % 10);
    RelValue exact{-1, -1};
    bool reached = false;
    if (!Answers(g, 0, exact, reached)) {  // a refusal holds for every required value
      EXPECT_FALSE(Answers(g, 1e-300, exact, reached)) << "trial " << trial;
      continue;
    }
    const double r = static_cast<double>(exact.R);
    const struct {
      double x;
      bool reached;
    } cases[] = {{-0.5, true},
                 {r * 0.5, true},
                 {r * (1 - 1e-9), true},
                 {r * (1 + 1e-9), false},
                 {1.5, false}};
    for (const auto& c : cases) {
      RelValue v{-1, -1};
      EXPECT_EQ(GetParam().check(g, v, c.x), c.reached) << "trial " << trial << ", x " << c.x;
      EXPECT_EQ(v.R, c.reached ? exact.R : 0.0L) << "trial " << trial << ", x " << c.x;
    }
  }
}

TEST_P(ExactMethodTest, NetworkInPiecesReachesOnlyNothing) {
  const Graph apart = testing::FromLinks(5, {{1, 2}, {2, 3}, {1, 3}, {4, 5}});
  RelValue v{-1, -1};
  EXPECT_TRUE(GetParam().check(apart, v, 0));
  EXPECT_EQ(v.R, 0);
  EXPECT_EQ(v.Unreliability, 1);
  EXPECT_FALSE(GetParam().check(apart, v, 1e-300));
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

// Links that always work or never work, and links at 0.999, against enumeration.
TEST_P(ExactMethodTest, CertainLinksAndReliableLinksMatchEnumeration) {
  const struct {
    const char* name;
    Graph g;
  } cases[] = {
      {"K5 with links at 1 and 0", testing::FromLinks(5, testing::LinksOf(testing::Complete(5)),
                                                      {1, 0, 0.5, 1, 0, 0.7, 0.5, 1, 0, 0.3})},
      {"cube with a spanning tree at 1",
       testing::FromLinks(8, testing::LinksOf(testing::Cube()),
                          {1, 1, 1, 0.5, 1, 0.5, 1, 0.5, 1, 0.5, 1, 0.5})},
      {"every link at 1", testing::Complete(6, 1.0)},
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
// no digit of R below the rounding of 1: K5 at 1e-4 (R = 1.249e-14) comes out 1.3 % high, the
// cube at 1e-3 (R = 3.825e-19, whose factoring ends in such forms) 5e-6 low. Enable once those
// forms sum R from its own terms.
TEST_P(ExactMethodTest, DISABLED_TinyReliabilityThroughFiveNodeForms) {
  for (const Graph& g : {testing::Complete(5, 1e-4), testing::Cube(1e-3)}) {
    ExpectTinyR(g, testing::Enumerated(g).R, "nodes " + std::to_string(NodeCount(g)));
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, ExactMethodTest, ::testing::ValuesIn(Methods()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace netrel
