// The recurrence over node sets: dense networks against the complete networks' own recurrence
// and against factoring, its refusal where R is small, and its limits.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "reliability/AllTReliabCalculation.h"
#include "reliability/internal/SubsetRecurrence.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "tests/reliability/ExactValues.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

// The tolerance scales with the true value, so a tiny 1 - R is held to its leading digits too;
// where the truth is 0, only 0 passes.
void ExpectRelative(long double value, long double truth, const std::string& what) {
  EXPECT_NEAR(static_cast<double>(value), static_cast<double>(truth),
              static_cast<double>(1e-12L * truth))
      << what;
}

TEST(SubsetRecurrence, CompleteNetworksMatchTheirRecurrence) {
  const struct {
    int n;
    double q;
    // Whether q is stored beside p. Rounding 1 - 1e-6 to a double can shift it by about 5e-17, a
    // relative error near 5e-11 in a q recovered from it, too much for the 1e-12 asked here. In
    // K12 the likeliest failure cuts off one of 12 nodes by its 11 links, hence 12 * (1e-6)^11.
    bool besideP;
  } cases[] = {{12, 0.5, false},
               {14, 0.5, false},
               {13, 0.3, false},
               {12, 1e-6, true},  // 1 - R about 12e-66: its digits come from q as given
               {10, 0.001, true}};
  for (const auto& c : cases) {
    const Graph g = c.besideP ? testing::WithFailure(testing::Complete(c.n), c.q)
                              : testing::Complete(c.n, 1 - c.q);
    const RelValue truth = testing::CompleteByRecurrence(c.n, c.q);
    RelValue v;
    // The term count fixes the amount of work: for K10 it is 3^9 - 2^9 = 19683 - 512 = 19171.
    SubsetStats stats;
    ASSERT_TRUE(SubsetRel(g, v, 0, &stats));
    const std::string what = "K" + std::to_string(c.n) + " q " + std::to_string(c.q);
    ExpectRelative(v.R, truth.R, what);
    ExpectRelative(v.Unreliability, truth.Unreliability, what);
    // The bound that the calculation reports for itself must be as tight as the tolerance used
    // against the truth.
    EXPECT_LE(stats.ErrorBound, 1e-12L * v.R) << what;
    // 3^(n-1) pairs (T, U), minus the empty U of every T.
    EXPECT_EQ(stats.Terms,
              static_cast<std::uint64_t>(std::pow(3.0, c.n - 1) - std::pow(2.0, c.n - 1)))
        << what;
  }
}

// Dense networks with a reliability per link, links at 0 and 1 among them, against factoring.
TEST(SubsetRecurrence, MixedLinksMatchFactoring) {
  std::mt19937 gen(77);
  for (int trial = 0; trial < 12; ++trial) {
    const int n = 8 + trial % 4;
    Graph g = testing::RandomConnected(gen, n, n * (n - 1) / 2 - trial);
    for (int v = 1; v <= n; ++v) {  // every link 0.6 .. 0.99, some pinned to 0 or 1, both ends
      for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
        const int w = g.Adj[k];
        // Built from the smaller end first, so both entries of a link get the same number and
        // hence the same reliability. Link 1-2 gives 33, a multiple of 11, and is set to 1; link
        // 1-8 gives 39, a multiple of 13, and is set to 0; link 1-3 gives 34 and gets 0.94. The
        // test for 11 comes first and wins where both divide.
        const int pair = v < w ? v * 31 + w : w * 31 + v;
        g.Pr[k] = pair % 11 == 0 ? 1.0 : pair % 13 == 0 ? 0.0 : 0.6 + (pair % 40) / 100.0;
      }
    }
    RelValue bySubsets, byFactoring;
    ASSERT_TRUE(CheckRel(g, byFactoring, 0));
    ASSERT_TRUE(SubsetRel(g, bySubsets, 0)) << "trial " << trial;
    ExpectRelative(bySubsets.R, byFactoring.R, "trial " + std::to_string(trial));
    ExpectRelative(bySubsets.Unreliability, byFactoring.Unreliability,
                   "trial " + std::to_string(trial));
  }
}

// The same refusal takes two forms: TrySubsetRel returns false and leaves the value alone,
// SubsetRel throws. The start value -1 can be no probability, so any write would show.
TEST(SubsetRecurrence, SmallReliabilityIsRefused) {
  const Graph g = testing::Complete(12, 0.02);  // R about 1e-7
  RelValue v{-1, -1};
  EXPECT_FALSE(TrySubsetRel(g, v));
  EXPECT_EQ(v.R, -1);  // untouched
  try {
    SubsetRel(g, v, 0);
    ADD_FAILURE();
  } catch (const RangeError& e) {
    EXPECT_NE(std::string(e.what()).find("too small"), std::string::npos) << e.what();
  }
}

// An R of exactly 0 is an answer and not a refusal for being small: TrySubsetRel must return true
// for networks that cannot connect. Results are compared without tolerance.
TEST(SubsetRecurrence, CertainNetworksAndNetworksInPieces) {
  const struct {
    const char* name;
    Graph g;
    RelValue exact;
  } cases[] = {
      {"every link at 1", testing::Complete(9, 1.0), {1, 0}},
      {"no link works", testing::Complete(9, 0.0), {0, 1}},
      {"two pieces",
       testing::FromLinks(6, {{1, 2}, {2, 3}, {1, 3}, {4, 5}, {5, 6}, {4, 6}}),
       {0, 1}},
      {"one node", Graph{{0, 0}, {}, {}}, {1, 0}},
  };
  for (const auto& c : cases) {
    // Neither -1 can pass for a result, so both fields have to be written.
    RelValue v{-1, -1};
    ASSERT_TRUE(TrySubsetRel(c.g, v)) << c.name;
    EXPECT_EQ(v.R, c.exact.R) << c.name;
    EXPECT_EQ(v.Unreliability, c.exact.Unreliability) << c.name;
  }
}

// Three separate reasons to end early: too many nodes, too little memory, and a request to stop.
// The first two raise RangeError and are told apart by their message.
TEST(SubsetRecurrence, LimitsAndStop) {
  RelValue v;
  try {
    SubsetRel(testing::Complete(25), v, 0);
    ADD_FAILURE();
  } catch (const RangeError& e) {
    EXPECT_NE(std::string(e.what()).find("25 nodes"), std::string::npos) << e.what();
  }
  // The limit outlives the call that sets it, so the old value is kept and put back. That has to
  // happen before the stop check, which must end with Stopped and not with a memory error.
  const std::size_t limit = MemoryLimit();
  SetMemoryLimit(std::size_t{1} << 20);
  try {
    SubsetRel(testing::Complete(20), v, 0);
    ADD_FAILURE();
  } catch (const RangeError& e) {
    EXPECT_NE(std::string(e.what()).find("memory limit"), std::string::npos) << e.what();
  }
  SetMemoryLimit(limit);
  StopSignal stop;
  // Requested before the calculation starts, so the outcome does not depend on timing. The signal
  // is declared before the scope that points to it and therefore outlives it.
  stop.Request();
  StopScope scope(&stop);
  EXPECT_THROW(SubsetRel(testing::Complete(14), v, 0), Stopped);
}

}  // namespace
}  // namespace netrel
