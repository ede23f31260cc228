// CheckRel factors in place; CheckRelStepByStep builds every network afresh from the public
// routines. Both build the same networks and choose the same links, so they take the same
// number of steps and agree on the reliability, for exact and cumulative checks, on networks
// well beyond the corpus. Their values differ in the last bits: CheckRel sums the connected
// mass, the step-by-step check subtracts the failed mass from 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "reliability/AllTReliabCalculation.h"
#include "reliability/internal/Frontier.h"
#include "support/Errors.h"
#include "tests/reliability/ExactValues.h"
#include "tests/reliability/RandomNetworks.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::FromLinks;
using testing::LinkList;

bool SameBits(long double a, long double b) {
  return std::memcmp(&a, &b, 10) == 0;  // the 80 bits of the value, not the padding
}

// The step-by-step value is 1 minus the failed mass: it errs by a few units of 2^-64 however
// small the reliability is.
void ExpectClose(long double fast, long double reference, const std::string& what) {
  const long double tolerance = 1e-13L * std::fabs(reference) + 1e-17L;
  EXPECT_NEAR(static_cast<double>(fast), static_cast<double>(reference),
              static_cast<double>(tolerance))
      << what;
}

// Compares both checks at one required value x far from the reliability: the same verdict and
// the same value. A check that passes has run the whole tree, so both took the same steps; one
// that fails may stop later than the step-by-step one, which stops as soon as its bound is
// below x, where CheckRel waits until the bound is below by more than its rounding error.
void ExpectSameCheck(const Graph& g, double x, const std::string& name) {
  long double fast = -1, reference = -1;
  CheckStats fastStats, referenceStats;
  const bool fastPasses = CheckRel(g, fast, x, &fastStats);
  const bool referencePasses = CheckRelStepByStep(g, reference, x, &referenceStats);
  EXPECT_EQ(fastPasses, referencePasses) << name << ", x " << x;
  ExpectClose(fast, reference, name + ", x " + std::to_string(x));
  if (referencePasses) {
    EXPECT_EQ(fastStats.FactorSteps, referenceStats.FactorSteps) << name << ", x " << x;
  } else {
    EXPECT_GE(fastStats.FactorSteps, referenceStats.FactorSteps) << name << ", x " << x;
  }
}

// The exact check, then required values around the reliability and far from it: the
// cumulative checks that pass run to the end with the exact value to the bit, the failing
// ones stop at different depths. At a required value within rounding of the reliability (the
// step-by-step bound errs by up to about 1e-16 absolute) CheckRel's verdict follows its own
// exact value, and it stops only once the bound is below by more than its rounding error.
void ExpectSameChecks(const Graph& g, const std::string& name) {
  ExpectSameCheck(g, 0, name);
  long double exact = -1;
  ASSERT_TRUE(CheckRel(g, exact, 0)) << name;
  const double near = static_cast<double>(exact);
  const double xs[] = {std::nextafter(near, 0.0),
                       near,
                       std::nextafter(near, 2.0),
                       static_cast<double>(exact / 2),
                       static_cast<double>(exact * 0.999L),
                       static_cast<double>(exact * 1.001L),
                       static_cast<double>((1 + exact) / 2),
                       1.0,
                       1.5,
                       -0.25};
  for (double x : xs) {
    if (std::fabs(x - exact) > 1e-12L) {
      ExpectSameCheck(g, x, name);
      continue;
    }
    long double r = -1;
    const bool passes = CheckRel(g, r, x);
    EXPECT_EQ(passes, exact >= x) << name << ", x " << x;
    EXPECT_TRUE(SameBits(r, passes ? exact : 0.0L)) << name << ", x " << x;
  }
}

// The same network with every run in a random order: runs need not be sorted, and the order
// decides the link choice.
Graph ShuffledRuns(Graph g, std::mt19937& gen) {
  for (int v = 1; v <= NodeCount(g); ++v) {
    for (int k = g.Start[v] - 1; k > g.Start[v - 1]; --k) {
      const int other = g.Start[v - 1] + static_cast<int>(gen() % (k - g.Start[v - 1] + 1));
      std::swap(g.Adj[k], g.Adj[other]);
      std::swap(g.Pr[k], g.Pr[other]);
    }
  }
  return g;
}

// Reliabilities that test the arithmetic: links that always or never work, values close to
// 0 and 1, and values without a short binary form.
double UnusualReliability(std::mt19937& gen) {
  const double values[] = {0.0, 1.0, 1e-9, 1 - 1e-9, 0.1, 0.3, 2.0 / 3, 0.999};
  return values[gen() % 8];
}

