/*
 * Checks the direct calculation of all-terminal reliability for networks of at most five nodes.
 * Fixed cases compare it with known values, and a sweep over every set of links on three to five
 * nodes compares it with enumeration. Other tests fix which inputs raise a RangeError and that the
 * order of entries within a run does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "reliability/AllTReliabCalculation.h"
#include "support/Errors.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::FromLinks;

TEST(SmallGraphRel, KnownValues) {
  const struct {
    const char* name;
    Graph g;
    double expected, tolerance;
  } cases[] = {
      {"K5 at 0.5: 728 of 1024 states", testing::Complete(5), 0.7109375, 1e-16},
      {"K5 at 0.9", testing::Complete(5, 0.9), 0.9994922424, 1e-10},
      {"K4 at 0.5", testing::Complete(4), 0.59375, 1e-16},
      {"K4 at 0.9", testing::Complete(4, 0.9), 0.995814, 1e-12},
      {"ring of 4 at 0.8", testing::Cycle(4, 0.8), 0.8192, 1e-15},
      {"ring of 5 at 0.9", testing::Cycle(5, 0.9), 0.91854, 1e-15},
      {"star of 5 at 0.5", testing::Star(5), 0.0625, 1e-16},
      {"K5 without 4-5 at 0.8",
       FromLinks(5, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}}, 0.8),
       0.978190336, 1e-15},
      {"K5 without 1-2 at 0.8",
       FromLinks(5, {{1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}, {4, 5}}, 0.8),
       0.978190336, 1e-15},
      {"triangle at 0.5", testing::Complete(3), 0.5, 0},
      {"5 nodes, 4-5 apart", FromLinks(5, {{1, 2}, {1, 3}, {2, 3}, {4, 5}}), 0, 1e-16},
      {"4 nodes, 1-2 and 3-4", FromLinks(4, {{1, 2}, {3, 4}}), 0, 1e-16},
      {"3 nodes, 1-2 only", FromLinks(3, {{1, 2}}), 0, 0},
      {"two nodes", FromLinks(2, {{1, 2}}, 0.7), 0.7, 0},
      {"one node", Graph{{0, 0}, {}, {}}, 1, 0},
      {"no node", Graph{{0}, {}, {}}, 1, 0},
  };
  // A tolerance of 0 in the table asks for exact equality.
  for (const auto& c : cases) EXPECT_NEAR(SmallGraphRel(c.g), c.expected, c.tolerance) << c.name;
}

// Two nodes without a link raise an error instead of giving 0, unlike larger networks in pieces.
TEST(SmallGraphRel, RefusesTwoNodesWithoutLinkAndMoreThanFiveNodes) {
  try {
    SmallGraphRel(FromLinks(2, {}));
    // FAIL leaves the test by returning, not by throwing, so the handler below sees only the
    // function's own error.
    FAIL() << "no range error";
  } catch (const RangeError& e) {
    EXPECT_NE(std::string(e.what()).find("no link"), std::string::npos) << e.what();
  }
  try {
    SmallGraphRel(testing::Complete(6));
    FAIL() << "no range error";
  } catch (const RangeError& e) {
    EXPECT_NE(std::string(e.what()).find("6 nodes"), std::string::npos) << e.what();
  }
}

// Every network on at most five nodes, with random reliabilities, against enumeration.
TEST(SmallGraphRel, EveryLinkSubsetOfUpToFiveNodesMatchesEnumeration) {
  // Starts at three nodes because the empty link set on two nodes is refused. With 3, 6 and 10
  // possible links there are 8 + 64 + 1024 = 1096 sets, disconnected ones included, each drawn
  // three times.
  std::mt19937 gen(5);
  for (int n = 3; n <= 5; ++n) {
    testing::LinkList all;
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j) all.push_back({i, j});
    for (unsigned subset = 0; subset < (1u << all.size()); ++subset) {
      testing::LinkList links;
      for (std::size_t k = 0; k < all.size(); ++k)
        if (subset >> k & 1) links.push_back(all[k]);
      for (int draw = 0; draw < 3; ++draw) {
        std::vector<double> pr;
        // The first draw sets every link to 0.5; the others take steps of 1e-6 from 0 to 1, both
        // ends possible.
        for (std::size_t k = 0; k < links.size(); ++k)
          pr.push_back(draw == 0 ? 0.5 : (gen() % 1000001) / 1e6);
        const Graph g = FromLinks(n, links, pr);
        ASSERT_NEAR(SmallGraphRel(g), static_cast<double>(testing::EnumeratedReliability(g)), 1e-12)
            << n << " nodes, link subset " << subset << ", draw " << draw;
      }
    }
  }
}

// The runs need not be sorted: the table looks links up wherever they stand.
TEST(SmallGraphRel, UnsortedRunsGiveTheSameValue) {
  const Graph sorted = FromLinks(5, {{1, 2}, {1, 4}, {2, 3}, {2, 5}, {3, 4}, {3, 5}, {4, 5}},
                                 {0.61, 0.72, 0.83, 0.94, 0.55, 0.66, 0.77});
  Graph reversed = sorted;
  // Adj and Pr are parallel arrays, so both are reversed over the same range; otherwise a
  // reliability would move to another link.
  for (int v = 1; v <= 5; ++v) {
    std::reverse(reversed.Adj.begin() + sorted.Start[v - 1],
                 reversed.Adj.begin() + sorted.Start[v]);
    std::reverse(reversed.Pr.begin() + sorted.Start[v - 1], reversed.Pr.begin() + sorted.Start[v]);
  }
  // Exact equality: the order of a run may not even change the rounding.
  EXPECT_EQ(SmallGraphRel(reversed), SmallGraphRel(sorted));
}

}  // namespace
}  // namespace netrel
