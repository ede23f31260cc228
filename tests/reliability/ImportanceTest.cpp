#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "reliability/Importance.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::Enumerated;
using testing::FromLinks;
using testing::LinkList;

// g with the link u-v at (p, q), every failure probability stated.
Graph WithValues(const Graph& g, int u, int v, double p, double q) {
  Graph h = g;
  if (h.Q.empty()) {
    h.Q.resize(h.Pr.size());
    for (std::size_t k = 0; k < h.Pr.size(); ++k) h.Q[k] = 1 - h.Pr[k];
  }
  for (int x = 1; x <= NodeCount(h); ++x) {
    for (int k = h.Start[x - 1]; k < h.Start[x]; ++k) {
      if ((x == u && h.Adj[k] == v) || (x == v && h.Adj[k] == u)) {
        h.Pr[k] = p;
        h.Q[k] = q;
      }
    }
  }
  return h;
}

bool Near(long double value, long double truth, long double relative) {
  return std::fabs(value - truth) <= relative * std::fabs(truth) + 1e-300L;
}

struct Shape {
  const char* name;
  Graph g;
};

// Shapes of one and of many blocks, bridges, reliable and unreliable links, failure
// probabilities stated apart from p.
std::vector<Shape> Shapes() {
  Graph fromQ = testing::Grid(2, 3, 0.999);
  fromQ.Q.assign(fromQ.Pr.size(), 1e-3);  // 0.999 given as its failure probability
  return {
      {"K4 with links of four values",
       FromLinks(4, {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}},
                 std::vector<double>{0.9, 0.5, 0.7, 0.99, 0.3, 0.6})},
      {"two cycles joined by a bridge, a pendant link",
       FromLinks(7, {{1, 2}, {2, 3}, {1, 3}, {3, 4}, {4, 5}, {5, 6}, {4, 6}, {6, 7}},
                 std::vector<double>{0.9, 0.8, 0.7, 0.95, 0.6, 0.9, 0.85, 0.5})},
      {"3 x 3 grid at 0.999", testing::Grid(3, 3, 0.999)},
      {"2 x 3 grid from q = 1e-3", fromQ},
      {"two blocks sharing a node at 0.1",
       FromLinks(5, {{1, 2}, {2, 3}, {1, 3}, {3, 4}, {4, 5}, {3, 5}}, 0.1)},
      {"a tree", testing::Star(5, 0.7)},
      // Chains of several links: a ring with one chord (chains of 5 and 3 links and the
      // chord), and a ring alone (one chain closing on itself), links of mixed values.
      {"a ring of 8 with a chord",
       FromLinks(8, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 1}, {1, 4}},
                 std::vector<double>{0.9, 0.8, 0.99, 0.7, 0.95, 0.6, 0.85, 0.999, 0.5})},
      {"a ring of 6", FromLinks(6, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}},
                                std::vector<double>{0.9, 0.8, 0.99, 0.7, 0.95, 0.6})},
      // Chains in parallel: 1 and 2 joined directly, through 3, and through 4-5; 2 and 6
      // twice more, so folded chains run side by side between the same two nodes.
      {"chains side by side",
       FromLinks(7,
                 {{1, 2}, {1, 3}, {2, 3}, {1, 4}, {4, 5}, {2, 5}, {2, 6}, {1, 6}, {6, 7}, {1, 7}},
                 std::vector<double>{0.9, 0.8, 0.7, 0.95, 0.6, 0.85, 0.5, 0.99, 0.75, 0.65})},
      {"K4 at 0.999", testing::Complete(4, 0.999)},
      {"3 x 3 grid of mixed links",
       FromLinks(
           9, testing::LinksOf(testing::Grid(3, 3)),
           std::vector<double>{0.9, 0.5, 0.99, 0.7, 0.95, 0.6, 0.8, 0.3, 0.999, 0.75, 0.85, 0.65})},
  };
}

