/*
 * Checks ReduceNetwork, which splits a network into a factor and a smaller network with no simple
 * reductions left. The factor carries a reliability and an unreliability, and the tests combine
 * both with the enumerated values of the remainder, then compare with the input's own values. R
 * and 1 - R are compared separately and as quotients, because either can be so tiny that an
 * absolute tolerance would hide a total loss of digits. Other tests cover the size of what
 * remains, networks that cannot connect, and invalid failure probabilities.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "reliability/internal/BlockReduction.h"
#include "support/Errors.h"
#include "tests/reliability/LinkFailureNetworks.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::FromLinks;

// R and 1 - R of the input, put together from the factor and an enumeration of what is left.
testing::StateSums Recombined(const ReducedNetwork& r) {
  const testing::StateSums rest = testing::EnumerateStates(r.network);
  // The input fails if the reduced part fails, or if that part works and the rest fails. With a
  // factor of 0.9 and 0.1 and a rest of 0.8 and 0.2, R is 0.72 and the unreliability 0.1 + 0.9 *
  // 0.2 = 0.28. Summing avoids 1 - R, which loses digits when R is near 1.
  return {r.factor.R * rest.R, r.factor.Unreliability + r.factor.R * rest.Unreliability};
}

// Every node of a reduced network has three links or more, to three different nodes.
void ExpectFixedPoint(const Graph& g, const std::string& name) {
  // A network reduced to one node has no links, so the rule of three links cannot apply to it.
  if (NodeCount(g) <= 1) return;
  for (int v = 1; v <= NodeCount(g); ++v) {
    EXPECT_GE(Degree(g, v), 3) << name << ", node " << v;
    std::vector<int> seen;
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) seen.push_back(g.Adj[k]);
    std::sort(seen.begin(), seen.end());
    // In the sorted neighbours, parallel links would stand side by side; reaching the end means
    // there are none.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << name << ", node " << v;
  }
  // The reduced network must carry a failure probability for each link entry, even where the input
  // gave only reliabilities.
  EXPECT_EQ(g.Q.size(), g.Pr.size()) << name;
}

// Two hubs joined by `paths` chains of `length` links each.
testing::LinkList Theta(int paths, int length, int& n) {
  // The hubs are nodes 1 and 2, and each chain adds length - 1 inner nodes. The node count is
  // returned through n: Theta(4, 2) gives 6 nodes and 8 links, Theta(3, 7) gives 20 nodes and 21
  // links.
  testing::LinkList links;
  n = 2;
  for (int p = 0; p < paths; ++p) {
    int previous = 1;
    // Each pass links the chain's end to a fresh node, and the loop's increment then makes that
    // node the new end. With length 1 the loop does not run and the hubs are linked directly.
    for (int i = 1; i < length; ++i, previous = n) links.push_back({previous, ++n});
    links.push_back({2, previous});
  }
  return links;
}

// K4 with every link split into a chain of `length` links.
testing::LinkList SplitK4(int length, int& n) {
  // Nodes 1 to 4 are the corners, and each of the six links gets length - 1 inner nodes.
  // SplitK4(2) thus has 10 nodes and 12 links, SplitK4(5) has 28 nodes and 30 links.
  testing::LinkList links;
  n = 4;
  for (int a = 1; a <= 4; ++a) {
    for (int b = a + 1; b <= 4; ++b) {
      int previous = a;
      for (int i = 1; i < length; ++i, previous = n) links.push_back({previous, ++n});
      links.push_back({previous, b});
    }
  }
  return links;
}

TEST(ReduceNetwork, KeepsReliabilityAndItsComplement) {
  int thetaNodes = 0, splitNodes = 0, longNodes = 0;
  const testing::LinkList theta = Theta(4, 2, thetaNodes);  // 8 links, 4 parallel after folds
  const testing::LinkList split = SplitK4(2, splitNodes);   // 12 links, K4 after folds
  const testing::LinkList longTheta = Theta(3, 7, longNodes);
  // A 6-cycle 1..6 with chords 1-4 and 2-5: folds leave parallel links to merge.
  const testing::LinkList chorded = {{1, 2}, {2, 3}, {3, 4}, {4, 5},
                                     {5, 6}, {1, 6}, {1, 4}, {2, 5}};
  const struct {
    const char* name;
    Graph g;
  } cases[] = {
      {"triangle at 0.999", testing::Cycle(3, 0.999)},
      {"four chains of two at 0.999 between two hubs", FromLinks(thetaNodes, theta, 0.999)},
      {"K4 with split links at 0.9", FromLinks(splitNodes, split, 0.9)},
      {"three chains of seven at 0.5", FromLinks(longNodes, longTheta, 0.5)},
      {"chorded cycle given by q = 1e-9",
       testing::FromFailures(6, chorded, std::vector<double>(chorded.size(), 1e-9))},
      {"chorded cycle, mixed q",
       testing::FromFailures(6, chorded, {1e-9, 0.5, 1e-3, 0.25, 0.999, 1e-12, 0.1, 0.7})},
      {"Petersen, nothing to reduce", testing::Petersen(0.8)},
      {"K4 with a tail",
       FromLinks(5, {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}, {4, 5}}, 0.3)},
  };
  for (const auto& c : cases) {
    const testing::StateSums truth = testing::EnumerateStates(c.g);
    const ReducedNetwork reduced = ReduceNetwork(c.g);
    const testing::StateSums got = Recombined(reduced);
    EXPECT_NEAR(static_cast<double>(got.R / truth.R), 1.0, 1e-13) << c.name;
    // For the chorded cycle at q = 1e-9 the unreliability is about 2e-18, from the link pairs at
    // nodes 3 and 6. Taken as 1 - R in double it would come out as 0, so the complement has to be
    // carried through each reduction on its own.
    EXPECT_NEAR(static_cast<double>(got.Unreliability / truth.Unreliability), 1.0, 1e-13) << c.name;
    ExpectFixedPoint(reduced.network, c.name);
  }
}

TEST(ReduceNetwork, ShrinksToTheMeshedCore) {
  int n = 0;
  const testing::LinkList split = SplitK4(5, n);
  const struct {
    const char* name;
    Graph g;
    // What must remain after the reduction. One node and no link means the whole result has moved
    // into the factor; Petersen has three links at each node and no parallel ones, so it stays as
    // it is.
    int nodes, links;
  } cases[] = {
      // Every chain of a split K4 folds into one link of K4.
      {"K4 with split links", FromLinks(n, split, 0.5), 4, 6},
      {"cycle of 50", testing::Cycle(50), 1, 0},
      {"path of 50", testing::Path(50), 1, 0},
      {"Petersen", testing::Petersen(), 10, 15},
  };
  for (const auto& c : cases) {
    const ReducedNetwork r = ReduceNetwork(c.g);
    EXPECT_EQ(NodeCount(r.network), c.nodes) << c.name;
    EXPECT_EQ(LinkCount(r.network), c.links) << c.name;
  }
}

TEST(ReduceNetwork, LongCyclesKeepTinyValues) {
  const struct {
    const char* name;
    int m;
    double q;
    // A reliability of 1 - 1e-9 stored as a double recovers q to only about 7 digits, too few for
    // the 1e-13 asked below. Small q are therefore given directly.
    bool byQ;  // given by Q rather than by Pr
  } cases[] = {
      {"200 links at 0.5: R about 1.3e-58", 200, 0.5, false},
      {"100 links given by q = 1e-9: 1 - R about 5e-15", 100, 1e-9, true},
      {"1000 links at 0.999", 1000, 0.001, true},
  };
  for (const auto& c : cases) {
    testing::LinkList links;
    // v % m + 1 is the next node round the cycle and leads from m back to 1; min and max put the
    // smaller number first, so the closing link is 1-m.
    for (int v = 1; v <= c.m; ++v)
      links.push_back({std::min(v, v % c.m + 1), std::max(v, v % c.m + 1)});
    const Graph g = c.byQ ? testing::FromFailures(c.m, links, std::vector<double>(c.m, c.q))
                          : FromLinks(c.m, links, 1 - c.q);
    // A cycle stays connected while at most one link fails, which gives a closed form. Enumerating
    // the states of 100 links or more would be out of reach.
    const testing::StateSums truth =
        testing::CycleByHand(c.m, 1 - static_cast<long double>(c.q), c.q);
    const ReducedNetwork r = ReduceNetwork(g);
    // With a single node left the factor alone is the result, so it is compared directly without
    // recombining.
    ASSERT_EQ(NodeCount(r.network), 1) << c.name;
    EXPECT_NEAR(static_cast<double>(r.factor.R / truth.R), 1.0, 1e-13) << c.name;
    EXPECT_NEAR(static_cast<double>(r.factor.Unreliability / truth.Unreliability), 1.0, 1e-13)
        << c.name;
  }
}

TEST(ReduceNetwork, NetworksThatCannotConnect) {
  const struct {
    const char* name;
    Graph g;
  } cases[] = {
      {"a node whose two links never work",
       FromLinks(4, {{1, 2}, {2, 3}, {3, 4}, {1, 4}}, {0, 0, 0.5, 0.5})},
      {"a pendant link that never works", FromLinks(3, {{1, 2}, {2, 3}}, {0.5, 0})},
      {"two pieces", FromLinks(6, {{1, 2}, {2, 3}, {1, 3}, {4, 5}, {5, 6}, {4, 6}})},
  };
  for (const auto& c : cases) {
    const ReducedNetwork r = ReduceNetwork(c.g);
    // The zero may sit in the factor or in the remaining network; only the product is fixed. Both
    // comparisons are exact, since an impossible connection must not leave a rounding residue.
    EXPECT_EQ(r.factor.R * testing::EnumerateStates(r.network).R, 0) << c.name;
    EXPECT_EQ(
        r.factor.Unreliability + r.factor.R * testing::EnumerateStates(r.network).Unreliability, 1)
        << c.name;
  }
}

TEST(ReduceNetwork, RandomNetworksWithChainsMatchEnumeration) {
  std::mt19937 gen(4321);
  for (int trial = 0; trial < 60; ++trial) {
    // The sizes cycle through 4 to 12 nodes, small enough to enumerate the states of each network
    // as the reference.
    const int nodes = 4 + trial % 9;
    const Graph g = testing::RandomConnected(gen, nodes, nodes + 1 + trial % 6);
    const testing::StateSums truth = testing::EnumerateStates(g);
    const ReducedNetwork r = ReduceNetwork(g);
    const testing::StateSums got = Recombined(r);
    EXPECT_NEAR(static_cast<double>(got.R / truth.R), 1.0, 1e-13) << "trial " << trial;
    EXPECT_NEAR(static_cast<double>(got.Unreliability / truth.Unreliability), 1.0, 1e-13)
        << "trial " << trial;
    ExpectFixedPoint(r.network, "trial " + std::to_string(trial));
  }
}

TEST(ReduceNetwork, RefusesFailureProbabilitiesThatBreakTheModel) {
  // Three links give six entries in Q, one at each end of each link. The copies below each spoil
  // one thing: an entry dropped, which leaves 5 for 6, a value above 1, and a value that is not a
  // number.
  const Graph triangle = testing::FromFailures(3, {{1, 2}, {2, 3}, {1, 3}}, {0.1, 0.2, 0.3});
  Graph shortQ = triangle, high = triangle, notANumber = triangle;
  shortQ.Q.pop_back();
  high.Q[2] = 1.5;
  notANumber.Q[0] = std::nan("");
  const struct {
    const char* name;
    Graph g;
    const char* words;
  } cases[] = {
      {"one failure probability short", shortQ, "5 failure probabilities for 6 link entries"},
      {"above 1", high, "failure probability 1.5"},
      {"not a number", notANumber, "outside 0..1"},
  };
  for (const auto& c : cases) {
    try {
      ReduceNetwork(c.g);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.name;
    } catch (const RangeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace netrel
