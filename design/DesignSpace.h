#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "genetic/RunSettings.h"
#include "graph/TypesUnit.h"
#include "support/Random.h"

namespace netrel::design {

// The pairs a design may link, in link-vector order: their ends (0-based), what each costs,
// its reliability and failure probability, whether every design holds it; the budget on the
// links' cost and the diameter limit.
struct DesignSpace {
  int n = 0;
  std::vector<std::uint16_t> from, to;
  std::vector<double> cost, p, q;
  std::vector<char> kept;
  double budget = 0;
  bool unitCost = true;  // every pair costs 1: the budget is a number of links
  int maxDiam = 0;

  std::size_t Pairs() const { return from.size(); }
  std::size_t Index(int i, int j) const;  // 0-based nodes, i != j
};

// The space of the checked settings: numbered nodes with LinkBudget links of LinkP, or the
// settings' sites.
DesignSpace MakeDesignSpace(const CheckedPopulationSettings& settings);

// The most links any design of the space can hold (the cheapest pairs within the budget).
std::int64_t MostLinks(const DesignSpace& space);

// A design: which pairs are linked, and what they cost together.
struct Design {
  std::vector<char> linked;
  double cost = 0;

  bool operator==(const Design&) const = default;
};

std::vector<std::uint32_t> LinkedPairs(const Design& d);

// A change of a design: links taken out and pairs linked (an addition, an exchange of one link
// for another, or two links rewired between their four ends).
struct Move {
  std::uint32_t out[2] = {0, 0}, in[2] = {0, 0};
  std::uint8_t outs = 0, ins = 0;
};

void Apply(const DesignSpace& space, Design& d, const Move& m);
void Undo(const DesignSpace& space, Design& d, const Move& m);

// Neighbour lists of a design (0-based), with each entry's pair.
struct Adjacency {
  std::vector<std::uint32_t> start;  // n + 1 offsets
  std::vector<std::uint16_t> node;
  std::vector<std::uint32_t> pair;
};
Adjacency MakeAdjacency(const DesignSpace& space, const Design& d);
// The lists of a once m is made, from those before it: linear in the links, not the pairs.
Adjacency Changed(const DesignSpace& space, const Adjacency& a, const Move& m);

// The hop diameter, or a value above limit as soon as it exceeds limit (or the design is not
// connected). Cost: a breadth-first search per node.
int HopDiameter(const Adjacency& a, int limit);
// Sum over node pairs of how far their distance exceeds the diameter limit (a disconnected
// pair counts n): 0 exactly when the design is connected within the limit.
std::int64_t DiameterExcess(const Adjacency& a, int limit);

// The network of a design, with each link's reliability (nodes 1..n).
Graph DesignGraph(const DesignSpace& space, const Design& d);
// Its link vector.
massiv2 DesignLinks(const DesignSpace& space, const Design& d);

// The chance of cutting off one node, two linked nodes or three joined ones, summed: close to
// 1 - R where links rarely fail and a cheap ranking of designs elsewhere. Cost: the sum of the
// squared degrees.
double SmallCutSum(const DesignSpace& space, const Design& d, const Adjacency& a);
// The first term alone (every node cut off), kept per node: t[v] = product of the failure
// probabilities of v's links.
std::vector<double> NodeCutChances(const DesignSpace& space, const Adjacency& a);

// Every move of the design that keeps the budget and the kept links: additions that fit,
// exchanges of one link for another, and rewirings of two links (unit cost only: they keep
// every degree). Where the exchanges are too many, each link is offered for an evenly spread
// share of the free pairs, from a random first one.
std::vector<Move> Moves(const DesignSpace& space, const Design& d, RandomSource& rng);

// One move of Moves drawn at random (an addition, an exchange, or for unit cost also a
// rewiring, each as likely), or none when the draw breaks the budget or the kept links.
std::optional<Move> RandomMove(const DesignSpace& space, const Design& d, RandomSource& rng);

// A first design over numbered nodes, within the diameter limit: a random ring through every
// node with chords between the nodes still short of an even degree, each chord to the farthest
// such node; then exchanges that bring the distances within the limit; failing that, a random
// network of bounded depth. Over sites: a random design of the sites' population rules.
Design StartDesign(const DesignSpace& space, const CheckedPopulationSettings& settings,
                   RandomSource& rng);

}  // namespace netrel::design
