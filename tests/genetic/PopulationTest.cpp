#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "genetic/Population.h"
#include "graph/Connectivity.h"
#include "graph/LinkVector.h"
#include "support/Errors.h"
#include "tests/genetic/Fixtures.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using ::testing::HasSubstr;

TEST(InitPopulation, EveryIndividualKeepsBothConstraints) {
  const struct {
    int n, m, maxDiam;
    double E;
  } cases[] = {{20, 35, 5, 35}, {10, 12, 4, 20}, {8, 7, 3, 7}, {6, 15, 1, 15}};
  for (const auto& c : cases) {
    RandomSource rng = MakeRandomSource(c.n * 100 + c.m);
    Pop pop;
    InitPopulation(c.n, c.m, 12, c.maxDiam, c.E, pop, rng);
    ASSERT_EQ(pop.size(), 12u);
    for (const MGraph& ind : pop) {
      EXPECT_LE(LinkCount(ind.Gr), c.E);
      EXPECT_TRUE(IsConnected(ind.Gr));
      EXPECT_LE(Diameter(ind.Gr), c.maxDiam);
      massiv2 links;
      GraphToLinks(ind.Gr, links);
      EXPECT_EQ(ind.Links, links) << "Links must describe Gr";
    }
  }
}

TEST(InitPopulation, LooseLimitsAcceptEveryFirstCandidate) {
  RandomSource rng = MakeRandomSource(3);
  Pop pop;
  InitPopulation(12, 20, 9, 11, 20, pop, rng);
  EXPECT_EQ(rng.reseedCount, 1u + 9u) << "one generated network per individual";
}

TEST(InitPopulation, UnreachableDiameterEndsAfter65535Candidates) {
  RandomSource rng = MakeRandomSource(4);
  Pop pop(1);
  const Pop before = pop;
  try {
    InitPopulation(6, 5, 3, 1, 5, pop, rng);  // a tree on 6 nodes has diameter 2 or more
    ADD_FAILURE() << "no error";
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(),
                 "Diameter: no candidate among 65535 random networks had a hop diameter within 1");
  }
  EXPECT_EQ(pop, before);
  EXPECT_EQ(rng.reseedCount, 1u + 65535u);
}

TEST(InitPopulation, RefusesBeforeDrawingAnything) {
  const struct {
    int n, m, popSize;
    double E;
    const char* message;
  } cases[] = {
      {20, 35, 30, 20,
       "Cost (%): the link budget E = 20 is below the 35 links of every generated network"},
      {20, 35, 0, 35, "Size of Population: 0"},
      {20, 200, 30, 200, "Number of Edges: 200 is outside 19..190 for 20 nodes"},
      {1, 0, 30, 0, "Number of Vertex: 1 is outside 2..255"},
      {256, 300, 30, 300, "Number of Vertex: 256 is outside 2..255"},
  };
  for (const auto& c : cases) {
    RandomSource rng = MakeRandomSource(1);
    Pop pop;
    try {
      InitPopulation(c.n, c.m, c.popSize, 5, c.E, pop, rng);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const RangeError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
    EXPECT_EQ(rng.reseedCount, 1u) << c.message;
    EXPECT_TRUE(pop.empty());
  }
}

TEST(PopulationRel, EachEntryIsTheExactReliabilityOfItsIndividual) {
  const PopPrDiam fixture = testing::Population(
      {testing::Cycle(5), testing::Complete(5), testing::Petersen(), testing::Grid(3, 3)});
  massiv2 rel = {7, 7};
  PopulationRel(fixture.Pop, rel);
  ASSERT_EQ(rel.size(), 4u);
  for (std::size_t i = 0; i < rel.size(); ++i) {
    EXPECT_EQ(rel[i], static_cast<double>(testing::ExactRel(fixture.Pop[i].Gr))) << i;
  }
  EXPECT_DOUBLE_EQ(rel[0], 6 * 0.5 * 0.5 * 0.5 * 0.5 * 0.5);  // C5: all up or one down

  PopulationRel(Pop(fixture.Pop.begin(), fixture.Pop.begin() + 1), rel);
  EXPECT_EQ(rel.size(), 1u);
  EXPECT_THROW(PopulationRel(Pop{}, rel), RangeError);
}

}  // namespace
}  // namespace netrel