// C(k) x K2: 2k nodes of degree 3, no series reduction at the start, a deep factoring tree.
Graph Prism(int k, double p = 0.5) {
  LinkList links;
  for (int i = 1; i <= k; ++i) {
    links.push_back({i, i % k + 1});
    links.push_back({k + i, k + i % k + 1});
    links.push_back({i, k + i});
  }
  return FromLinks(2 * k, links, p);
}

// A hub linked to every node of a cycle.
Graph Wheel(int spokes, double p = 0.5) {
  LinkList links;
  for (int i = 2; i <= spokes + 1; ++i) {
    links.push_back({1, i});
    links.push_back({i, i == spokes + 1 ? 2 : i + 1});
  }
  return FromLinks(spokes + 1, links, p);
}

TEST(FastFactoring, NamedNetworks) {
  const struct {
    const char* name;
    Graph g;
  } cases[] = {
      {"K6", testing::Complete(6)},
      {"K7 at 0.9", testing::Complete(7, 0.9)},
      {"K8 at 0.3", testing::Complete(8, 0.3)},
      {"cube", testing::Cube()},
      {"Petersen at 0.7", testing::Petersen(0.7)},
      {"4x5 grid", testing::Grid(4, 5)},
      {"3x7 grid at 0.95", testing::Grid(3, 7, 0.95)},
      {"prism of 9", Prism(9)},
      {"prism of 12 at 0.8", Prism(12, 0.8)},
      {"wheel of 12", Wheel(12)},
      {"ring of 30", testing::Cycle(30, 0.99)},
      {"star of 40", testing::Star(40, 0.9)},
      {"K6 with every link working", testing::Complete(6, 1.0)},
      {"K7 with no link working", testing::Complete(7, 0.0)},
  };
  for (const auto& c : cases) ExpectSameChecks(c.g, c.name);
}

// About a quarter of the links of g get an unusual reliability.
void MixInUnusualReliabilities(Graph& g, std::mt19937& gen) {
  for (int v = 1; v <= NodeCount(g); ++v) {
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      if (g.Adj[k] > v && gen() % 4 == 0) {
        const double p = UnusualReliability(gen);
        g.Pr[k] = p;
        g.Pr[FindLink(g, g.Adj[k], v)] = p;
      }
    }
  }
}

TEST(FastFactoring, RandomNetworks) {
  std::mt19937 gen(20240607);
  for (int trial = 0; trial < 150; ++trial) {
    const int nodes = 6 + static_cast<int>(gen() % 17);
    const int links = nodes + 1 + static_cast<int>(gen() % (nodes / 2 + 6));
    Graph g = testing::RandomConnected(gen, nodes, links);
    if (trial % 3 == 1) g = ShuffledRuns(g, gen);
    if (trial % 5 == 2) MixInUnusualReliabilities(g, gen);
    ExpectSameChecks(g, "trial " + std::to_string(trial) + ", " + std::to_string(nodes) +
                            " nodes, " + std::to_string(LinkCount(g)) + " links");
  }
}

// Random networks from one seed with their runs shuffled, every other one with unusual
// reliabilities: `fewest` nodes and up to `sizes - 1` more, links drawn by `linksFor`.
void ExpectSameOnShuffledNetworks(std::uint32_t seed, int trials, int fewest, int sizes,
                                  int (*linksFor)(int nodes, std::mt19937& gen),
                                  const std::string& label) {
  std::mt19937 gen(seed);
  for (int trial = 0; trial < trials; ++trial) {
    const int nodes = fewest + static_cast<int>(gen() % sizes);
    const int links = linksFor(nodes, gen);
    Graph g = ShuffledRuns(testing::RandomConnected(gen, nodes, links), gen);
    if (trial % 2 == 1) MixInUnusualReliabilities(g, gen);
    ExpectSameChecks(g, label + " trial " + std::to_string(trial) + ", " + std::to_string(nodes) +
                            " nodes, " + std::to_string(LinkCount(g)) + " links");
  }
}

TEST(FastFactoring, DenseSmallNetworks) {
  // Six to ten nodes with most pairs linked: the smallest networks are factored on tables,
  // where contractions merge many links and series reductions meet existing links.
  ExpectSameOnShuffledNetworks(
      7, 120, 6, 5,
      [](int nodes, std::mt19937& gen) {
        const int pairs = nodes * (nodes - 1) / 2;
        return nodes + 2 + static_cast<int>(gen() % (pairs - nodes - 1));
      },
      "dense");
}

TEST(FastFactoring, SmallSparseNetworks) {
  // Seven to twelve nodes, sparse enough that deletions leave nodes of degree 2 whose
  // neighbours are linked already: the combined link keeps its places in their runs, and now
  // and then that order decides a later link choice.
  ExpectSameOnShuffledNetworks(
      7, 1000, 7, 6,
      [](int nodes, std::mt19937& gen) {
        return nodes + 1 + static_cast<int>(gen() % (nodes + 2));
      },
      "sparse");
}

