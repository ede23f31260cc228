#include "graph/Representation.h"

#include <algorithm>
#include <functional>
#include <set>

namespace netrel {

std::vector<std::pair<int, int>> SortedLinks(const Graph& G) {
  std::set<std::pair<int, int>> links;
  for (int v = 1; v <= NodeCount(G); ++v) {
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const int w = G.Adj[k];
      if (w != v) links.insert(std::minmax(v, w));
    }
  }
  return {links.begin(), links.end()};
}

std::string AdjacencyMatrixText(const Graph& G) {
  const int n = std::max(NodeCount(G), 0);
  std::vector<std::string> rows(n + 1, std::string());
  std::vector<std::vector<char>> cell(n + 1, std::vector<char>(n + 1, 0));
  for (const auto& [v, w] : SortedLinks(G)) cell[v][w] = cell[w][v] = 1;
  std::string text;
  for (int v = 1; v <= n; ++v) {
    for (int w = 1; w <= n; ++w) {
      text += cell[v][w] ? '1' : '0';
      text += w < n ? ' ' : '\n';
    }
  }
  return text;
}

std::string LinkListText(const Graph& G) {
  std::string text;
  for (const auto& [v, w] : SortedLinks(G)) {
    text += std::to_string(v) + " - " + std::to_string(w) + "\n";
  }
  return text;
}

std::string BracketText(const Graph& G) {
  const int n = std::max(NodeCount(G), 0);
  std::vector<std::set<int>> neighbours(n + 1);
  for (const auto& [v, w] : SortedLinks(G)) {
    neighbours[v].insert(w);
    neighbours[w].insert(v);
  }
  // Breadth-first parents, one tree per component, roots in ascending order.
  std::vector<int> parent(n + 1, -1);
  std::vector<std::vector<int>> children(n + 1);
  std::vector<int> roots;
  for (int root = 1; root <= n; ++root) {
    if (parent[root] >= 0) continue;
    parent[root] = 0;
    roots.push_back(root);
    std::vector<int> queue{root};
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const int v = queue[head];
      for (int w : neighbours[v]) {
        if (parent[w] >= 0) continue;
        parent[w] = v;
        children[v].push_back(w);
        queue.push_back(w);
      }
    }
  }
  std::function<std::string(int)> nested = [&](int v) {
    std::string text = std::to_string(v);
    if (children[v].empty()) return text;
    text += " (";
    for (std::size_t i = 0; i < children[v].size(); ++i) {
      text += (i ? " " : "") + nested(children[v][i]);
    }
    return text + ")";
  };
  std::string text;
  for (std::size_t i = 0; i < roots.size(); ++i) text += (i ? " " : "") + nested(roots[i]);
  text += "\n";
  std::string outside;
  for (const auto& [v, w] : SortedLinks(G)) {
    if (parent[w] == v || parent[v] == w) continue;
    outside += (outside.empty() ? "" : ", ") + std::to_string(v) + " - " + std::to_string(w);
  }
  if (!outside.empty()) text += "outside the tree: " + outside + "\n";
  return text;
}

}  // namespace netrel
