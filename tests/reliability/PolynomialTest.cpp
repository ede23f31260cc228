// The reliability polynomial of multigraphs against an enumeration of every set of links, by
// both sweeps; its reach, its memory limit and its stop, none of them timed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "graph/Connectivity.h"
#include "reliability/Polynomial.h"
#include "reliability/internal/Frontier.h"
#include "reliability/internal/TerminalSweep.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using ::testing::HasSubstr;
using testing::LinkList;

// A network whose runs list each node's links in the order of links, parallel ones not next to
// one another where the list does not put them so (as the reader gives a file's links).
Graph InListOrder(int n, const LinkList& links) {
  std::vector<std::vector<int>> runs(static_cast<std::size_t>(n) + 1);
  for (const auto& [a, b] : links) {
    runs[static_cast<std::size_t>(a)].push_back(b);
    runs[static_cast<std::size_t>(b)].push_back(a);
  }
  Graph g;
  g.Start.assign(1, 0);
  for (int v = 1; v <= n; ++v) {
    for (const int w : runs[static_cast<std::size_t>(v)])
      g.Adj.push_back(static_cast<std::uint16_t>(w));
    g.Start.push_back(static_cast<std::uint16_t>(g.Adj.size()));
  }
  g.Pr.assign(g.Adj.size(), 0.5);
  return g;
}

int Find(std::vector<int>& parent, int x) {
  while (parent[static_cast<std::size_t>(x)] != x) {
    x = parent[static_cast<std::size_t>(x)] =
        parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
  }
  return x;
}

// N_k by enumeration of every subset of the list's links (each parallel link on its own).
std::vector<std::string> Enumerated(int n, const LinkList& links) {
  std::vector<long long> counts(links.size() + 1, 0);
  for (unsigned state = 0; state < (1u << links.size()); ++state) {
    std::vector<int> parent(static_cast<std::size_t>(n) + 1);
    std::iota(parent.begin(), parent.end(), 0);
    int components = n;
    for (std::size_t i = 0; i < links.size(); ++i) {
      if (!(state >> i & 1u)) continue;
      const int a = Find(parent, links[i].first), b = Find(parent, links[i].second);
      if (a != b) {
        parent[static_cast<std::size_t>(a)] = b;
        --components;
      }
    }
    if (components == 1) ++counts[static_cast<std::size_t>(__builtin_popcount(state))];
  }
  std::vector<std::string> text;
  for (const long long c : counts) text.push_back(std::to_string(c));
  return text;
}

std::vector<std::string> Decimal(const std::vector<std::vector<std::uint64_t>>& words) {
  std::vector<std::string> text;
  for (const std::vector<std::uint64_t>& count : words) {
    mpz_class value;
    mpz_import(value.get_mpz_t(), count.size(), -1, sizeof(std::uint64_t), 0, 0, count.data());
    text.push_back(value.get_str());
  }
  return text;
}

std::vector<std::string> Decimal(const std::vector<mpz_class>& counts) {
  std::vector<std::string> text;
  for (const mpz_class& c : counts) text.push_back(c.get_str());
  return text;
}

struct Multigraph {
  std::string name;
  int n;
  LinkList links;
};

// Small random multigraphs: every link between two distinct nodes drawn at random, so that
// pairs repeat; connected or not, as it comes.
std::vector<Multigraph> RandomMultigraphs() {
  std::vector<Multigraph> out;
  std::mt19937 random(7);
  for (int i = 0; i < 8; ++i) {
    const int n = 3 + i % 4;
    const int m = 6 + 2 * i % 9;
    Multigraph g{"random " + std::to_string(i), n, {}};
    std::uniform_int_distribution<int> node(1, n);
    while (static_cast<int>(g.links.size()) < m) {
      const int a = node(random), b = node(random);
      if (a != b) g.links.push_back({a, b});
    }
    // Repeat the first pair's link once more, so each has at least one parallel pair.
    g.links.push_back(g.links.front());
    out.push_back(g);
  }
  return out;
}

std::vector<Multigraph> Multigraphs() {
  std::vector<Multigraph> cases = {
      {"two parallel links", 2, {{1, 2}, {1, 2}}},
      {"triangle with a doubled link", 3, {{1, 2}, {1, 2}, {2, 3}, {1, 3}}},
      {"4-cycle with a tripled link and a chord",
       4,
       {{1, 2}, {2, 3}, {1, 2}, {3, 4}, {4, 1}, {1, 2}, {1, 3}}},
      {"doubled links apart in the runs", 4, {{1, 2}, {3, 4}, {2, 3}, {2, 1}, {4, 3}, {1, 4}}},
      {"K4 with every link doubled", 4,
       [] {
         const LinkList once = testing::LinksOf(testing::Complete(4));
         LinkList links = once;
         links.insert(links.end(), once.begin(), once.end());
         return links;
       }()},
      {"pieces with parallel links", 4, {{1, 2}, {1, 2}, {3, 4}, {3, 4}}},
  };
  for (Multigraph& g : RandomMultigraphs()) cases.push_back(std::move(g));
  return cases;
}

