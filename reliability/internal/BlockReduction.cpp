/*
 * Shrinks a network by taking out nodes with at most two links, while the probability they carry
 * gathers in a factor. ReduceNetwork checks the failure probabilities and hands the network to a
 * Reducer: its constructor loads the links, Run works off a stack of nodes to try, and Result
 * writes out what is left. Links enter through AddLink alone, so a pair of nodes has at most one
 * live link, which the folding in Run relies on.
 */
#include "reliability/internal/BlockReduction.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/Errors.h"

namespace netrel {

namespace {

using Real = long double;

// A multigraph under reduction: links stay in one array and die in place, each node keeps
// the ids of the links it ever had and the number of those alive.
class Reducer {
 public:
  explicit Reducer(const Graph& G) : n_(NodeCount(G)), adj_(n_ + 1), degree_(n_ + 1, 0) {
    alive_ = n_;
    removed_.assign(n_ + 1, 0);
    for (int v = 1; v <= n_; ++v) {
      for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
        const int w = G.Adj[k];
        // Taken from the lower end only, so a link listed at both ends enters once and a self-loop
        // is dropped.
        if (w > v) AddLink(v, w, G.Pr[k], LinkFailure(G, static_cast<std::size_t>(k)));
      }
    }
  }

  // A node loses links only when a neighbour is removed, which pushes it again, so skipping one of
  // degree 3 or more is not final. Three nodes joined pairwise at p = 0.9: the fold gives factor
  // 0.99 and a link of 0.8182, merged to 0.9818; the pendant step leaves R = 0.99 * 0.9818 =
  // 0.972.
  ReducedNetwork Run() {
    std::vector<int> work;
    for (int v = n_; v >= 1; --v) work.push_back(v);
    while (!work.empty() && alive_ > 1 && factor_.R > 0) {
      const int x = work.back();
      work.pop_back();
      if (removed_[x] || degree_[x] > 2) continue;
      if (degree_[x] == 0) {  // cut off from the rest
        factor_ = {0, 1};
        break;
      }
      const int l1 = LiveLink(x, -1);
      if (degree_[x] == 1) {
        const int a = Other(l1, x);
        Multiply(links_[l1].p, links_[l1].q);
        RemoveLink(l1);
        RemoveNode(x);
        work.push_back(a);
        continue;
      }
      const int l2 = LiveLink(x, l1);
      const Link first = links_[l1], second = links_[l2];
      // a and b differ, as x has one live link per neighbour, so the new link is never a loop.
      const int a = Other(l1, x), b = Other(l2, x);
      const Real f = first.p + first.q * second.p;
      const Real fail = first.q * second.q;
      Multiply(f, fail);
      RemoveLink(l1);
      RemoveLink(l2);
      RemoveNode(x);
      // With f = 0 the factor is already 0 and the loop ends; the guard avoids dividing by it.
      if (f > 0)
        AddLink(a, b, first.p * second.p / f, (first.p * second.q + first.q * second.p) / f);
      work.push_back(a);
      work.push_back(b);
    }
    return Result();
  }

 private:
  struct Link {
    int a, b;
    Real p, q;
    bool alive;
  };

  static std::uint64_t PairKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return static_cast<std::uint64_t>(a) << 32 | static_cast<std::uint32_t>(b);
  }

  void AddLink(int a, int b, Real p, Real q) {
    // The id is the index that push_back below will give the link.
    const auto [it, added] = byPair_.try_emplace(PairKey(a, b), static_cast<int>(links_.size()));
    if (!added) {  // in parallel with a link already there: fails only when both fail
      Link& l = links_[it->second];
      // p goes first because it reads the old q: 0.9/0.1 with 0.8/0.2 gives p = 0.98, q = 0.02.
      l.p = l.p + l.q * p;
      l.q = l.q * q;
      return;
    }
    links_.push_back({a, b, p, q, true});
    adj_[a].push_back(it->second);
    adj_[b].push_back(it->second);
    ++degree_[a];
    ++degree_[b];
  }

