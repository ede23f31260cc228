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

// A network shaped like a carrier backbone: rings of 3 to 8 nodes (some with a chord), ladders
// and now and then a small mesh, hung off each other at cut nodes or by bridges, and pendant
// links; about 1.2 links per node. Nodes are numbered as they are added, so every block is a
// stretch of numbers.
inline Graph BackboneLike(std::uint32_t seed, int nodes, double p = 0.5) {
  std::mt19937 gen(seed);
  LinkList links;
  int n = 1;
  const auto link = [&links](int a, int b) { links.push_back({std::min(a, b), std::max(a, b)}); };
  while (n < nodes) {
    int at = 1 + static_cast<int>(gen() % n);
    const int kind = static_cast<int>(gen() % 10);
    if (kind < 3) {  // a pendant link
      link(at, ++n);
      continue;
    }
    if (gen() % 3 == 0) {  // hung off by a bridge
      link(at, ++n);
      at = n;
    }
    if (kind < 8) {  // a ring through at
      const int size = 3 + static_cast<int>(gen() % 6);
      int previous = at;
      for (int i = 1; i < size; ++i, previous = n) link(previous, ++n);
      link(previous, at);
      if (size >= 5 && gen() % 2) link(at, n - 1);  // a chord
    } else if (kind < 9) {                          // a ladder of 2 x length nodes, at one corner
      const int length = 3 + static_cast<int>(gen() % 4);
      const int first = n + 1;  // the ladder's nodes: at, first .. first + 2 length - 2
      const auto node = [&](int row, int col) {
        return row == 0 && col == 0 ? at : first + row * length + col - 1;
      };
      for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < length; ++col) {
          if (col + 1 < length) link(node(row, col), node(row, col + 1));
          if (row == 0) link(node(0, col), node(1, col));
        }
      }
      n = first + 2 * length - 2;
    } else {  // a 3 x 3 mesh, at one corner
      const int first = n + 1;
      const auto node = [&](int row, int col) {
        return row == 0 && col == 0 ? at : first + row * 3 + col - 1;
      };
      for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
          if (col < 2) link(node(row, col), node(row, col + 1));
          if (row < 2) link(node(row, col), node(row + 1, col));
        }
      }
      n = first + 7;
    }
  }
  std::sort(links.begin(), links.end());
  links.erase(std::unique(links.begin(), links.end()), links.end());
  return FromLinks(n, links, p);
}

}  // namespace netrel::testing
