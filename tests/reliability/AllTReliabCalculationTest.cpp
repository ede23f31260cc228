/*
 * Exercises CheckRel, which tells whether a network's reliability reaches a required value and
 * hands the reliability back through a reference. With a required value of 0 it yields the exact
 * reliability, and that result is the yardstick for checks with other required values. Further
 * tests count the factoring steps, cover networks of at most one node and go through malformed
 * networks one fault at a time. Results start at -1, which is no probability, so a call that
 * leaves its output unwritten is noticed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "reliability/AllTReliabCalculation.h"
#include "support/Errors.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

// A required value of 0 is reached by any reliability, so the check must pass and leave the full
// value in r. The counters are optional.
long double Exact(const Graph& g, CheckStats* stats = nullptr) {
  long double r = -1;
  EXPECT_TRUE(CheckRel(g, r, 0, stats));
  return r;
}

bool SameBits(long double a, long double b) {
  // Only the 80 bits of the value count; the padding of the type does not.
  return std::memcmp(&a, &b, 10) == 0;
}

// Required values just below, at and above the reliability: a passing cumulative check
// returns the exact value bit for bit, a failing one 0, and without pendant nodes (factor
// 1) the verdict is exactly "x is not above the reliability".
void ExpectCumulativeAgrees(const Graph& g, bool noPendants, const std::string& name) {
  const long double exact = Exact(g);
  // Rounding to double can land on either side of the long double value, so whether `near` itself
  // should pass is decided by comparing with `exact`, not assumed.
  const double near = static_cast<double>(exact);
  const double inf = std::numeric_limits<double>::infinity();
  // The neighbours one and two doubles away probe the rounding at the threshold, the factors 1 ±
  // 1e-9 lie clearly to either side, and the last two lie far below.
  const double xs[] = {static_cast<double>(exact * (1 - 1e-9L)),
                       std::nextafter(std::nextafter(near, 0.0), 0.0),
                       std::nextafter(near, 0.0),
                       near,
                       std::nextafter(near, inf),
                       std::nextafter(std::nextafter(near, inf), inf),
                       static_cast<double>(exact * (1 + 1e-9L)),
                       static_cast<double>(exact / 2),
                       1e-300};
  for (double x : xs) {
    long double r = -1;
    const bool passes = CheckRel(g, r, x);
    if (passes) {
      EXPECT_TRUE(SameBits(r, exact)) << name << ", x " << x;
    } else {
      EXPECT_EQ(r, 0.0L) << name << ", x " << x;
    }
    // With pendant nodes a verdict within the last few bits is left open; such networks have to
    // meet only the two margins below.
    if (noPendants) {
      EXPECT_EQ(passes, exact >= x) << name << ", x " << x;
    }
    // Values at least 1e-10 below the reliability, relatively, must pass whatever the network.
    // That takes in 1 - 1e-9 and the half, but not the neighbouring doubles, which are only about
    // 1e-16 away.
    if (x <= exact * (1 - 1e-10L)) {
      EXPECT_TRUE(passes) << name << ", x " << x;
    }
    if (x >= exact * (1 + 1e-10L)) {
      EXPECT_FALSE(passes) << name << ", x " << x;
    }
  }
}

TEST(CheckRel, CumulativeAgreesWithExactAroundTheReliability) {
  const struct {
    const char* name;
    Graph g;
  } named[] = {{"K6", testing::Complete(6)},         {"K7 at 0.9", testing::Complete(7, 0.9)},
               {"cube", testing::Cube(0.7)},         {"Petersen", testing::Petersen(0.6)},
               {"4x4 grid", testing::Grid(4, 4)},    {"3x5 grid", testing::Grid(3, 5, 0.95)},
               {"ring of 9", testing::Cycle(9, 0.8)}};
  for (const auto& c : named) ExpectCumulativeAgrees(c.g, true, c.name);

  // The fixed seed repeats the same 80 networks on each run, so a trial number in a failure
  // message is enough to find its network again.
  std::mt19937 gen(47);
  for (int trial = 0; trial < 80; ++trial) {
    const int nodes = 6 + gen() % 9;
    const Graph g = testing::RandomConnected(gen, nodes, nodes + 3 + gen() % 12);
    double f = 1;
    Graph reduced;
    // Called only to learn whether g has pendant nodes: if the node count is unchanged, none was
    // removed and the strict verdict applies. The factor f is not used.
    RemovePendants(g, f, reduced);
    ExpectCumulativeAgrees(g, NodeCount(reduced) == NodeCount(g), "trial " + std::to_string(trial));
  }
}

// The required values all lie above the reliability, so each check must fail, and with fewer steps
// than the exact run on the same network. The 1.5 for Petersen is beyond any probability.
TEST(CheckRel, FailingCumulativeCheckStopsEarly) {
  const struct {
    const char* name;
    Graph g;
    double x;
  } cases[] = {{"4x4 grid, x 0.5", testing::Grid(4, 4), 0.5},
               {"K8, x 0.99", testing::Complete(8), 0.99},
               {"Petersen, x 1.5", testing::Petersen(), 1.5},
               {"cube at 0.9, x 0.999", testing::Cube(0.9), 0.999}};
  for (const auto& c : cases) {
    CheckStats exact, cumulative;
    Exact(c.g, &exact);
    long double r = -1;
    EXPECT_FALSE(CheckRel(c.g, r, c.x, &cumulative)) << c.name;
    EXPECT_LT(cumulative.FactorSteps, exact.FactorSteps) << c.name;
  }
}

// The counts are exact, so a change to the reductions or closed forms shows here even when the
// reliability stays right. A network that needs no factoring still counts 1.
TEST(CheckRel, CountsFactoringSteps) {
  const struct {
    const char* name;
    Graph g;
    std::uint64_t steps;
  } cases[] = {
      {"K5: one closed form", testing::Complete(5), 1},
      {"tree: nothing left after the pendants", testing::Star(9), 1},
      {"ring of 12: series reductions only", testing::Cycle(12), 1},
      // Contracting any link of K6 leaves five nodes; deleting it leaves six nodes again.
      {"K6", testing::Complete(6), 7},
  };
  for (const auto& c : cases) {
    CheckStats stats;
    Exact(c.g, &stats);
    EXPECT_EQ(stats.FactorSteps, c.steps) << c.name;
  }
}

// With fewer than two nodes there is nothing to disconnect, so the reliability is 1, even for a
// Graph that has no offsets at all.
TEST(CheckRel, NetworksWithoutLinksToFactor) {
  const struct {
    const char* name;
    Graph g;
  } cases[] = {{"no Start entry", Graph{}},
               {"no node", Graph{{0}, {}, {}}},
               {"one node", Graph{{0, 0}, {}, {}}}};
  for (const auto& c : cases) {
    long double r = -1;
    EXPECT_TRUE(CheckRel(c.g, r, 0)) << c.name;
    EXPECT_EQ(r, 1.0L) << c.name;
    // A required value equal to the reliability passes; only a greater one fails. The failing call
    // after it must also overwrite r with 0.
    EXPECT_TRUE(CheckRel(c.g, r, 1)) << c.name;
    EXPECT_FALSE(CheckRel(c.g, r, 1.5)) << c.name;
    EXPECT_EQ(r, 0.0L) << c.name;
  }
}

TEST(CheckRel, RefusesMalformedNetworks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 32768 offsets describe 32767 nodes, one more than allowed. The parentheses are needed: in
  // braces the two numbers would be two elements.
  Graph tooManyNodes{massiv(32768, 0), {}, {}};
  // Each link takes two entries, so 65536 entries are 32768 links. The single offset 0 does not
  // match them, yet the limit is the expected message, so the size has to be checked before the
  // offsets.
  Graph tooManyLinks{{0}, massiv(65536, 1), massiv2(65536, 0.5)};
  // Each network breaks a rule that its words identify. For example, the offsets 0, 2, 1, 2 end
  // node 2's run at 1 although it begins at 2.
  const struct {
    const char* name;
    Graph g;
    const char* words;
  } cases[] = {
      {"first offset", Graph{{1, 1}, {}, {}}, "first offset is 1"},
      {"decreasing offsets", Graph{{0, 2, 1, 2}, {2, 1}, {0.5, 0.5}}, "decrease at node 2"},
      {"last offset", Graph{{0, 1, 1}, {2, 1}, {0.5, 0.5}}, "last offset is 1"},
      {"reliabilities missing", Graph{{0, 1, 2}, {2, 1}, {0.5}}, "1 reliability entries"},
      {"neighbour 0", Graph{{0, 1, 2}, {0, 1}, {0.5, 0.5}}, "neighbour 0, outside 1..2"},
      {"neighbour 9", Graph{{0, 1, 2}, {9, 1}, {0.5, 0.5}}, "neighbour 9, outside 1..2"},
      {"loop", Graph{{0, 2, 3}, {1, 2, 1}, {0.5, 0.5, 0.5}}, "node 1 is linked to itself"},
      {"parallel links", Graph{{0, 2, 4}, {2, 2, 1, 1}, massiv2(4, 0.5)}, "neighbour 2 twice"},
      {"one-sided link", Graph{{0, 1, 2, 3}, {2, 1, 1}, massiv2(3, 0.5)},
       "1-3 is not listed in the runs of both its ends"},
      {"two reliabilities", Graph{{0, 1, 2}, {2, 1}, {0.5, 0.6}}, "two different reliabilities"},
      {"reliability above 1", Graph{{0, 1, 2}, {2, 1}, {1.5, 1.5}}, "outside 0..1"},
      {"negative reliability", Graph{{0, 1, 2}, {2, 1}, {-0.5, -0.5}}, "outside 0..1"},
      {"reliability not a number", Graph{{0, 1, 2}, {2, 1}, {nan, nan}}, "outside 0..1"},
      {"links without offsets", Graph{{}, {1}, {0.5}}, "no offsets"},
      {"32767 nodes", tooManyNodes, "32767 nodes exceed the limit of 32766 nodes"},
      {"32768 links", tooManyLinks, "32768 links exceed the limit of 32767 links"},
  };
  for (const auto& c : cases) {
    long double r = -1;
    try {
      CheckRel(c.g, r, 0);
      ADD_FAILURE() << c.name << ": no range error";
    } catch (const RangeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos)
          << c.name << ": " << e.what();
    }
    // Holds after the exception as well: r must be set to 0 before the throw, so a caller that
    // catches the error finds no stale value.
    EXPECT_EQ(r, 0.0L) << c.name;
  }
}

}  // namespace
}  // namespace netrel