TEST(LinkImportances, EveryLinkAgreesWithEnumerationOfTheWholeNetwork) {
  for (const Shape& shape : Shapes()) {
    for (int threads : {1, 2}) {
      SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(threads) + " threads");
      const ImportanceReport report = LinkImportances(shape.g, RelMethod::Auto, threads);
      ASSERT_EQ(report.links.size(), static_cast<std::size_t>(LinkCount(shape.g)));
      const testing::EnumeratedValue whole = Enumerated(shape.g);
      EXPECT_TRUE(Near(report.evaluation.unreliability, whole.Unreliability, 1e-12L));
      for (const LinkImportance& link : report.links) {
        SCOPED_TRACE("link " + std::to_string(link.u) + "-" + std::to_string(link.v));
        const auto works = Enumerated(WithValues(shape.g, link.u, link.v, 1, 0));
        const auto fails = Enumerated(WithValues(shape.g, link.u, link.v, 0, 1));
        // Each side's own states: the difference of the failure sums keeps its digits where
        // R is close to 1.
        const long double birnbaum =
            whole.R > 0.5L ? fails.Unreliability - works.Unreliability : works.R - fails.R;
        EXPECT_TRUE(Near(link.birnbaum, birnbaum, 1e-9L)) << link.birnbaum << " vs " << birnbaum;
        const long double gain =
            whole.R > 0.5L ? whole.Unreliability - works.Unreliability : works.R - whole.R;
        EXPECT_TRUE(Near(link.gain, gain, 1e-9L)) << link.gain << " vs " << gain;
        EXPECT_TRUE(Near(link.unreliabilityWithout, fails.Unreliability, 1e-12L));
      }
      EXPECT_TRUE(std::is_sorted(report.links.begin(), report.links.end(),
                                 [](const LinkImportance& a, const LinkImportance& b) {
                                   return a.birnbaum > b.birnbaum;
                                 }));
    }
  }
}

// A 4 x 5 grid with links stretched into chains, a second block hung off a corner, and a
// pendant path: larger than enumeration takes, so the sweep pair of auto and frontier is
// checked against the block evaluations chain by chain that factoring gives.
Graph Meshed(double p) {
  LinkList links = testing::LinksOf(testing::Grid(4, 5));
  int n = 20;
  // Stretch three links into chains of two and three links.
  for (const auto& [u, v] : LinkList{{1, 2}, {8, 13}, {14, 19}}) {
    links.erase(std::find(links.begin(), links.end(), std::make_pair(u, v)));
    const int hops = u == 8 ? 3 : 2;
    int at = u;
    for (int h = 1; h < hops; ++h) links.push_back({at, ++n}), at = n;
    links.push_back({std::min(at, v), std::max(at, v)});
  }
  // A square on node 20 and a pendant path from node 1.
  links.insert(links.end(), {{20, n + 1}, {n + 1, n + 2}, {n + 2, n + 3}, {20, n + 3}});
  links.insert(links.end(), {{1, n + 4}, {n + 4, n + 5}});
  n += 5;
  std::sort(links.begin(), links.end());
  std::vector<double> reliabilities;
  for (std::size_t i = 0; i < links.size(); ++i) {
    reliabilities.push_back(p == 0 ? 0.5 + 0.49 * static_cast<double>(i % 7) / 6 : p);
  }
  return FromLinks(n, links, reliabilities);
}