TEST(SpanningPolynomial, MultigraphsAgreeWithEnumerationByBothSweeps) {
  for (const Multigraph& c : Multigraphs()) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> truth = Enumerated(c.n, c.links);
    // The runs sorted (parallel entries side by side) and in the list's order.
    LinkList sorted = c.links;
    for (auto& link : sorted)
      link = {std::min(link.first, link.second), std::max(link.first, link.second)};
    for (const Graph& g : {testing::FromLinks(c.n, sorted), InListOrder(c.n, c.links)}) {
      ASSERT_EQ(LinkCount(g), static_cast<int>(c.links.size()));
      const ReliabilityPolynomial polynomial = SpanningPolynomial(g);
      EXPECT_EQ(polynomial.links, LinkCount(g));
      EXPECT_EQ(polynomial.counts, truth);
      EXPECT_EQ(SpanningPolynomial(g, PolynomialReach::Command).counts, truth);
      EXPECT_EQ(PolynomialOutOfReach(g, PolynomialReach::Command), "");
      EXPECT_EQ(PolynomialOutOfReach(g), "");
      // Each sweep forced.
      EXPECT_EQ(Decimal(SpanningCounts(g)), truth) << "node sweep";
      std::vector<std::vector<std::uint64_t>> words;
      int width = 0;
      if (IsConnected(g)) {
        ASSERT_TRUE(FrontierSpanningCounts(g, words, width));
        EXPECT_EQ(Decimal(words), truth) << "frontier";
        EXPECT_GT(width, 0);
      } else {
        EXPECT_FALSE(FrontierSpanningCounts(g, words, width));  // nothing to sweep
      }
      // R(p) and 1 - R(p) against the enumeration of the links' states.
      for (const double p : {0.1, 0.5, 0.9, 0.999}) {
        Graph at = g;
        std::fill(at.Pr.begin(), at.Pr.end(), p);
        const testing::EnumeratedValue exact = testing::Enumerated(at);
        const PolynomialValue value = EvaluatePolynomial(polynomial, p, 1 - p);
        EXPECT_NEAR(static_cast<double>(value.reliability), static_cast<double>(exact.R),
                    1e-13 * static_cast<double>(exact.R) + 1e-300)
            << p;
        EXPECT_NEAR(static_cast<double>(value.unreliability),
                    static_cast<double>(exact.Unreliability),
                    1e-9 * static_cast<double>(exact.Unreliability) + 1e-300)
            << p;
      }
    }
  }
}

// The values worked out by hand: two links in parallel at 0.9 fail together with 0.01; a
// triangle one of whose links is doubled connects with 0.9882 (the doubled side fails with
// 0.01: R = 0.99 (1 - 0.01) + 0.01 * 0.81).
TEST(SpanningPolynomial, ParallelLinksCountApart) {
  const ReliabilityPolynomial two = SpanningPolynomial(testing::FromLinks(2, {{1, 2}, {1, 2}}));
  EXPECT_EQ(two.counts, (std::vector<std::string>{"0", "2", "1"}));
  EXPECT_NEAR(static_cast<double>(EvaluatePolynomial(two, 0.9, 0.1).reliability), 0.99, 1e-15);
  const ReliabilityPolynomial triangle =
      SpanningPolynomial(testing::FromLinks(3, {{1, 2}, {1, 2}, {1, 3}, {2, 3}}));
  EXPECT_EQ(triangle.counts, (std::vector<std::string>{"0", "0", "5", "4", "1"}));
  EXPECT_NEAR(static_cast<double>(EvaluatePolynomial(triangle, 0.9, 0.1).reliability), 0.9882,
              1e-15);
}

// A grid with every other link doubled (33 links, beyond enumeration): the node sweep, with
// counts of any size, checks the frontier's counts.
TEST(SpanningPolynomial, DoubledGridAgreesBetweenTheSweeps) {
  LinkList links = testing::LinksOf(testing::Grid(3, 5));
  const std::size_t single = links.size();
  for (std::size_t i = 0; i < single; i += 2) links.push_back(links[i]);
  const Graph g = testing::FromLinks(15, links);
  std::vector<std::vector<std::uint64_t>> words;
  int width = 0;
  ASSERT_TRUE(FrontierSpanningCounts(g, words, width));
  EXPECT_EQ(Decimal(words), Decimal(SpanningCounts(g)));
  EXPECT_EQ(SpanningPolynomial(g).counts, Decimal(SpanningCounts(g)));
}

