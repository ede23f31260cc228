// The estimate: its interval holds the exact value about 95 times in 100 however rare the
// failures, a seed gives the same answer on any number of threads, and the exact parts of a
// network (bridges, reductions, perfect links) stay exact.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "reliability/Evaluate.h"
#include "reliability/internal/BlockReduction.h"
#include "reliability/internal/Turnip.h"
#include "support/Errors.h"
#include "tests/reliability/IntervalCoverage.h"
#include "tests/reliability/LinkFailureNetworks.h"
#include "tests/support/Networks.h"
#include "tests/support/RationalSweep.h"

namespace netrel {
namespace {

using testing::FromFailures;
using testing::LinkList;

// 20 nodes, 30 links, every node of degree 3: an outer 5-cycle, a middle 10-cycle, an inner
// 5-cycle (star pentagon) and the spokes between them.
LinkList DodecahedronLinks() {
  LinkList links;
  for (int i = 0; i < 5; ++i) {
    links.push_back({1 + i, 1 + (i + 1) % 5});           // outer cycle
    links.push_back({1 + i, 6 + 2 * i});                 // outer to middle
    links.push_back({6 + 2 * i + 1, 16 + i});            // middle to inner
    links.push_back({16 + i, 16 + (i + 2) % 5});         // inner star
    links.push_back({6 + 2 * i, 6 + (2 * i + 1) % 10});  // middle cycle, two links per i
    links.push_back({6 + 2 * i + 1, 6 + (2 * i + 2) % 10});
  }
  return links;
}

// A backbone-like mesh of 12 nodes and 19 links: two rings joined by three cross links and a
// few chords, nodes of degree 2 to 4.
LinkList BackboneLinks() {
  return {{1, 2},   {2, 3},  {3, 4}, {4, 5}, {5, 6},  {6, 1}, {7, 8},  {8, 9},  {9, 10}, {10, 11},
          {11, 12}, {12, 7}, {1, 7}, {3, 9}, {5, 11}, {2, 5}, {8, 11}, {4, 10}, {6, 12}};
}

Graph AtFailure(int n, const LinkList& links, double q) {
  return FromFailures(n, links, std::vector<double>(links.size(), q));
}

LinkList GridLinks(int rows, int cols) { return testing::LinksOf(testing::Grid(rows, cols)); }

Graph Network(const std::string& name, double q) {
  if (name == "grid3x4") return AtFailure(12, GridLinks(3, 4), q);
  if (name == "dodecahedron") return AtFailure(20, DodecahedronLinks(), q);
  return AtFailure(12, BackboneLinks(), q);
}

// The exact value by the exact methods, a method independent of the estimate.
Evaluation Exact(const Graph& g) { return Evaluate(g, {.Method = RelMethod::Auto}); }

Evaluation Estimated(const Graph& g, std::uint64_t seed, double relError, int threads = 1) {
  EvaluationRequest request{.Method = RelMethod::Estimate};
  request.Estimate.RelError = relError;
  request.Estimate.Seed = seed;
  request.Estimate.Threads = threads;
  return Evaluate(g, request);
}

// Over 200 seeds, spread over three networks at three link failure probabilities each, the
// 95 % interval misses the exact 1 - R about 10 times; 16 misses would be a rare event
// (binomial tail below 0.05) for a sound interval.
TEST(Estimate, IntervalHoldsTheExactValueNineteenTimesInTwenty) {
  struct Case {
    std::string network;
    double q;
    Evaluation exact;
  };
  std::vector<Case> cases;
  for (const char* network : {"grid3x4", "dodecahedron", "backbone"}) {
    for (const double q : {0.1, 1e-3, 1e-5}) {
      cases.push_back({network, q, Exact(Network(network, q))});
      ASSERT_FALSE(cases.back().exact.estimate.has_value());
    }
  }
  int held = 0;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    const Case& c = cases[seed % cases.size()];
    const Evaluation e = Estimated(Network(c.network, c.q), seed, 0.1);
    ASSERT_TRUE(e.estimate.has_value());
    const EstimateReport& r = *e.estimate;
    EXPECT_LE(r.unreliabilityLow, r.unreliability);
    EXPECT_GE(r.unreliabilityHigh, r.unreliability);
    // R and 1 - R each from its own terms: they add up to 1 all the same.
    EXPECT_NEAR(static_cast<double>(r.reliability + r.unreliability), 1.0, 1e-15);
    const long double truth = c.exact.unreliability;
    if (r.unreliabilityLow <= truth && truth <= r.unreliabilityHigh) {
      ++held;
    } else {
      std::cout << "missed: " << c.network << " q " << c.q << " seed " << seed << ", exact "
                << static_cast<double>(truth) << ", estimate "
                << static_cast<double>(r.unreliability) << "\n";
    }
  }
  EXPECT_GE(held, 185);
}

// Coverage from both sides: 200 independent 95 % intervals (seeds 1..200, 500 trajectories
// each) on four small networks whose 1 - R is known exactly. The misses of sound intervals
// follow B(200, 0.05) and fall in 1..24 but with probability below 1e-4 (MissesWithin); over
// 20 000 intervals of these four networks the estimate missed 5.1 % of the time. An interval
// twice too wide misses about once in 11 000 (no miss of 200, 98 % likely), one half as wide
// about once in three (some 65 misses).
TEST(Estimate, IntervalsMissAsOftenAsTheirLevelSays) {
  const testing::MissRange range = testing::MissesWithin(200, 0.05, 1e-4);
  ASSERT_EQ(range.fewest, 1);
  ASSERT_EQ(range.most, 24);
  struct Case {
    std::string name;
    Graph g;
    long double truth = 0;
  };
  std::vector<Case> cases = {
      {"K4 at q 0.3", AtFailure(4, testing::LinksOf(testing::Complete(4)), 0.3)},
      {"cube at q 0.1", AtFailure(8, testing::LinksOf(testing::Cube()), 0.1)},
      {"Petersen at q 0.05", AtFailure(10, testing::LinksOf(testing::Petersen()), 0.05)},
      {"grid3x4 at q 0.01", AtFailure(12, GridLinks(3, 4), 0.01)},
  };
  for (Case& c : cases) c.truth = testing::SweptValue(c.g).Unreliability;
  int misses = 0;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    const Case& c = cases[seed % cases.size()];
    EvaluationRequest request{.Method = RelMethod::Estimate};
    request.Estimate = {.RelError = 0, .Samples = 500, .Seed = seed, .Threads = 1};
    const Evaluation e = Evaluate(c.g, request);
    ASSERT_TRUE(e.estimate.has_value()) << c.name;
    if (c.truth < e.estimate->unreliabilityLow || c.truth > e.estimate->unreliabilityHigh) {
      ++misses;
    }
  }
  EXPECT_GE(misses, range.fewest) << "the intervals are too wide";
  EXPECT_LE(misses, range.most) << "the intervals are too narrow";
}

