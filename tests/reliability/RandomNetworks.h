#pragma once

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "graph/TypesUnit.h"
#include "tests/support/Networks.h"

namespace netrel::testing {

// A random connected network: a random spanning tree, then extra links up to maxLinks
// (fewer when the nodes run out of pairs), links in random order, reliabilities drawn from
// 0.05 .. 0.95. Draws only with operator() of std::mt19937, so a seed gives the same
// network everywhere.
inline Graph RandomConnected(std::mt19937& gen, int nodes, int maxLinks) {
  std::set<std::pair<int, int>> chosen;
  for (int v = 2; v <= nodes; ++v) chosen.insert({1 + static_cast<int>(gen() % (v - 1)), v});
  const int pairs = nodes * (nodes - 1) / 2;
  const int wanted = std::min(maxLinks, pairs);
  while (static_cast<int>(chosen.size()) < wanted) {
    const int a = 1 + static_cast<int>(gen() % nodes), b = 1 + static_cast<int>(gen() % nodes);
    if (a != b) chosen.insert({std::min(a, b), std::max(a, b)});
  }
  LinkList links(chosen.begin(), chosen.end());
  for (std::size_t k = links.size(); k > 1; --k) std::swap(links[k - 1], links[gen() % k]);
  std::vector<double> pr;
  for (std::size_t k = 0; k < links.size(); ++k) pr.push_back(0.05 + (gen() % 901) / 1000.0);
  return FromLinks(nodes, links, pr);
}

}  // namespace netrel::testing
