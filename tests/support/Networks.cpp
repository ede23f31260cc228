/*
 * Builds small test networks and checks their structure. Each shape lists its links as pairs of
 * nodes numbered from 1 and hands them to FromLinks, which stores every link in the runs of both
 * its ends. Node v's run is the entries of Adj and Pr from Start[v - 1] up to, but not including,
 * Start[v]. LinksOf turns a network back into pairs, and IsWellFormed tests a graph against these
 * storage rules.
 */
#include "tests/support/Networks.h"

#include <algorithm>
#include <map>
#include <set>

namespace netrel::testing {

// Gathers the neighbours of each node, then lays the sorted runs end to end. Needs one reliability
// per link; a repeated pair is kept as a parallel link, not merged.
Graph FromLinks(int n, const LinkList& links, const std::vector<double>& reliabilities) {
  std::vector<std::vector<std::pair<int, double>>> runs(n + 1);
  for (std::size_t k = 0; k < links.size(); ++k) {
    const auto [a, b] = links[k];
    runs[a].push_back({b, reliabilities[k]});
    runs[b].push_back({a, reliabilities[k]});
  }
  Graph g;
  g.Start.assign(1, 0);
  for (int v = 1; v <= n; ++v) {
    std::sort(runs[v].begin(), runs[v].end());
    for (auto [w, p] : runs[v]) {
      g.Adj.push_back(static_cast<std::uint16_t>(w));
      g.Pr.push_back(p);
    }
    g.Start.push_back(static_cast<std::uint16_t>(g.Adj.size()));
  }
  return g;
}

Graph FromLinks(int n, const LinkList& links, double p) {
  return FromLinks(n, links, std::vector<double>(links.size(), p));
}

LinkList LinksOf(const Graph& g) {
  LinkList links;
  for (int v = 1; v <= NodeCount(g); ++v) {
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      // Of a link's two entries only the one in its lower node's run passes.
      if (g.Adj[k] > v) links.push_back({v, g.Adj[k]});
    }
  }
  return links;
}

Graph Complete(int n, double p) {
  LinkList links;
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) links.push_back({i, j});
  return FromLinks(n, links, p);
}

Graph Cycle(int n, double p) {
  LinkList links;
  for (int i = 1; i < n; ++i) links.push_back({i, i + 1});
  // With two nodes the closing link would repeat 1-2.
  if (n > 2) links.push_back({1, n});
  return FromLinks(n, links, p);
}

Graph Path(int n, double p) {
  LinkList links;
  for (int i = 1; i < n; ++i) links.push_back({i, i + 1});
  return FromLinks(n, links, p);
}

Graph Star(int n, double p) {
  LinkList links;
  for (int i = 2; i <= n; ++i) links.push_back({1, i});
  return FromLinks(n, links, p);
}

Graph Grid(int rows, int cols, double p) {
  LinkList links;
  auto id = [cols](int r, int c) { return r * cols + c + 1; };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (c + 1 < cols) links.push_back({id(r, c), id(r, c + 1)});
      if (r + 1 < rows) links.push_back({id(r, c), id(r + 1, c)});
    }
  }
  return FromLinks(rows * cols, links, p);
}

Graph Torus(int rows, int cols, double p) {
  LinkList links;
  auto id = [cols](int r, int c) { return r * cols + c + 1; };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // The modulo closes the ring: with 4 columns, column 3 links back to column 0.
      links.push_back({id(r, c), id(r, (c + 1) % cols)});
      links.push_back({id(r, c), id((r + 1) % rows, c)});
    }
  }
  return FromLinks(rows * cols, links, p);
}

// Links the numbers 0 to 7 that differ in one bit, each from its smaller end so that it appears
// once: a = 5 passes only for bit 2, giving the link 6-8.
Graph Cube(double p) {
  LinkList links;
  for (int a = 0; a < 8; ++a)
    for (int bit = 1; bit < 8; bit <<= 1)
      if ((a ^ bit) > a) links.push_back({a + 1, (a ^ bit) + 1});
  return FromLinks(8, links, p);
}

Graph Petersen(double p) {
  LinkList links;
  for (int i = 0; i < 5; ++i) {
    links.push_back({i + 1, (i + 1) % 5 + 1});  // outer cycle
    links.push_back({i + 1, i + 6});            // spokes
    // Steps two places round the inner five: i = 4 links node 10 to node 7.
    links.push_back({i + 6, (i + 2) % 5 + 6});  // inner pentagram
  }
  return FromLinks(10, links, p);
}

bool IsWellFormed(const Graph& g) {
  const int n = NodeCount(g);
  if (n < 0 || g.Start[0] != 0 || g.Start[n] != g.Adj.size() || g.Adj.size() != g.Pr.size())
    return false;
  std::map<std::pair<int, int>, double> seen;
  for (int v = 1; v <= n; ++v) {
    if (g.Start[v] < g.Start[v - 1]) return false;
    std::set<int> inRun;
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      const int w = g.Adj[k];
      // A failed insert means that w is already in this run, a parallel link.
      if (w < 1 || w > n || w == v || !inRun.insert(w).second) return false;
      seen[{v, w}] = g.Pr[k];
    }
  }
  for (const auto& [vw, p] : seen) {
    // The mirror entry must hold exactly the same double.
    auto other = seen.find({vw.second, vw.first});
    if (other == seen.end() || other->second != p) return false;
  }
  return true;
}

}  // namespace netrel::testing