// A network in pieces has no connected spanning subnetwork: every count 0 at once, however
// wide a sweep of it would be.
TEST(SpanningPolynomial, NetworkInPiecesNeedsNoSweep) {
  LinkList links = testing::LinksOf(testing::Complete(40));
  for (const auto& [a, b] : testing::LinksOf(testing::Complete(40)))
    links.push_back({a + 40, b + 40});
  const Graph g = testing::FromLinks(80, links);
  EXPECT_EQ(PolynomialOutOfReach(g, PolynomialReach::Command), "");
  const ReliabilityPolynomial polynomial = SpanningPolynomial(g, PolynomialReach::Command);
  EXPECT_EQ(polynomial.counts, std::vector<std::string>(links.size() + 1, "0"));
}

std::string OutOfCommandReach(const Graph& g) {
  return PolynomialOutOfReach(g, PolynomialReach::Command);
}

// Beyond the command's reach, refused before any sweep, in a message naming why: the 40 x 40
// grid, K40 and a random network of 300 nodes by the node sweep's width (their frontier is
// wider than the counts take), the 13 x 13 grid by the states predicted, a long 8 x 200 grid by
// the words of counts its states are predicted to carry. The 12 x 12 grid is within it, and the
// window's reach stays where it was.
TEST(SpanningPolynomial, CommandReachRefusesAtOnceNamingWhy) {
  const struct {
    const char* name;
    Graph g;
    std::string why;
  } cases[] = {
      {"40 x 40 grid", testing::Grid(40, 40), "its sweep keeps 41 nodes open at once (at most 11"},
      {"K40", testing::Complete(40), "its sweep keeps 40 nodes open at once (at most 11"},
      {"random, 300 nodes",
       [] {
         std::mt19937 random(3);
         LinkList links;
         for (int v = 2; v <= 300; ++v)
           links.push_back({std::uniform_int_distribution<int>(1, v - 1)(random), v});
         std::uniform_int_distribution<int> node(1, 300);
         while (links.size() < 600) {
           const int a = node(random), b = node(random);
           if (a == b) continue;
           const std::pair<int, int> link = std::minmax(a, b);
           if (std::find(links.begin(), links.end(), link) == links.end()) links.push_back(link);
         }
         std::sort(links.begin(), links.end());
         return testing::FromLinks(300, links);
       }(),
       "nodes open at once (at most 11 are within reach)"},
      {"13 x 13 grid", testing::Grid(13, 13),
       "keeps 14 nodes open at once and is predicted to process"},
      {"8 x 200 grid", testing::Grid(8, 200), "words of counts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(OutOfCommandReach(c.g), HasSubstr(c.why));
    try {
      SpanningPolynomial(c.g, PolynomialReach::Command);
      ADD_FAILURE() << "swept";
    } catch (const RangeError& e) {
      EXPECT_THAT(e.what(), ::testing::StartsWith("the reliability polynomial is out of reach: "));
      EXPECT_THAT(e.what(), HasSubstr(c.why));
    }
  }
  EXPECT_EQ(OutOfCommandReach(testing::Grid(12, 12)), "");
  EXPECT_EQ(OutOfCommandReach(testing::Complete(13)), "");
  EXPECT_EQ(OutOfCommandReach(testing::Grid(2, 2000)), "");
  // The window: K12 and the 12 x 12 grid beyond, the 10 x 10 grid within.
  EXPECT_THAT(PolynomialOutOfReach(testing::Grid(12, 12)), HasSubstr("predicted to process"));
  EXPECT_THAT(PolynomialOutOfReach(testing::Complete(12)), HasSubstr("predicted to process"));
  EXPECT_EQ(PolynomialOutOfReach(testing::Grid(10, 10)), "");
}

// The prediction the command's reach reads bounds the work: more states and words for more
// nodes open, and a state's counts limited by the links that can fail.
TEST(PredictCounts, GrowsWithTheFrontierAndTheLinks) {
  const auto predicted = [](const Graph& g) {
    return PredictCounts(NodeCount(g), PlanFrontier(g, kMaxWordWidth));
  };
  const CountsPrediction tree = predicted(testing::Path(50));
  // A path: one state before each link, one count of one limb (no link may fail).
  EXPECT_EQ(tree.states, 49);
  EXPECT_EQ(tree.words, 49);
  const CountsPrediction grid10 = predicted(testing::Grid(10, 10));
  const CountsPrediction grid12 = predicted(testing::Grid(12, 12));
  EXPECT_GT(grid12.states, 10 * grid10.states);
  EXPECT_GT(grid12.words, 10 * grid10.words);
  EXPECT_GT(grid12.peakBytes, grid10.peakBytes);
}

// The plan the counts sweep along only looks at orders of at most 15 open nodes: on a network
// far beyond that, the orders that pass it are given up, and the plan says so by its width.
TEST(PlanFrontier, WidthLimitKeepsThePlanWithinReachOrSaysItIsBeyond) {
  for (const int k : {4, 8, 12}) {
    const Graph g = testing::Grid(k, k);
    const FrontierPlan plan = PlanFrontier(g, kMaxWordWidth);
    EXPECT_EQ(plan.width, PlanFrontier(g).width) << k;
    EXPECT_EQ(plan.order.size(), static_cast<std::size_t>(LinkCount(g)));
  }
  EXPECT_GT(PlanFrontier(testing::Grid(30, 30), kMaxWordWidth).width, kMaxWordWidth);
  EXPECT_GT(PlanFrontier(testing::Complete(30), kMaxWordWidth).width, kMaxWordWidth);
}

// Restores the memory limit a test changes.
struct MemoryLimitScope {
  std::size_t saved = MemoryLimit();
  explicit MemoryLimitScope(std::size_t bytes) { SetMemoryLimit(bytes); }
  ~MemoryLimitScope() { SetMemoryLimit(saved); }
  MemoryLimitScope(const MemoryLimitScope&) = delete;
  MemoryLimitScope& operator=(const MemoryLimitScope&) = delete;
};

// A limit far below what the sweeps need: each refuses with the range error naming the limit,
// early (a few MiB of states, not the GiB the whole sweep takes).
TEST(SpanningPolynomial, MemoryLimitEndsEitherSweepWithTheRangeError) {
  const MemoryLimitScope limit(std::size_t{4} << 20);
  const struct {
    const char* name;
    std::function<void()> run;
    const char* what;
  } cases[] = {
      {"frontier, 12 x 12 grid",
       [] { SpanningPolynomial(testing::Grid(12, 12), PolynomialReach::Command); },
       "the reliability polynomial by the frontier"},
      {"frontier, K13", [] { SpanningPolynomial(testing::Complete(13)); },
       "the reliability polynomial by the frontier"},
      {"frontier, a long strip of counts of many words",
       [] { SpanningPolynomial(testing::Grid(2, 3000)); },
       "the reliability polynomial by the frontier"},
      {"node sweep, K11", [] { SpanningCounts(testing::Complete(11)); },
       "the reliability polynomial by the sweep over the nodes"},
      {"node sweep, 10 x 10 grid", [] { SpanningCounts(testing::Grid(10, 10)); },
       "the reliability polynomial by the sweep over the nodes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.run();
      ADD_FAILURE() << "finished";
    } catch (const RangeError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.what));
      EXPECT_THAT(e.what(), HasSubstr("above the memory limit of 4 MiB"));
    }
  }
}

