// Every exact method meets the same checks: the known values, enumeration of all link states
// (R and 1 - R), the verdicts of the cumulative check, and networks in pieces. A new method is
// one more row of kMethods.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "reliability/AllTReliabCalculation.h"
#include "reliability/NetworkReliability.h"
#include "reliability/ReliabilityMethod.h"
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
};

std::vector<ExactMethod> Methods() {
  std::vector<ExactMethod> methods;
  for (const MethodInfo& info : RelMethods()) {
    methods.push_back({info.Name, [id = info.Id](const Graph& g, RelValue& v, double x) {
                         return CheckRelBy(id, g, v, x);
                       }});
    methods.push_back({std::string(info.Name) + "_by_blocks",
                       [id = info.Id](const Graph& g, RelValue& v, double x) {
                         const NetworkEvaluation e = EvaluateNetwork(g, id, x);
                         v = {e.reliability, e.unreliability};
                         return e.reached;
                       }});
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

class ExactMethodTest : public ::testing::TestWithParam<ExactMethod> {
 protected:
  RelValue Exact(const Graph& g) {
    RelValue v{-1, -1};
    EXPECT_TRUE(GetParam().check(g, v, 0));
    return v;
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
  for (int trial = 0; trial < 40; ++trial) {
    const int nodes = 4 + trial % 7;  // at most 16 links: 65536 states
    const Graph g = testing::RandomConnected(gen, nodes, nodes + 2 + trial % 5);
    const testing::EnumeratedValue truth = testing::Enumerated(g);
    const RelValue v = Exact(g);
    EXPECT_NEAR(static_cast<double>(v.R), static_cast<double>(truth.R), 1e-12 * truth.R)
        << "trial " << trial;
    const long double tolerance =
        GetParam().keepsUnreliability ? 1e-12L * truth.Unreliability : 1e-15L;
    EXPECT_NEAR(static_cast<double>(v.Unreliability), static_cast<double>(truth.Unreliability),
                static_cast<double>(tolerance))
        << "trial " << trial;
  }
}

TEST_P(ExactMethodTest, CumulativeVerdictFollowsTheExactValue) {
  std::mt19937 gen(99);
  for (int trial = 0; trial < 20; ++trial) {
    const Graph g = testing::RandomConnected(gen, 6 + trial % 8, 12 + trial % 10);
    const RelValue exact = Exact(g);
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

// A cycle of m links at p connects when at most one link fails: R = p^m + m q p^(m-1) and
// 1 - R = sum over k >= 2 of C(m, k) q^k p^(m-k), with q = 1 - p exact for the p below.
testing::EnumeratedValue CycleByHand(int m, long double p) {
  const long double q = 1 - p;
  testing::EnumeratedValue v;
  v.R = std::pow(p, m) + m * q * std::pow(p, m - 1);
  long double choose = m * (m - 1) / 2.0L;
  for (int k = 2; k <= m; ++k) {
    v.Unreliability += choose * std::pow(q, k) * std::pow(p, m - k);
    choose = choose * (m - k) / (k + 1);
  }
  return v;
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
      {"cycle of 200 at 0.5: R = 201 / 2^200", testing::Cycle(200, 0.5), CycleByHand(200, 0.5)},
      {"cycle of 10 at 1 - 2^-24: 1 - R about 1.6e-13", testing::Cycle(10, nearlyOne),
       CycleByHand(10, nearlyOne)},
      {"four chains of two at 0.999", Theta(4, 2, 0.999), testing::Enumerated(Theta(4, 2, 0.999))},
      {"three chains of five at 0.999", Theta(3, 5, 0.999),
       testing::Enumerated(Theta(3, 5, 0.999))},
      {"split K4 with a chain at 0.999", testing::FromLinks(n, splitK4, 0.999),
       testing::Enumerated(testing::FromLinks(n, splitK4, 0.999))},
  };
  for (const auto& c : cases) {
    // The step-by-step reference keeps about 19 digits relative to 1 only.
    if (!GetParam().keepsUnreliability && c.truth.R < 1e-40) continue;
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
