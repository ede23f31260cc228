#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "graph/TypesUnit.h"
#include "tests/support/Networks.h"

namespace netrel::bench {

// A network shaped like a large carrier backbone: a meshed core built as a random partial
// k-tree (every new node links to two or three nodes of a k-clique of the construction, so the
// treewidth is at most k), most core links stretched into long series chains, and trees of
// access links hung off the chains. The shape the reductions and the frontier order are for:
// the chains fold away and the core keeps a frontier near its treewidth.
struct BackboneShape {
  int coreNodes = 176;
  int treewidth = 7;
  int chainNodes = 496;  // nodes of degree 2 on the chains, in total
  int accessNodes = 82;  // nodes of the trees hung off
};

inline Graph MeshedBackbone(std::uint32_t seed, const BackboneShape& shape = {}, double p = 0.5) {
  std::mt19937 gen(seed);
  const auto below = [&gen](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
  std::set<std::pair<int, int>> core;
  const auto link = [&core](int a, int b) { core.insert({std::min(a, b), std::max(a, b)}); };
  // The first k + 1 nodes: a ring with chords, every k-subset of it a bag.
  const int k = shape.treewidth;
  std::vector<std::vector<int>> bags;
  for (int v = 1; v <= k + 1; ++v) link(v, v % (k + 1) + 1);
  for (int v = 1; v <= k + 1; v += 2) link(v, (v + (k + 1) / 2 - 1) % (k + 1) + 1);
  for (int drop = 1; drop <= k + 1; ++drop) {
    std::vector<int> bag;
    for (int v = 1; v <= k + 1; ++v)
      if (v != drop) bag.push_back(v);
    bags.push_back(bag);
  }
  for (int v = k + 2; v <= shape.coreNodes; ++v) {
    const std::vector<int> bag = bags[below(static_cast<int>(bags.size()))];
    const int links = 2 + below(2);
    std::vector<int> chosen = bag;
    for (int i = 0; i < links; ++i) std::swap(chosen[i], chosen[i + below(k - i)]);
    for (int i = 0; i < links; ++i) link(v, chosen[i]);
    for (int i = 0; i < k; ++i) {  // the bags of v: bag with one node replaced by v
      if (below(3) == 0) {
        std::vector<int> next = bag;
        next[i] = v;
        bags.push_back(next);
      }
    }
  }
  // Chains: core links chosen at random get interior nodes, 2 to 9 each, until the count.
  std::vector<std::pair<int, int>> coreLinks(core.begin(), core.end());
  for (std::size_t i = coreLinks.size(); i > 1; --i)
    std::swap(coreLinks[i - 1], coreLinks[gen() % i]);
  testing::LinkList links;
  int n = shape.coreNodes, chainLeft = shape.chainNodes;
  std::vector<int> chainInterior;
  for (const auto& [a, b] : coreLinks) {
    const int length = std::min(chainLeft, 2 + below(8));
    chainLeft -= length;
    int previous = a;
    for (int i = 0; i < length; ++i, previous = n) {
      links.push_back({previous, ++n});
      chainInterior.push_back(n);
    }
    links.push_back({previous, b});
  }
  // Access trees: each new node hangs off a chain node or an earlier access node.
  std::vector<int> anchors = chainInterior;
  for (int i = 0; i < shape.accessNodes; ++i) {
    const int at = anchors[static_cast<std::size_t>(below(static_cast<int>(anchors.size())))];
    links.push_back({at, ++n});
    anchors.push_back(n);
  }
  for (auto& l : links) l = {std::min(l.first, l.second), std::max(l.first, l.second)};
  std::sort(links.begin(), links.end());
  return testing::FromLinks(n, links, p);
}

}  // namespace netrel::bench