// Within a limit that holds them, the same networks' counts come out as without it.
TEST(SpanningPolynomial, MemoryLimitThatHoldsTheSweepChangesNothing) {
  const ReliabilityPolynomial free = SpanningPolynomial(testing::Grid(6, 6));
  const MemoryLimitScope limit(std::size_t{16} << 20);
  EXPECT_EQ(SpanningPolynomial(testing::Grid(6, 6)).counts, free.counts);
  EXPECT_EQ(Decimal(SpanningCounts(testing::Grid(4, 4))),
            SpanningPolynomial(testing::Grid(4, 4)).counts);
}

// Each sweep, given a stop already requested, a deadline already past, or a request from
// another thread soon after it starts, raises Stopped: none of these networks finishes in less
// than seconds.
TEST(SpanningPolynomial, StopSignalEndsEitherSweep) {
  const struct {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"frontier, 12 x 12 grid",
       [] { SpanningPolynomial(testing::Grid(12, 12), PolynomialReach::Command); }},
      {"frontier, K13", [] { SpanningPolynomial(testing::Complete(13)); }},
      {"frontier, 2 x 5000 grid", [] { SpanningPolynomial(testing::Grid(2, 5000)); }},
      {"node sweep, K11", [] { SpanningCounts(testing::Complete(11)); }},
      {"node sweep, 10 x 10 grid", [] { SpanningCounts(testing::Grid(10, 10)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      StopSignal signal;
      signal.Request();
      const StopScope scope(&signal);
      EXPECT_THROW(c.run(), Stopped) << "requested before";
    }
    {
      StopSignal signal;
      signal.LimitTo(-1);
      const StopScope scope(&signal);
      EXPECT_THROW(c.run(), Stopped) << "deadline past";
    }
    {
      StopSignal signal;
      const StopScope scope(&signal);
      std::thread stopper([&signal] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        signal.Request();
      });
      EXPECT_THROW(c.run(), Stopped) << "requested while it sweeps";
      stopper.join();
    }
  }
}

}  // namespace
}  // namespace netrel