  // The id stays in the adj_ lists of both ends, so their readers must test alive.
  void RemoveLink(int id) {
    Link& l = links_[id];
    l.alive = false;
    --degree_[l.a];
    --degree_[l.b];
    byPair_.erase(PairKey(l.a, l.b));
  }

  void RemoveNode(int x) {
    removed_[x] = 1;
    --alive_;
    std::vector<int>().swap(adj_[x]);
  }

  // A live link of x other than skip; drops dead ids met on the way.
  int LiveLink(int x, int skip) {
    auto& ids = adj_[x];
    for (std::size_t i = 0; i < ids.size();) {
      if (!links_[ids[i]].alive) {
        // The last id moves into this place, so i stays put to examine it.
        ids[i] = ids.back();
        ids.pop_back();
        continue;
      }
      if (ids[i] != skip) return ids[i];
      ++i;
    }
    return -1;  // not reached: the caller knows the degree
  }

  int Other(int id, int x) const { return links_[id].a == x ? links_[id].b : links_[id].a; }

  // The factor times a term that holds with probability p and fails with q.
  void Multiply(Real p, Real q) {
    // Both terms read the old R: {0.9, 0.1} times 0.8/0.2 gives {0.72, 0.28}.
    factor_ = {factor_.R * p, factor_.Unreliability + factor_.R * q};
  }

  ReducedNetwork Result() const {
    ReducedNetwork result;
    result.factor = factor_;
    Graph& g = result.network;
    if (factor_.R == 0) {
      result.factor = {0, 1};
      g = Graph{{0, 0}, {}, {}, {}};
      return result;
    }
    // Survivors are numbered without gaps: nodes 2, 5 and 7 become 1, 2 and 3.
    std::vector<int> number(n_ + 1, 0);
    int count = 0;
    for (int v = 1; v <= n_; ++v) {
      if (!removed_[v]) number[v] = ++count;
    }
    g.Start.assign(1, 0);
    for (int v = 1; v <= n_; ++v) {
      if (removed_[v]) continue;
      for (int id : adj_[v]) {
        const Link& l = links_[id];
        if (!l.alive) continue;
        g.Adj.push_back(static_cast<std::uint16_t>(number[l.a == v ? l.b : l.a]));
        g.Pr.push_back(static_cast<double>(l.p));
        g.Q.push_back(static_cast<double>(l.q));
      }
      g.Start.push_back(static_cast<std::uint16_t>(g.Adj.size()));
    }
    return result;
  }

  // Must stay declared before adj_ and degree_, whose initializers read it.
  int n_;
  int alive_ = 0;
  std::vector<Link> links_;
  std::vector<std::vector<int>> adj_;
  std::vector<int> degree_;
  std::vector<char> removed_;
  std::unordered_map<std::uint64_t, int> byPair_;
  RelValue factor_{1, 0};
};

}  // namespace

void CheckFailures(const Graph& G) {
  if (G.Q.empty()) return;
  if (G.Q.size() != G.Pr.size()) {
    throw RangeError("network: " + std::to_string(G.Q.size()) + " failure probabilities for " +
                     std::to_string(G.Pr.size()) + " link entries");
  }
  for (std::size_t k = 0; k < G.Q.size(); ++k) {
    // Written as a negation so that NaN, which fails every comparison, is rejected too.
    if (!(G.Q[k] >= 0 && G.Q[k] <= 1)) {
      throw RangeError("network: failure probability " + std::to_string(G.Q[k]) +
                       " of link entry " + std::to_string(k + 1) + " is outside 0..1");
    }
  }
}

ReducedNetwork ReduceNetwork(const Graph& G) {
  CheckFailures(G);
  if (NodeCount(G) <= 1) return {G, {1, 0}};
  return Reducer(G).Run();
}

}  // namespace netrel