TEST(Estimate, ASeedGivesTheSameAnswerOnOneAndTwoThreads) {
  const Graph g = Network("dodecahedron", 1e-3);
  const Evaluation one = Estimated(g, 7, 0.05, 1);
  const Evaluation two = Estimated(g, 7, 0.05, 2);
  ASSERT_TRUE(one.estimate && two.estimate);
  EXPECT_EQ(one.estimate->unreliability, two.estimate->unreliability);
  EXPECT_EQ(one.estimate->unreliabilityHigh, two.estimate->unreliabilityHigh);
  EXPECT_EQ(one.estimate->samples, two.estimate->samples);
  EXPECT_NE(Estimated(g, 8, 0.05, 2).estimate->unreliability, one.estimate->unreliability);
}

TEST(Estimate, SamplesAloneTakeExactlyThatMany) {
  EvaluationRequest request{.Method = RelMethod::Estimate};
  request.Estimate = {.RelError = 0, .Samples = 1234, .Seed = 3, .Threads = 2};
  const Evaluation e = Evaluate(Network("backbone", 0.1), request);
  ASSERT_TRUE(e.estimate.has_value());
  EXPECT_EQ(e.estimate->samples, 1234u);
  EXPECT_EQ(e.estimate->seed, 3u);
}

// Bridges and links of q = 0 or 1 leave nothing random: the answer is the exact one. A 4-cycle
// with a pendant link: R = p (p^4 + 4 q p^3) by hand, nothing estimated when the cycle's links
// cannot fail.
TEST(Estimate, ExactPartsStayExact) {
  const LinkList links = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {4, 5}};
  const Graph perfectCycle = FromFailures(5, links, {0, 0, 0, 0, 0.25});
  const Evaluation e = Estimated(perfectCycle, 1, 0.01);
  EXPECT_FALSE(e.estimate.has_value());
  EXPECT_DOUBLE_EQ(static_cast<double>(e.unreliability), 0.25);
  // A triangle with one link that never works is a path: R = p^2 exactly.
  const Graph triangle = FromFailures(3, {{1, 2}, {2, 3}, {1, 3}}, {0.5, 0.5, 1});
  EXPECT_DOUBLE_EQ(static_cast<double>(Estimated(triangle, 1, 0.01).reliability), 0.25);
}

