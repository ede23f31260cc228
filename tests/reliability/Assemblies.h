#pragma once

// Networks glued together from small blocks at cut nodes or across bridges, with their
// reliability and unreliability worked out block by block: each block's R and 1 - R exactly, by
// the rational sweep of the test support (which shares no code with the engine), and the
// reliability of the network the product over its blocks. They reach R far below 1e-40 (long
// chains and trees of blocks) and 1 - R near 1e-12 (nearly perfect links).

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "graph/TypesUnit.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"
#include "tests/support/RationalSweep.h"

namespace netrel::testing {

// A network glued together from small blocks, with its reliability and unreliability worked
// out block by block.
struct Assembly {
  int nodes = 0;
  LinkList links;
  std::vector<double> pr;
  EnumeratedValue truth{1, 0};
  int blocks = 0, bridges = 0, largestLinks = 0;

  void Multiply(long double r, long double q) {
    truth.Unreliability = truth.Unreliability + truth.R * q;
    truth.R = truth.R * r;
  }
  // Adds a copy of block: its node 1 becomes node `at` of the assembly, or, with a bridge of
  // reliability bridgeP, a new node linked to `at`. The first block takes nodes 1.. .
  void Add(const Graph& block, int at, double bridgeP = 0) {
    const int k = NodeCount(block);
    std::vector<int> number(k + 1);
    if (nodes == 0) {
      for (int v = 1; v <= k; ++v) number[v] = v;
      nodes = k;
    } else if (bridgeP > 0) {
      links.push_back({at, nodes + 1});
      pr.push_back(bridgeP);
      Multiply(bridgeP, 1 - static_cast<long double>(bridgeP));
      ++bridges;
      for (int v = 1; v <= k; ++v) number[v] = nodes + v;
      nodes += k;
    } else {
      number[1] = at;
      for (int v = 2; v <= k; ++v) number[v] = nodes + v - 1;
      nodes += k - 1;
    }
    for (const auto& [a, b] : LinksOf(block)) {
      links.push_back({std::min(number[a], number[b]), std::max(number[a], number[b])});
      pr.push_back(block.Pr[FindLink(block, a, b)]);
    }
    const EnumeratedValue value = SweptValue(block);
    Multiply(value.R, value.Unreliability);
    ++blocks;
    largestLinks = std::max(largestLinks, LinkCount(block));
  }
  Graph Network() const { return FromLinks(nodes, links, pr); }
};

inline Graph Diamond(double p) { return FromLinks(4, {{1, 2}, {1, 3}, {2, 4}, {3, 4}, {2, 3}}, p); }

// Blocks that series reductions take apart, and blocks that need factoring.
inline std::vector<Graph> ReducibleShapes(double p) {
  return {Cycle(3, p), Cycle(5, p), Diamond(p), Cycle(4, p)};
}
inline std::vector<Graph> DenseShapes(double p) {
  return {Complete(4, p), Cube(p), Petersen(p), Complete(5, p), Grid(3, 3, p)};
}

// Blocks chosen by a seeded generator, each glued at a random earlier node, at a cut node or
// across a bridge: a tree of blocks.
inline Assembly TreeOfBlocks(std::uint32_t seed, int count, const std::vector<Graph>& shapes,
                             double bridgeP) {
  std::mt19937 gen(seed);
  Assembly a;
  for (int i = 0; i < count; ++i) {
    const int at = a.nodes == 0 ? 0 : 1 + static_cast<int>(gen() % a.nodes);
    a.Add(shapes[gen() % shapes.size()], at, gen() % 2 ? bridgeP : 0);
  }
  return a;
}

// A chain: every block glued to the last node of the one before.
inline Assembly ChainOfBlocks(int count, const std::vector<Graph>& shapes, double bridgeP) {
  Assembly a;
  for (int i = 0; i < count; ++i) a.Add(shapes[i % shapes.size()], a.nodes, bridgeP);
  return a;
}

}  // namespace netrel::testing