TEST(LinkImportances, TheSweepPairAgreesWithTheBlocksChainByChain) {
  // K9 is dense: auto takes it by the subsets, chain by chain, and the frontier by the sweep.
  std::vector<double> mixed;
  for (int i = 0; i < 36; ++i) mixed.push_back(0.5 + 0.49 * (i % 5) / 4);
  const struct {
    const char* name;
    Graph g;
    RelMethod byChains;
    std::vector<RelMethod> swept;
  } cases[] = {
      {"meshed, links of mixed values",
       Meshed(0),
       RelMethod::Factoring,
       {RelMethod::Auto, RelMethod::Frontier}},
      {"meshed at 0.9", Meshed(0.9), RelMethod::Factoring, {RelMethod::Auto, RelMethod::Frontier}},
      {"meshed at 1 - 1e-6",
       Meshed(1 - 1e-6),
       RelMethod::Factoring,
       {RelMethod::Auto, RelMethod::Frontier}},
      {"K9 of mixed links",
       FromLinks(9, testing::LinksOf(testing::Complete(9)), mixed),
       RelMethod::Auto,
       {RelMethod::Frontier}},
  };
  for (const auto& c : cases) {
    const Graph& g = c.g;
    const ImportanceReport byChains = LinkImportances(g, c.byChains, 1);
    for (const RelMethod method : c.swept) {
      SCOPED_TRACE(std::string(c.name) + ", " + RelMethodName(method));
      const ImportanceReport swept = LinkImportances(g, method, 1);
      ASSERT_EQ(swept.links.size(), byChains.links.size());
      // Links of equal importance by symmetry may differ in their last bits and so in their
      // places: each is found by its ends.
      for (const LinkImportance& b : byChains.links) {
        SCOPED_TRACE("link " + std::to_string(b.u) + "-" + std::to_string(b.v));
        const auto a =
            std::find_if(swept.links.begin(), swept.links.end(),
                         [&b](const LinkImportance& l) { return l.u == b.u && l.v == b.v; });
        ASSERT_NE(a, swept.links.end());
        EXPECT_TRUE(Near(a->birnbaum, b.birnbaum, 1e-9L)) << a->birnbaum << " vs " << b.birnbaum;
        EXPECT_TRUE(Near(a->gain, b.gain, 1e-9L));
        EXPECT_TRUE(Near(a->unreliabilityWithout, b.unreliabilityWithout, 1e-9L))
            << a->unreliabilityWithout << " vs " << b.unreliabilityWithout;
      }
    }
  }
}

TEST(LinkImportances, LayersBeyondTheMemoryLimitLeaveTheBlockToEvaluationsChainByChain) {
  // The sweep pair keeps every layer of its states; in 1.5 KiB a 3 x 4 grid's do not fit, while
  // factoring, chain by chain, does.
  const Graph g = FromLinks(12, testing::LinksOf(testing::Grid(3, 4)),
                            std::vector<double>{0.9, 0.5, 0.99, 0.7, 0.95, 0.6, 0.8, 0.3, 0.999,
                                                0.75, 0.85, 0.65, 0.55, 0.45, 0.97, 0.9, 0.8});
  struct Limit {  // the limit comes back however the test ends
    std::size_t before = MemoryLimit();
    Limit() { SetMemoryLimit(1536); }
    ~Limit() { SetMemoryLimit(before); }
  };
  const ImportanceReport report = [&g] {
    const Limit limit;
    return LinkImportances(g, RelMethod::Auto, 1);
  }();
  const testing::EnumeratedValue whole = Enumerated(g);
  for (const LinkImportance& link : report.links) {
    SCOPED_TRACE("link " + std::to_string(link.u) + "-" + std::to_string(link.v));
    const auto works = Enumerated(WithValues(g, link.u, link.v, 1, 0));
    const auto fails = Enumerated(WithValues(g, link.u, link.v, 0, 1));
    const long double birnbaum =
        whole.R > 0.5L ? fails.Unreliability - works.Unreliability : works.R - fails.R;
    EXPECT_TRUE(Near(link.birnbaum, birnbaum, 1e-9L)) << link.birnbaum << " vs " << birnbaum;
  }
}

TEST(LinkImportances, ABridgeWeighsTheRestOfTheNetwork) {
  // 1-2 is a bridge: R = p12 R(triangle 2-3-4), so dR/dp12 = R(triangle) = p^3 + 3 p^2 q. A
  // link of the triangle matters when exactly one of the other two works: dR/dp = 2 p q,
  // times p12.
  const Graph g = FromLinks(4, {{1, 2}, {2, 3}, {3, 4}, {2, 4}}, 0.9);
  const ImportanceReport report = LinkImportances(g);
  ASSERT_EQ(report.links.size(), 4u);
  EXPECT_EQ(report.links[0].u, 1);
  EXPECT_EQ(report.links[0].v, 2);
  const long double triangle = 0.729L + 3 * 0.81L * 0.1L;
  EXPECT_TRUE(Near(report.links[0].birnbaum, triangle, 1e-15L));
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_TRUE(Near(report.links[i].birnbaum, 0.9L * 2 * 0.9L * 0.1L, 1e-15L)) << i;
  }
  // Equal importances come in the order of their ends.
  EXPECT_EQ(std::make_pair(report.links[1].u, report.links[1].v), std::make_pair(2, 3));
  EXPECT_EQ(std::make_pair(report.links[3].u, report.links[3].v), std::make_pair(3, 4));
}

