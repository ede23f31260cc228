#include <gtest/gtest.h>

#include "genetic/CandidateEvaluation.h"
#include "graph/LinkVector.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

// Pendant K2 on node 1 of K4: nodes 1..4 complete, node 5 linked to 1, node 6 to 5.
Graph K4WithTail() {
  massiv from = {1, 1, 1, 2, 2, 3, 5, 6};
  massiv to = {2, 3, 4, 3, 4, 4, 1, 5};
  Graph g;
  EdgeListToGraph(6, from, to, g);
  return g;
}

TEST(PredictedCost, CountsTheLinksLeftAfterPendantsAndChainsAreFolded) {
  const struct {
    const char* name;
    Graph g;
    double cost;  // counted by hand
  } cases[] = {
      {"path", testing::Path(7), 0},           // all pendants, one by one
      {"star", testing::Star(6), 0},           // all pendants
      {"cycle", testing::Cycle(6), 0},         // 6 links, 6 nodes of degree 2 folded
      {"K4", testing::Complete(4), 6},         // nothing to fold
      {"K4 with a tail", K4WithTail(), 6},     // the tail goes, K4 stays
      {"3 x 3 grid", testing::Grid(3, 3), 8},  // 12 links, 4 corners of degree 2
      {"K5", testing::Complete(5), 10},
  };
  for (const auto& c : cases) EXPECT_EQ(PredictedCost(c.g), c.cost) << c.name;
}

}  // namespace
}  // namespace netrel
