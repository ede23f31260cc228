#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "graph/TypesUnit.h"
#include "tests/support/Networks.h"

namespace netrel::testing {

// The links of a random connected network: a random spanning tree, then random extra links
// up to maxLinks (fewer when the nodes run out of pairs), ordered by their ends. Draws only
// with operator() of std::mt19937, so a seed gives the same network everywhere.
inline LinkList RandomConnectedLinks(std::mt19937& gen, int nodes, int maxLinks) {
  std::set<std::pair<int, int>> chosen;
  for (int v = 2; v <= nodes; ++v) chosen.insert({1 + static_cast<int>(gen() % (v - 1)), v});
  const int pairs = nodes * (nodes - 1) / 2;
  const int wanted = std::min(maxLinks, pairs);
  while (static_cast<int>(chosen.size()) < wanted) {
    const int a = 1 + static_cast<int>(gen() % nodes), b = 1 + static_cast<int>(gen() % nodes);
    if (a != b) chosen.insert({std::min(a, b), std::max(a, b)});
  }
  return LinkList(chosen.begin(), chosen.end());
}

// A random connected network with reliabilities drawn from 0.05 .. 0.95.
inline Graph RandomConnected(std::mt19937& gen, int nodes, int maxLinks) {
  LinkList links = RandomConnectedLinks(gen, nodes, maxLinks);
  for (std::size_t k = links.size(); k > 1; --k) std::swap(links[k - 1], links[gen() % k]);
  std::vector<double> pr;
  for (std::size_t k = 0; k < links.size(); ++k) pr.push_back(0.05 + (gen() % 901) / 1000.0);
  return FromLinks(nodes, links, pr);
}

// A random connected network from a fixed seed, every link at 0.5 as the design builds them.
inline Graph SeededNetwork(std::uint32_t seed, int nodes, int links) {
  std::mt19937 gen(seed);
  return FromLinks(nodes, RandomConnectedLinks(gen, nodes, links));
}

}  // namespace netrel::testing