TEST(LinkImportances, NetworksThatAreNotConnectedHaveNoImportantLink) {
  const Graph g = FromLinks(5, {{1, 2}, {2, 3}, {1, 3}, {4, 5}}, 0.9);
  const ImportanceReport report = LinkImportances(g);
  ASSERT_EQ(report.links.size(), 4u);
  for (const LinkImportance& link : report.links) {
    EXPECT_EQ(link.birnbaum, 0);
    EXPECT_EQ(link.gain, 0);
    EXPECT_EQ(link.unreliabilityWithout, 1);
  }
}

// R and 1 - R of n nodes with the given links, by enumeration.
testing::EnumeratedValue Truth(int n, LinkList links, double p) {
  return Enumerated(FromLinks(n, links, p));
}

TEST(BestAdditions, EachRoundTakesTheCandidateOfLowestUnreliability) {
  // A path 1-2-3-4-5 at 0.9. Every candidate of the first round is tried by enumeration; the
  // second round starts from the first's choice.
  const LinkList path = {{1, 2}, {2, 3}, {3, 4}, {4, 5}};
  const Graph g = FromLinks(5, path, 0.9);
  const std::vector<LinkAddition> added = BestAdditions(g, 2, 0.9, 0.1);
  ASSERT_EQ(added.size(), 2u);
  LinkList grown = path;
  for (const LinkAddition& addition : added) {
    std::pair<int, int> best{0, 0};
    long double lowest = 2;
    for (int u = 1; u <= 5; ++u) {
      for (int v = u + 1; v <= 5; ++v) {
        if (std::find(grown.begin(), grown.end(), std::make_pair(u, v)) != grown.end()) continue;
        LinkList tried = grown;
        tried.push_back({u, v});
        const long double U = Truth(5, tried, 0.9).Unreliability;
        if (U < lowest * (1 - 1e-12L)) lowest = U, best = {u, v};
      }
    }
    EXPECT_EQ(std::make_pair(addition.u, addition.v), best);
    EXPECT_TRUE(Near(addition.unreliability, lowest, 1e-12L));
    grown.push_back(best);
  }
  // Closing the path into a ring is the first choice: every node gets a second way.
  EXPECT_EQ(std::make_pair(added[0].u, added[0].v), std::make_pair(1, 5));
}

TEST(BestAdditions, CandidatesLimitTheChoiceAndNameTheirErrors) {
  const Graph g = FromLinks(4, {{1, 2}, {2, 3}, {3, 4}}, 0.9);
  const std::vector<LinkAddition> added =
      BestAdditions(g, 5, 0.9, 0.1, RelMethod::Auto, 1, {{3, 1}, {1, 2}, {1, 4}});
  // 1-2 is a link already. Closing the ring, 1-4, gives p^4 + 4 p^3 q = 0.9477; the chord 1-3
  // a triangle and a pendant link, (p^3 + 3 p^2 q) p = 0.8748: the ring first, then 1-3.
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(std::make_pair(added[0].u, added[0].v), std::make_pair(1, 4));
  EXPECT_TRUE(Near(added[0].reliability, 0.9477L, 1e-15L));
  EXPECT_EQ(std::make_pair(added[1].u, added[1].v), std::make_pair(1, 3));
  try {
    BestAdditions(g, 1, 0.9, 0.1, RelMethod::Auto, 1, {{1, 9}});
    ADD_FAILURE() << "no error";
  } catch (const RangeError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("link 1-9: node 9 is not in the network (1..4)"));
  }
}

}  // namespace
}  // namespace netrel