// The tail at 1 of a sum of exponentials against the two-stage formula: rates a > b give
// P(T > 1) = (a e^-b - b e^-a) / (a - b), in both regimes (small rates by the chain of jumps,
// large ones by the closed form).
TEST(Estimate, TailOfTwoStagesMatchesTheFormula) {
  struct Case {
    long double a, b;
  };
  for (const Case c : {Case{3, 1}, Case{2.5L, 2.25L}, Case{5020, 20}, Case{9000, 60}}) {
    RelValue v;
    ASSERT_TRUE(SumOfExponentialsAtOne({c.a - c.b, c.b}, v));
    const long double tail = (c.a * std::exp(-c.b) - c.b * std::exp(-c.a)) / (c.a - c.b);
    EXPECT_NEAR(static_cast<double>(v.Unreliability / tail), 1.0, 1e-12) << c.a << " " << c.b;
    EXPECT_NEAR(static_cast<double>(v.R + v.Unreliability), 1.0, 1e-15);
  }
}

TEST(Estimate, OptionsOutOfRangeAreRefusedInOneLine) {
  const Graph g = Network("backbone", 0.1);
  struct Case {
    EstimateOptions options;
    const char* words;
  };
  for (const Case& c :
       {Case{{.RelError = 1.5}, "relative error"}, Case{{.RelError = -0.1}, "relative error"},
        Case{{.RelError = 0, .Samples = 0}, "neither"}}) {
    EvaluationRequest request{.Method = RelMethod::Estimate};
    request.Estimate = c.options;
    try {
      Evaluate(g, request);
      ADD_FAILURE() << "accepted " << c.words;
    } catch (const RangeError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.words), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos);
    }
  }
}

TEST(Estimate, IsNeverAnExactVerdict) {
  RelValue v;
  EXPECT_THROW(CheckRelBy(RelMethod::Estimate, Network("backbone", 0.1), v, 0), RangeError);
  EXPECT_FALSE(MethodInfoOf(RelMethod::Estimate).Exact);
  for (const RelMethod m : ExactRelMethods()) EXPECT_NE(m, RelMethod::Estimate);
}