TEST(FastFactoring, SeededNetworksOfTheDesign) {
  // Links at 0.5 as the genetic design builds them, larger than the corpus.
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    const int nodes = 16 + static_cast<int>(seed % 7);
    const int links = nodes + 12 + static_cast<int>(seed % 5);
    ExpectSameChecks(testing::SeededNetwork(seed * 7919, nodes, links),
                     "seed " + std::to_string(seed));
  }
}

TEST(FastFactoring, ChecksOnSeveralThreadsKeepTheirBits) {
  // Every thread has buffers of its own; networks of different sizes make them grow.
  std::vector<Graph> networks;
  std::mt19937 gen(99);
  for (int i = 0; i < 24; ++i) {
    const int nodes = 7 + static_cast<int>(gen() % 12);
    networks.push_back(testing::RandomConnected(gen, nodes, nodes + 4 + gen() % 8));
  }
  std::vector<long double> alone(networks.size());
  for (std::size_t i = 0; i < networks.size(); ++i) CheckRel(networks[i], alone[i], 0);
  std::vector<long double> together[2];
  auto run = [&networks](std::vector<long double>& results) {
    results.resize(networks.size());
    for (int round = 0; round < 3; ++round) {
      for (std::size_t i = 0; i < networks.size(); ++i) CheckRel(networks[i], results[i], 0);
    }
  };
  std::thread first(run, std::ref(together[0])), second(run, std::ref(together[1]));
  first.join();
  second.join();
  for (std::size_t i = 0; i < networks.size(); ++i) {
    EXPECT_TRUE(SameBits(together[0][i], alone[i])) << "network " << i;
    EXPECT_TRUE(SameBits(together[1][i], alone[i])) << "network " << i;
  }
}

TEST(FastFactoring, AddsToTheStepsAlreadyCounted) {
  CheckStats stats;
  stats.FactorSteps = 5;
  long double r = 0;
  CheckRel(testing::Complete(6), r, 0, &stats);
  EXPECT_EQ(stats.FactorSteps, 12u);
}

// Links that state their failure probability q = 1e-6 beside p: 1 - 0.999999 is 1e-6 only to
// about 1e-10 relative, so 1 - R keeps its digits only when the factoring takes q as given,
// through the pendant removal, the series reductions and the parallel links of a contraction.
TEST(FastFactoring, FailureProbabilitiesGivenBesideReliabilities) {
  const long double q = 1e-6L, p = 1 - q;
  // A cycle of 6 fails when two links or more fail.
  long double cycle = 0, binomial = 1;
  for (int k = 1; k <= 6; ++k) {
    binomial = binomial * (6 - k + 1) / k;  // C(6, k)
    if (k >= 2)
      cycle += binomial * std::pow(q, static_cast<long double>(k)) * std::pow(p, 6.0L - k);
  }
  // A triangle with a pendant link: the pendant fails, or it works and two triangle links fail.
  const long double tail = q + p * (3 * q * q * p + q * q * q);
  const struct {
    const char* name;
    Graph g;
    long double unreliability;
  } cases[] = {
      {"cycle of 6", testing::WithFailure(testing::Cycle(6), 1e-6), cycle},
      {"triangle with a tail",
       testing::WithFailure(FromLinks(4, {{1, 2}, {1, 3}, {2, 3}, {3, 4}}), 1e-6), tail},
      {"K7", testing::WithFailure(testing::Complete(7), 1e-6),
       testing::CompleteByRecurrence(7, q).Unreliability},
      {"K9", testing::WithFailure(testing::Complete(9), 1e-6),
       testing::CompleteByRecurrence(9, q).Unreliability},
  };
  for (const auto& c : cases) {
    RelValue v;
    ASSERT_TRUE(CheckRel(c.g, v, 0)) << c.name;
    EXPECT_NEAR(static_cast<double>(v.Unreliability), static_cast<double>(c.unreliability),
                static_cast<double>(1e-12L * c.unreliability))
        << c.name;
    EXPECT_NEAR(static_cast<double>(v.R), static_cast<double>(1 - c.unreliability), 1e-15)
        << c.name;
  }
}

