#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "generate/GenerateKGraphUnit.h"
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

// Links as unordered pairs, for checking that no pair is linked twice.
std::set<std::pair<int, int>> Pairs(const Graph& g) {
  std::set<std::pair<int, int>> pairs;
  for (int v = 1; v <= NodeCount(g); ++v) {
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      const int w = g.Adj[k];
      pairs.emplace(std::min(v, w), std::max(v, w));
    }
  }
  return pairs;
}

// The breadth-first bound against the hop matrix's diameter, at every limit around it.
TEST(DiameterWithin, AgreesWithTheDiameterAtEveryLimit) {
  std::vector<Graph> networks = {testing::Path(2),   testing::Path(9),     testing::Star(7),
                                 testing::Cycle(8),  testing::Complete(6), testing::Grid(4, 5),
                                 testing::Petersen()};
  RandomSource rng = MakeRandomSource(9);
  for (int k = 0; k < 20; ++k) {
    Graph g;
    RandomConnectedGraph(30, static_cast<std::uint16_t>(29 + 3 * k), g, rng);
    networks.push_back(g);
  }
  for (std::size_t i = 0; i < networks.size(); ++i) {
    const int diameter = Diameter(networks[i]);
    for (int limit = std::max(diameter - 2, 0); limit <= diameter + 1; ++limit) {
      EXPECT_EQ(DiameterWithin(networks[i], static_cast<std::uint16_t>(limit)), diameter <= limit)
          << "network " << i << ", diameter " << diameter << ", limit " << limit;
    }
  }
  // Two separate links: no limit holds.
  Graph apart;
  EdgeListToGraph(4, massiv{1, 3}, massiv{2, 4}, apart);
  EXPECT_FALSE(DiameterWithin(apart, 65535));
}

TEST(BoundedDiameterGraph, MeetsTheDiameterWithExactlyMLinks) {
  const struct {
    int n, m, maxDiam;
  } cases[] = {
      {50, 80, 5}, {50, 80, 4},   {60, 100, 3}, {12, 11, 2},  // a tree of diameter 2: a star
      {9, 8, 3},   {7, 21, 2},                                // a complete network
      {2, 1, 1},   {255, 300, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + ", m " + std::to_string(c.m) + ", diameter " +
                 std::to_string(c.maxDiam));
    for (std::uint64_t seed : {1u, 2u, 3u}) {
      RandomSource rng = MakeRandomSource(seed);
      Graph g;
      BoundedDiameterGraph(c.n, c.m, c.maxDiam, g, rng);
      EXPECT_EQ(rng.reseedCount, 1u + 1u) << "reseeded once, as every random network";
      ASSERT_EQ(NodeCount(g), c.n);
      EXPECT_EQ(LinkCount(g), c.m);
      const auto pairs = Pairs(g);
      EXPECT_EQ(pairs.size(), static_cast<std::size_t>(c.m)) << "a pair linked twice";
      for (const auto& [a, b] : pairs) EXPECT_NE(a, b) << "a node linked to itself";
      EXPECT_TRUE(IsConnected(g));
      EXPECT_LE(Diameter(g), c.maxDiam);
      for (double p : g.Pr) EXPECT_EQ(p, 0.5);
    }
  }
  // The same seed gives the same network, another seed generally another one.
  RandomSource a = MakeRandomSource(7), b = MakeRandomSource(7), c = MakeRandomSource(8);
  Graph ga, gb, gc;
  BoundedDiameterGraph(40, 60, 4, ga, a);
  BoundedDiameterGraph(40, 60, 4, gb, b);
  BoundedDiameterGraph(40, 60, 4, gc, c);
  EXPECT_EQ(ga, gb);
  EXPECT_NE(ga, gc);
}

TEST(BoundedDiameterGraph, RefusesWhatNoTreeCanMeet) {
  const struct {
    int n, m, maxDiam;
    const char* message;
  } cases[] = {
      {6, 5, 1, "Diameter: 1 is below 2: no tree on 6 nodes has a hop diameter within it"},
      {6, 5, 0, "Diameter: 0 is below 2"},
      {6, 4, 3, "Number of Edges: 4 is outside 5..15 for 6 nodes"},
      {6, 16, 3, "Number of Edges: 16 is outside 5..15 for 6 nodes"},
      {1, 0, 3, "Number of Vertex: 1 is outside 2..255"},
  };
  for (const auto& c : cases) {
    RandomSource rng = MakeRandomSource(1);
    Graph g;
    try {
      BoundedDiameterGraph(c.n, c.m, c.maxDiam, g, rng);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const RangeError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
    EXPECT_EQ(rng.reseedCount, 1u) << c.message;
  }
}

TEST(InitPopulation, BuildsTheRestToMeetTheDiameterOnceTheDrawsGiveUp) {
  // Random trees of 12 nodes are almost never the star that a diameter of 2 asks for.
  RandomSource rng = MakeRandomSource(5);
  Pop pop;
  std::vector<std::uint16_t> constructing, found;
  PopulationCallbacks callbacks;
  callbacks.constructing = [&](std::uint16_t slot) { constructing.push_back(slot); };
  callbacks.found = [&](std::uint16_t slot, const MGraph& m) {
    found.push_back(slot);
    EXPECT_LE(Diameter(m.Gr), 2);
  };
  InitPopulation(12, 11, 5, 2, 11, pop, rng, callbacks);
  EXPECT_EQ(constructing, (std::vector<std::uint16_t>{0}));
  EXPECT_EQ(found, (std::vector<std::uint16_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(rng.reseedCount, 1u + 65535u + 5u) << "every draw, then one network per individual";
  ASSERT_EQ(pop.size(), 5u);
  for (const MGraph& ind : pop) {
    EXPECT_EQ(Diameter(ind.Gr), 2);
    massiv2 links;
    GraphToLinks(ind.Gr, links);
    EXPECT_EQ(ind.Links, links);
  }
}

}  // namespace
}  // namespace netrel