// Where the exact parts of a network (reduction factors, other blocks) make most of its 1 - R,
// the estimated block needs only the precision that the whole answer asks: the run stops with
// the whole 1 - R to the relative error, its interval holds the exact whole value, and it takes
// far fewer trajectories than the block's own 1 - R to that precision would.
//  - grid4x4 at q = 1e-3: one block, whose four corners (two links each, about q^2 each) are
//    series reductions, exact; what remains fails through its nodes of degree 3 (about q^3).
//  - dodecahedron at q = 1e-2 (1 - R about 20 q^3 = 2e-5, its stars) with a bridge to a node of
//    its own failing with 2e-5: the bridge, exact, makes about half of the whole 1 - R, so the
//    block may have twice the relative half-width, a quarter of the trajectories.
TEST(Estimate, StopsWhenTheWholeNetworkIsKnownToThePrecision) {
  LinkList withBridge = DodecahedronLinks();
  withBridge.push_back({1, 21});
  std::vector<double> failures(30, 1e-2);
  failures.push_back(2e-5);
  struct Case {
    const char* name;
    Graph network;
    Graph block;     // the block the estimate samples
    double fewerBy;  // at least, against the block's own precision
  };
  const Case cases[] = {
      {"grid4x4", AtFailure(16, GridLinks(4, 4), 1e-3), AtFailure(16, GridLinks(4, 4), 1e-3), 10},
      {"dodecahedron and a bridge", FromFailures(21, withBridge, failures),
       AtFailure(20, DodecahedronLinks(), 1e-2), 2},
  };
  constexpr double kRelError = 0.02;
  for (const Case& c : cases) {
    const long double truth = Exact(c.network).unreliability;
    // The rule it replaces: the block's own 1 - R to the relative error.
    EstimateOptions own{.RelError = kRelError, .Threads = 1};
    const std::uint64_t ownSamples =
        EstimateByTurnip(ReduceNetwork(c.block).network, own, 1, 0).samples;
    int held = 0;
    constexpr int kSeeds = 40;
    for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
      const Evaluation e = Estimated(c.network, seed, kRelError);
      ASSERT_TRUE(e.estimate.has_value()) << c.name;
      const EstimateReport& r = *e.estimate;
      EXPECT_EQ(r.blocks, 1) << c.name;
      // The interval is that of the whole network, narrow enough for the relative error.
      const long double half = (r.unreliabilityHigh - r.unreliabilityLow) / 2;
      EXPECT_LE(half, kRelError * r.unreliability * (1 + 1e-9L)) << c.name << " seed " << seed;
      if (seed == 1) {
        EXPECT_LE(static_cast<double>(r.samples) * c.fewerBy, static_cast<double>(ownSamples))
            << c.name << ": " << r.samples << " trajectories against " << ownSamples;
      }
      if (r.unreliabilityLow <= truth && truth <= r.unreliabilityHigh) ++held;
    }
    // 95 % intervals: 34 of 40 or more but for a rare event (binomial tail about 0.01).
    EXPECT_GE(held, 34) << c.name;
  }
}

// Auto with the fallback estimates a block no exact method reaches (a 40 x 40 grid: frontier
// 40 wide) and says why; without it the block goes to the exact method as before.
TEST(Estimate, AutoFallsBackBeyondReachOnlyWhenAsked) {
  const Graph grid = testing::Grid(40, 40, 0.999);
  EXPECT_FALSE(ExactOutOfReach(grid).empty());
  EXPECT_TRUE(ExactOutOfReach(Network("dodecahedron", 0.1)).empty());
  EvaluationRequest request{.Method = RelMethod::Auto, .FallbackToEstimate = true};
  request.Estimate = {.RelError = 0, .Samples = 200, .Seed = 1, .Threads = 1};
  const Evaluation e = Evaluate(testing::Grid(40, 40, 0.999), request);
  ASSERT_TRUE(e.estimate.has_value());
  EXPECT_FALSE(e.estimate->fallbackReason.empty());
  EXPECT_EQ(e.method, RelMethod::Estimate);
  const Evaluation small = Evaluate(Network("dodecahedron", 0.1), request);
  EXPECT_FALSE(small.estimate.has_value());
  // Not asked: auto refuses the hopeless block at once, in words that say why, rather than
  // sweeping until the memory runs out; the exact value and the cumulative check alike.
  for (const double required : {0.0, 0.5}) {
    try {
      Evaluate(grid, {.Method = RelMethod::Auto, .Required = required});
      ADD_FAILURE() << "the 40 x 40 grid was not refused, required " << required;
    } catch (const RangeError& error) {
      EXPECT_THAT(error.what(), ::testing::HasSubstr("no exact method within reach of a block of"));
      EXPECT_THAT(error.what(), ::testing::HasSubstr("frontier is predicted to take"));
    }
  }
}

}  // namespace
}  // namespace netrel
