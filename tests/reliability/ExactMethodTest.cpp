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

INSTANTIATE_TEST_SUITE_P(Methods, ExactMethodTest, ::testing::ValuesIn(Methods()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace netrel