TEST(CheckNetwork, RefusesFailureProbabilitiesThatDoNotFit) {
  Graph shortQ = testing::Cycle(4);
  shortQ.Q.assign(3, 0.5);
  Graph outside = testing::WithFailure(testing::Cycle(4), 0.5);
  outside.Q[2] = 1.5;
  const struct {
    const char* name;
    Graph g;
    const char* words;
  } cases[] = {
      {"too few", shortQ, "8 neighbour entries, but 3 failure probabilities"},
      {"outside 0..1", outside, "failure probability 1.5"},
  };
  for (const auto& c : cases) {
    try {
      CheckNetwork(c.g);
      ADD_FAILURE() << c.name;
    } catch (const RangeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}

TEST(CheckNetwork, AcceptsWellFormedNetworks) {
  const Graph cases[] = {Graph{}, Graph{{0}, {}, {}}, Graph{{0, 0}, {}, {}}, testing::Complete(5),
                         FromLinks(4, {{1, 2}, {3, 4}})};
  for (const Graph& g : cases) EXPECT_NO_THROW(CheckNetwork(g));
}

// A star of 40 nodes (a hub with many links takes the other way of matching the runs) with
// the reliability at the hub's end of two links changed, or a link dropped from a leaf's run.
Graph BrokenStar(bool dropEntry) {
  Graph g = testing::Star(40);
  g.Pr[FindLink(g, 1, 7)] = 0.25;  // link 1-7: two reliabilities
  if (!dropEntry) {
    g.Pr[FindLink(g, 1, 5)] = 0.75;  // link 1-5 too: it comes first
    return g;
  }
  // Node 3 forgets the hub: link 1-3 is listed once, and comes first.
  const int k = FindLink(g, 3, 1);
  g.Adj.erase(g.Adj.begin() + k);
  g.Pr.erase(g.Pr.begin() + k);
  for (int v = 3; v <= NodeCount(g); ++v) --g.Start[v];
  return g;
}

TEST(CheckNetwork, NamesTheFirstFaultyLinkOfALargeRun) {
  const struct {
    const char* name;
    Graph g;
    const char* words;
  } cases[] = {
      {"two reliabilities", BrokenStar(false), "1-5 has two different reliabilities"},
      {"listed once", BrokenStar(true), "1-3 is not listed in the runs of both its ends"},
  };
  for (const auto& c : cases) {
    for (const bool stepByStep : {false, true}) {
      try {
        long double r = 0;
        stepByStep ? CheckRelStepByStep(c.g, r, 0) : CheckRel(c.g, r, 0);
        ADD_FAILURE() << c.name << ": no range error";
      } catch (const RangeError& e) {
        EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos)
            << c.name << (stepByStep ? ", step by step: " : ": ") << e.what();
      }
    }
  }
  EXPECT_NO_THROW(CheckNetwork(testing::Star(40)));
}

TEST(CheckNetwork, EveryCheckRefusesMalformedNetworksAlike) {
  const struct {
    const char* name;
    Graph g;
    const char* words;
  } cases[] = {
      {"neighbour outside", Graph{{0, 1, 2}, {9, 1}, {0.5, 0.5}}, "neighbour 9, outside 1..2"},
      {"one-sided link", Graph{{0, 1, 2, 3}, {2, 1, 1}, {0.5, 0.5, 0.5}}, "runs of both its ends"},
      {"loop", Graph{{0, 2, 3}, {1, 2, 1}, {0.5, 0.5, 0.5}}, "linked to itself"},
      {"neighbour twice", Graph{{0, 2, 4}, {2, 2, 1, 1}, {0.5, 0.5, 0.5, 0.5}},
       "node 1 lists the neighbour 2 twice"},
      {"last offset", Graph{{0, 1, 1}, {2, 1}, {0.5, 0.5}}, "last offset is 1"},
      {"reliability above 1", Graph{{0, 1, 2}, {2, 1}, {1.5, 1.5}}, "outside 0..1"},
      // Two faults: the pair that comes first is named.
      {"1-3 differs, 2-4 one-sided", Graph{{0, 1, 2, 3, 3}, {3, 4, 1}, {0.5, 0.5, 0.6}},
       "1-3 has two different reliabilities"},
      {"1-4 one-sided, 2-3 differs", Graph{{0, 1, 2, 3, 3}, {4, 3, 2}, {0.5, 0.5, 0.7}},
       "1-4 is not listed in the runs of both its ends"},
  };
  // The step-by-step check tests its input by sorting the links, the others by lookups.
  using Check = bool (*)(const Graph&, long double&, double, CheckStats*);
  const struct {
    const char* name;
    Check check;
  } methods[] = {
      {"CheckRel", CheckRel},
      {"CheckRelStepByStep", CheckRelStepByStep},
      {"FrontierRel",
       [](const Graph& g, long double& r, double x, CheckStats*) { return FrontierRel(g, r, x); }},
  };
  for (const auto& c : cases) {
    for (const auto& [method, check] : methods) {
      try {
        long double r = 0;
        check(c.g, r, 0, nullptr);
        ADD_FAILURE() << c.name << ", " << method << ": no range error";
      } catch (const RangeError& e) {
        EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos)
            << c.name << ", " << method << ": " << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace netrel
