/*
 * Represents a design as one flag per node pair plus a running cost, and supplies starting
 * designs, candidate moves, hop distances and a small-cut ranking. MakeDesignSpace fixes the
 * pairs, costs and limits once, and the rest reads them by pair index. StartDesign gives the first
 * design; Moves and RandomMove propose changes checked for budget and kept links but not for
 * distances, so a caller tests those itself. Adjacency lists are snapshots: after Apply they must
 * be rebuilt, or derived beforehand with Changed. Random choices draw from the caller's generator,
 * so the order of draws is part of the result.
 */
#include "design/DesignSpace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "genetic/Population.h"
#include "genetic/Sites.h"
#include "graph/LinkVector.h"

namespace netrel::design {

namespace {

// Failure probabilities below this are taken as this where the small-cut sum divides by them:
// a ranking needs no more, and a link that never fails must not divide by 0.
constexpr double kLeastFailure = 1e-150;

// The most exchanges of one link for another offered at once (a 60-node design has 150,000).
constexpr std::size_t kMostExchanges = 200000;

// Used for products as well as divisors, so a factor multiplied in by NodeCutChances is the same
// one SmallCutSum later divides out.
double Failure(const DesignSpace& space, std::uint32_t j) {
  return std::max(space.q[j], kLeastFailure);
}

// Whether cost fits the budget; near its edge the cost is summed afresh in pair order, as the
// sites' rules sum it, so drift in a running total never lets a design past the budget.
bool Fits(const DesignSpace& space, const Design& d, const Move& m) {
  // The running total settles the clear cases cheaply. Only a cost within the margin pays for a
  // copy of the design and a sum over the pairs: for a budget of 5000 the margin is 0.000005.
  double cost = d.cost;
  for (int k = 0; k < m.outs; ++k) cost -= space.cost[m.out[k]];
  for (int k = 0; k < m.ins; ++k) cost += space.cost[m.in[k]];
  if (space.unitCost) return cost <= space.budget;  // whole numbers: exact
  const double margin = 1e-9 * std::max(1.0, std::abs(space.budget));
  if (cost <= space.budget - margin) return true;
  if (cost > space.budget + margin) return false;
  Design changed = d;
  Apply(space, changed, m);
  double exact = 0;
  for (std::size_t j = 0; j < space.Pairs(); ++j) {
    if (changed.linked[j]) exact += space.cost[j];
  }
  return exact <= space.budget;
}

// Distances from source (n + 1 for a node not reached) into dist; the largest one.
int Distances(const Adjacency& a, int source, std::vector<int>& dist, std::vector<int>& queue) {
  // The mark n + 1 doubles as "not visited": a real distance is at most n - 1, so the test below
  // passes only for a node met for the first time, and each node enters the queue once.
  const int n = static_cast<int>(a.start.size()) - 1;
  std::fill(dist.begin(), dist.end(), n + 1);
  dist[source] = 0;
  queue.assign(1, source);
  int far = 0;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int v = queue[head];
    for (std::uint32_t k = a.start[v]; k < a.start[v + 1]; ++k) {
      const int w = a.node[k];
      if (dist[w] > dist[v] + 1) {
        dist[w] = dist[v] + 1;
        // Nodes are reached in order of distance, so the last one assigned is also the farthest.
        far = dist[w];
        queue.push_back(w);
      }
    }
  }
  // A queue shorter than n means some node was never reached; n + 1 then stands for an infinite
  // distance.
  return static_cast<int>(queue.size()) == n ? far : n + 1;
}

// Linking a pair twice changes nothing, so the cost counts each linked pair once even if a caller
// offers it again.
void LinkPair(const DesignSpace& space, Design& d, std::size_t j) {
  if (!d.linked[j]) {
    d.linked[j] = 1;
    d.cost += space.cost[j];
  }
}

Design FromGraph(const DesignSpace& space, const Graph& g) {
  Design d{std::vector<char>(space.Pairs(), 0), 0};
  for (int v = 1; v <= NodeCount(g); ++v) {
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      // Each link stands in the lists of both its ends; taking it from the lower end visits it
      // once. Graph nodes count from 1, design nodes from 0.
      if (g.Adj[k] > v) LinkPair(space, d, space.Index(v - 1, g.Adj[k] - 1));
    }
  }
  return d;
}

// A ring through every node in random order, then chords: the node furthest short of its
// degree (degrees as even as the links allow) takes a chord to the farthest node also short of
// its degree, ties drawn at random.
Design RingWithChords(const DesignSpace& space, int links, RandomSource& rng) {
  // The caller guarantees n >= 3 and n <= links < Pairs(): the ring needs n distinct pairs, and a
  // free pair must remain for each chord, or the draws from best would find it empty.
  const int n = space.n;
  Design d{std::vector<char>(space.Pairs(), 0), 0};
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  for (int i = n - 1; i > 0; --i) std::swap(order[i], order[RandomInt(rng, i + 1)]);
  for (int i = 0; i < n; ++i) LinkPair(space, d, space.Index(order[i], order[(i + 1) % n]));
  // What each node is still owed after the ring's two links. With 10 nodes and 17 links, 34 / 10 -
  // 2 = 1 each, and the remainder of 4 is handed out as single extra links to nodes drawn at
  // random.
  std::vector<int> need(n, 2 * links / n - 2);
  for (int i = 0; i < 2 * links % n; ++i) ++need[order[RandomInt(rng, n)]];
  std::vector<int> dist(n), queue, best, degree(n, 2);
  for (int added = n; added < links; ++added) {
    // Among the nodes with a pair still free (in a dense design some have none).
    int most = std::numeric_limits<int>::min();
    best.clear();
    for (int v = 0; v < n; ++v) {
      if (degree[v] == n - 1) continue;
      if (need[v] > most) best.clear(), most = need[v];
      if (need[v] == most) best.push_back(v);
    }
    const int u = best[RandomInt(rng, static_cast<std::uint32_t>(best.size()))];
    // Measured again for each chord, because the previous one may have shortened the paths from u.
    Distances(MakeAdjacency(space, d), u, dist, queue);
    // Rank the partners: short of degree first, then far away.
    long bestRank = -1;
    best.clear();
    for (int v = 0; v < n; ++v) {
      if (v == u || d.linked[space.Index(u, v)]) continue;
      // The 1000 puts a node short of its degree ahead of distance: one 3 hops away ranks 1003 and
      // beats a full node 12 hops away, which ranks 12. Full nodes are still candidates, so a
      // chord is found when no short node is free.
      const long rank = (need[v] > 0 ? 1000L : 0L) + dist[v];
      if (rank > bestRank) best.clear(), bestRank = rank;
      if (rank == bestRank) best.push_back(v);
    }
    const int v = best[RandomInt(rng, static_cast<std::uint32_t>(best.size()))];
    LinkPair(space, d, space.Index(u, v));
    // A need may drop below zero when a full node had to take the chord; that node then ranks
    // behind the others in later rounds.
    --need[u], --need[v];
    ++degree[u], ++degree[v];
  }
  return d;
}

// Brings the design's distances within the limit: a pair too far apart is linked, and a link
// near each end goes (a rewiring that keeps every degree) or, failing that, some other link.
// Each step must lower the excess; false when the steps give out first.
bool RepairDiameter(const DesignSpace& space, Design& d, RandomSource& rng) {
  const int n = space.n;
  // Measured over all node pairs rather than as the diameter alone, so a step that shortens one of
  // several long paths still counts as progress.
  std::int64_t excess = DiameterExcess(MakeAdjacency(space, d), space.maxDiam);
  std::vector<int> dist(n), queue;
  for (int step = 0; excess > 0 && step < 20 * n; ++step) {
    const Adjacency a = MakeAdjacency(space, d);
    // A farthest pair, ends drawn at random among the farthest.
    int u = static_cast<int>(RandomInt(rng, n)), far = -1;
    std::vector<int> ends;
    // Two sweeps: the first goes from a random node to one of its farthest, the second from there,
    // which tends to find a longer distance than a single sweep.
    for (int tries = 0; tries < 2; ++tries) {
      Distances(a, u, dist, queue);
      far = *std::max_element(dist.begin(), dist.end());
      ends.clear();
      for (int v = 0; v < n; ++v) {
        if (dist[v] == far) ends.push_back(v);
      }
      if (tries == 0) u = ends[RandomInt(rng, static_cast<std::uint32_t>(ends.size()))];
    }
    const int v = ends[RandomInt(rng, static_cast<std::uint32_t>(ends.size()))];
    std::vector<Move> tries;
    const std::uint32_t uv = static_cast<std::uint32_t>(space.Index(u, v));
    // Links u-c and v-e become u-v and c-e, so all four nodes keep their degrees. A shared
    // neighbour (c == e) is left out because it would need a link from a node to itself.
    for (std::uint32_t i = a.start[u]; i < a.start[u + 1]; ++i) {
      for (std::uint32_t k = a.start[v]; k < a.start[v + 1]; ++k) {
        const int c = a.node[i], e = a.node[k];
        if (c == e || space.kept[a.pair[i]] || space.kept[a.pair[k]]) continue;
        const std::uint32_t ce = static_cast<std::uint32_t>(space.Index(c, e));
        if (d.linked[ce]) continue;
        tries.push_back({{a.pair[i], a.pair[k]}, {uv, ce}, 2, 2});
      }
    }
    // The pair list holds each link twice, so this draw is even over the links. These exchanges
    // compete with the rewirings on equal terms, except that a tie goes to the earlier entry, a
    // rewiring.
    for (int k = 0; k < 12; ++k) {
      const std::uint32_t e = a.pair[RandomInt(rng, static_cast<std::uint32_t>(a.pair.size()))];
      if (!space.kept[e]) tries.push_back({{e, 0}, {uv, 0}, 1, 1});
    }
    std::int64_t bestExcess = excess;
    // Points into tries, which must not grow or be reordered until the move is applied.
    const Move* chosen = nullptr;
    for (const Move& m : tries) {
      if (!Fits(space, d, m)) continue;
      // Tried in place and taken back at once, so each candidate is measured against the same
      // design.
      Apply(space, d, m);
      const std::int64_t after = DiameterExcess(MakeAdjacency(space, d), space.maxDiam);
      Undo(space, d, m);
      if (after < bestExcess) bestExcess = after, chosen = &m;
    }
    // The design is unchanged, but the next step draws another far pair; the step still counts, so
    // the loop ends.
    if (!chosen) continue;
    Apply(space, d, *chosen);
    excess = bestExcess;
  }
  return excess == 0;
}

}  // namespace

// Rows of pairs lie one after another: row i follows i * (2n - i - 1) / 2 earlier pairs. With n =
// 5, pair (1, 3) is 1 * 8 / 2 + 1 = 5, after 0-1 to 0-4 and 1-2. The ends may come in either
// order, but must differ.
std::size_t DesignSpace::Index(int i, int j) const {
  if (i > j) std::swap(i, j);
  return static_cast<std::size_t>(i) * (2 * n - i - 1) / 2 + static_cast<std::size_t>(j - i - 1);
}

DesignSpace MakeDesignSpace(const CheckedPopulationSettings& settings) {
  const RunSettings& s = settings.Settings();
  const SiteDesign* sites = settings.Sites();
  DesignSpace space;
  space.n = sites ? sites->Sites : s.VertexCount;
  space.maxDiam = s.MaxDiam;
  for (int i = 0; i < space.n; ++i) {
    for (int j = i + 1; j < space.n; ++j) {
      // The pair's index before it is appended. This loop order must match Index, since the sites'
      // data and link vectors are read by the same number.
      const std::size_t k = space.from.size();
      space.from.push_back(static_cast<std::uint16_t>(i));
      space.to.push_back(static_cast<std::uint16_t>(j));
      space.cost.push_back(sites ? sites->PairCost(k) : 1.0);
      const double p = sites ? sites->LinkReliability(k, s.LinkP) : s.LinkP;
      space.p.push_back(p);
      space.q.push_back(1 - p);
      space.kept.push_back(sites && sites->Kept(k) ? 1 : 0);
    }
  }
  if (sites) {
    space.unitCost = sites->Cost == LinkCost::Unit;
    // Unit costs add up to whole numbers, so rounding the budget down excludes no design and lets
    // Fits compare exactly.
    space.budget = space.unitCost ? std::floor(sites->Budget) : sites->Budget;
  } else {
    // Capped at the number of pairs, so a larger budget simply means the complete network.
    space.budget = std::min(std::floor(settings.LinkBudget()), static_cast<double>(space.Pairs()));
  }
  return space;
}

// Takes the cheapest pairs first: costs 2, 3, 4 and 7 under a budget of 10 give 3 links, since 9 +
// 7 is too much. Kept links are not set aside first, so where they are dear this is an upper
// limit.
std::int64_t MostLinks(const DesignSpace& space) {
  std::vector<double> costs = space.cost;
  std::sort(costs.begin(), costs.end());
  double total = 0;
  std::int64_t links = 0;
  for (double c : costs) {
    if (total + c > space.budget) break;
    total += c;
    ++links;
  }
  return links;
}

std::vector<std::uint32_t> LinkedPairs(const Design& d) {
  std::vector<std::uint32_t> pairs;
  for (std::size_t j = 0; j < d.linked.size(); ++j) {
    if (d.linked[j]) pairs.push_back(static_cast<std::uint32_t>(j));
  }
  return pairs;
}

// Requires each link taken out to be present and each pair put in to be free; otherwise the cost
// would no longer match the flags.
void Apply(const DesignSpace& space, Design& d, const Move& m) {
  for (int k = 0; k < m.outs; ++k) d.linked[m.out[k]] = 0, d.cost -= space.cost[m.out[k]];
  for (int k = 0; k < m.ins; ++k) d.linked[m.in[k]] = 1, d.cost += space.cost[m.in[k]];
}

// The cost is reversed by arithmetic, not restored from a copy, so fractional costs may differ in
// their last digits afterwards; Fits allows for that near the budget.
void Undo(const DesignSpace& space, Design& d, const Move& m) {
  for (int k = 0; k < m.ins; ++k) d.linked[m.in[k]] = 0, d.cost -= space.cost[m.in[k]];
  for (int k = 0; k < m.outs; ++k) d.linked[m.out[k]] = 1, d.cost += space.cost[m.out[k]];
}

Adjacency MakeAdjacency(const DesignSpace& space, const Design& d) {
  Adjacency a;
  a.start.assign(space.n + 1, 0);
  for (std::size_t j = 0; j < space.Pairs(); ++j) {
    // Degrees are counted one place to the right, so the running sum below turns them into each
    // node's starting offset.
    if (d.linked[j]) ++a.start[space.from[j] + 1], ++a.start[space.to[j] + 1];
  }
  for (int v = 0; v < space.n; ++v) a.start[v + 1] += a.start[v];
  a.node.resize(a.start[space.n]);
  a.pair.resize(a.start[space.n]);
  // The next empty slot of each node. Filling in pair order leaves every neighbour list in rising
  // node order.
  std::vector<std::uint32_t> fill(a.start.begin(), a.start.end() - 1);
  for (std::size_t j = 0; j < space.Pairs(); ++j) {
    if (!d.linked[j]) continue;
    const int u = space.from[j], v = space.to[j];
    a.node[fill[u]] = static_cast<std::uint16_t>(v),
    a.pair[fill[u]++] = static_cast<std::uint32_t>(j);
    a.node[fill[v]] = static_cast<std::uint16_t>(u),
    a.pair[fill[v]++] = static_cast<std::uint32_t>(j);
  }
  return a;
}

int HopDiameter(const Adjacency& a, int limit) {
  const int n = static_cast<int>(a.start.size()) - 1;
  std::vector<int> dist(n), queue;
  int diameter = 0;
  for (int v = 0; v < n; ++v) {
    // An unconnected design gives n + 1 from the very first node, so it is normally turned away
    // after one search.
    diameter = std::max(diameter, Distances(a, v, dist, queue));
    if (diameter > limit) return diameter;
  }
  return diameter;
}

std::int64_t DiameterExcess(const Adjacency& a, int limit) {
  const int n = static_cast<int>(a.start.size()) - 1;
  std::vector<int> dist(n), queue;
  std::int64_t excess = 0;
  for (int v = 0; v < n; ++v) {
    Distances(a, v, dist, queue);
    // An unreached node's n + 1 is cut to n, still more than the longest real distance of n - 1.
    // With n = 10 and limit 3, a pair 5 hops apart adds 2 and an unconnected pair adds 7.
    for (int w = v + 1; w < n; ++w) excess += std::max(0, std::min(dist[w], n) - limit);
  }
  return excess;
}

Graph DesignGraph(const DesignSpace& space, const Design& d) {
  Graph g;
  LinksToGraph(DesignLinks(space, d), g);
  return g;
}

massiv2 DesignLinks(const DesignSpace& space, const Design& d) {
  massiv2 links(space.Pairs(), 0);
  for (std::size_t j = 0; j < space.Pairs(); ++j) {
    // A pair without a link stays 0, the mark by which StartDesign also tells links from gaps in a
    // population's vector.
    if (d.linked[j]) links[j] = space.p[j];
  }
  return links;
}

std::vector<double> NodeCutChances(const DesignSpace& space, const Adjacency& a) {
  // A node with no links keeps the empty product 1: it is certainly cut off.
  std::vector<double> t(space.n, 1);
  for (int v = 0; v < space.n; ++v) {
    for (std::uint32_t k = a.start[v]; k < a.start[v + 1]; ++k) t[v] *= Failure(space, a.pair[k]);
  }
  return t;
}

// The move is not checked, and a must be the lists from before it. New neighbours go to the end of
// a list, so its order can differ from MakeAdjacency's.
Adjacency Changed(const DesignSpace& space, const Adjacency& a, const Move& m) {
  const auto out = [&](std::uint32_t pair) {
    for (int k = 0; k < m.outs; ++k) {
      if (m.out[k] == pair) return true;
    }
    return false;
  };
  Adjacency c;
  c.start.assign(1, 0);
  // Two links at most are added, with two entries each.
  c.node.reserve(a.node.size() + 4);
  c.pair.reserve(a.node.size() + 4);
  for (int v = 0; v < space.n; ++v) {
    for (std::uint32_t k = a.start[v]; k < a.start[v + 1]; ++k) {
      if (out(a.pair[k])) continue;
      c.node.push_back(a.node[k]);
      c.pair.push_back(a.pair[k]);
    }
    for (int k = 0; k < m.ins; ++k) {
      const std::uint32_t j = m.in[k];
      if (space.from[j] == v || space.to[j] == v) {
        c.node.push_back(space.from[j] == v ? space.to[j] : space.from[j]);
        c.pair.push_back(j);
      }
    }
    c.start.push_back(static_cast<std::uint32_t>(c.node.size()));
  }
  return c;
}

double SmallCutSum(const DesignSpace& space, const Design& d, const Adjacency& a) {
  const std::vector<double> t = NodeCutChances(space, a);
  const int n = space.n;
  double sum = 0;
  for (int v = 0; v < n; ++v) sum += t[v];
  // With two nodes a linked pair is the whole network, which nothing can cut off; the same reason
  // stops the sum at three and four nodes below.
  if (n <= 2) return sum;
  // Two linked nodes: every link leaving the pair fails.
  for (int v = 0; v < n; ++v) {
    for (std::uint32_t k = a.start[v]; k < a.start[v + 1]; ++k) {
      if (a.node[k] < v) continue;
      const double qj = Failure(space, a.pair[k]);
      // The link between the two is a factor of both products but does not leave the pair, so it
      // is divided out of each. With degree 3 and q = 0.1 this is (0.001 / 0.1) squared, or
      // 0.0001: four links leave.
      sum += (t[v] / qj) * (t[a.node[k]] / qj);
    }
  }
  if (n <= 3) return sum;
  // Three joined nodes: a path through v, or a triangle (counted at its lowest node).
  for (int v = 0; v < n; ++v) {
    for (std::uint32_t i = a.start[v]; i < a.start[v + 1]; ++i) {
      for (std::uint32_t k = i + 1; k < a.start[v + 1]; ++k) {
        const int x = a.node[i], y = a.node[k];
        const double qx = Failure(space, a.pair[i]), qy = Failure(space, a.pair[k]);
        // Each inner link is removed once for each of its ends: both from v, one each from x and
        // y.
        double chance = (t[v] / qx / qy) * (t[x] / qx) * (t[y] / qy);
        const std::size_t xy = space.Index(x, y);
        if (d.linked[xy]) {
          // A triangle is met from all three corners but a path only from its middle, so only the
          // triangle needs this filter.
          if (v > x || v > y) continue;
          const double qxy = Failure(space, static_cast<std::uint32_t>(xy));
          // The third side is also an inner link, counted in both t[x] and t[y].
          chance = chance / qxy / qxy;
        }
        sum += chance;
      }
    }
  }
  if (n <= 4) return sum;
  // Four nodes on a cycle v-x-w-y (counted once, from its lowest node v and its opposite w):
  // with a link or two across, as few links leave them as leave any four joined nodes.
  for (int v = 0; v < n; ++v) {
    for (std::uint32_t i = a.start[v]; i < a.start[v + 1]; ++i) {
      for (std::uint32_t k = i + 1; k < a.start[v + 1]; ++k) {
        const int x = a.node[i], y = a.node[k];
        // With v lowest and i before k, each cycle is met from one corner and in one direction.
        if (x < v || y < v) continue;
        for (std::uint32_t h = a.start[x]; h < a.start[x + 1]; ++h) {
          const int w = a.node[h];
          if (w <= v || w == y) continue;
          const std::size_t wy = space.Index(w, y);
          if (!d.linked[wy]) continue;
          // The cycle with x < y seen from v; a second cycle of the same four nodes through
          // v (v-x-y-w or v-w-...) has another opposite node, so sets with chords count once
          // per cycle, which only weighs them more.
          const int ends[4] = {v, x, w, y};
          double chance = 1;
          for (int e : ends) chance *= t[e];
          const std::size_t inner[6] = {space.Index(v, x), space.Index(v, y), space.Index(x, w), wy,
                                        space.Index(v, w), space.Index(x, y)};
          // Every link among the four, chords included, is counted at both ends and so divided out
          // twice. At degree 3 and q = 0.1 a plain cycle has 12 link ends less 8 inner ones:
          // 0.0001, as likely as cutting off a linked pair.
          for (std::size_t pj : inner) {
            if (!d.linked[pj]) continue;
            const double qj = Failure(space, static_cast<std::uint32_t>(pj));
            chance = chance / qj / qj;
          }
          sum += chance;
        }
      }
    }
  }
  return sum;
}

std::vector<Move> Moves(const DesignSpace& space, const Design& d, RandomSource& rng) {
  // Kept links go in neither list, so no move below can remove one.
  std::vector<std::uint32_t> removable, free;
  for (std::size_t j = 0; j < space.Pairs(); ++j) {
    if (!d.linked[j]) {
      free.push_back(static_cast<std::uint32_t>(j));
    } else if (!space.kept[j]) {
      removable.push_back(static_cast<std::uint32_t>(j));
    }
  }
  std::vector<Move> moves;
  for (std::uint32_t f : free) {
    const Move m{{0, 0}, {f, 0}, 0, 1};
    if (Fits(space, d, m)) moves.push_back(m);
  }
  // Past kMostExchanges, each link is offered for an evenly spread share of the free pairs,
  // from a random first one.
  const std::size_t share =
      removable.empty() ? 0 : std::max<std::size_t>(1, kMostExchanges / removable.size());
  for (std::uint32_t e : removable) {
    // With 200 removable links the share is 1000; 3000 free pairs then give a step of 3, and each
    // link starts at index 0, 1 or 2 and takes every third pair. The random start lets repeated
    // calls cover different exchanges.
    const std::size_t step = std::max<std::size_t>(1, free.size() / share);
    const std::size_t first = step > 1 ? RandomInt(rng, static_cast<std::uint32_t>(step)) : 0;
    for (std::size_t i = first; i < free.size(); i += step) {
      const Move m{{e, 0}, {free[i], 0}, 1, 1};
      if (Fits(space, d, m)) moves.push_back(m);
    }
  }
  // A rewiring keeps the number of links, so at unit cost it needs no budget check; with other
  // costs the new pairs could cost more than the old.
  if (!space.unitCost) return moves;
  for (std::size_t i = 0; i < removable.size(); ++i) {
    for (std::size_t k = i + 1; k < removable.size(); ++k) {
      const std::uint32_t e1 = removable[i], e2 = removable[k];
      const int a = space.from[e1], b = space.to[e1], c = space.from[e2], e = space.to[e2];
      // Links that share a node have no four separate ends to rejoin.
      if (a == c || a == e || b == c || b == e) continue;
      // Both ways to rejoin the ends: links 0-1 and 2-3 become 0-2 and 1-3, or 0-3 and 1-2.
      for (const auto& [x, y] : {std::pair{c, e}, std::pair{e, c}}) {
        const auto f1 = static_cast<std::uint32_t>(space.Index(a, x));
        const auto f2 = static_cast<std::uint32_t>(space.Index(b, y));
        if (!d.linked[f1] && !d.linked[f2]) moves.push_back({{e1, e2}, {f1, f2}, 2, 2});
      }
    }
  }
  return moves;
}

// Makes a single draw and does not retry, so an empty result is ordinary: with the budget already
// full at unit cost, every addition is refused. The caller decides whether to draw again.
std::optional<Move> RandomMove(const DesignSpace& space, const Design& d, RandomSource& rng) {
  const auto pair = [&] { return RandomInt(rng, static_cast<std::uint32_t>(space.Pairs())); };
  const std::vector<std::uint32_t> links = LinkedPairs(d);
  const auto link = [&] {
    // Pair 0 stands in when there are no links; the check that removed links exist then rejects
    // the move.
    return links.empty() ? 0u : links[RandomInt(rng, static_cast<std::uint32_t>(links.size()))];
  };
  const std::uint32_t kind = RandomInt(rng, space.unitCost ? 3 : 2);
  Move m;
  if (kind == 0) {
    m = {{0, 0}, {pair(), 0}, 0, 1};
  } else if (kind == 1) {
    m = {{link(), 0}, {pair(), 0}, 1, 1};
  } else {
    const std::uint32_t e1 = link(), e2 = link();
    const int a = space.from[e1], b = space.to[e1], c = space.from[e2], e = space.to[e2];
    // Drawing the same link twice is caught here too, since then a == c. Four distinct ends also
    // mean that the two new pairs differ.
    if (a == c || a == e || b == c || b == e) return std::nullopt;
    const bool cross = RandomInt(rng, 2) == 1;
    m = {{e1, e2},
         {static_cast<std::uint32_t>(space.Index(a, cross ? e : c)),
          static_cast<std::uint32_t>(space.Index(b, cross ? c : e))},
         2,
         2};
  }
  for (int k = 0; k < m.outs; ++k) {
    if (!d.linked[m.out[k]] || space.kept[m.out[k]]) return std::nullopt;
  }
  for (int k = 0; k < m.ins; ++k) {
    if (d.linked[m.in[k]]) return std::nullopt;
  }
  if (!Fits(space, d, m)) return std::nullopt;
  return m;
}

Design StartDesign(const DesignSpace& space, const CheckedPopulationSettings& settings,
                   RandomSource& rng) {
  const RunSettings& s = settings.Settings();
  // Builds a population of one and reads its link vector back as a design, so kept links and
  // budget follow the sites' own rules.
  if (const SiteDesign* sites = settings.Sites()) {
    Pop population;
    InitSitePopulation(*sites, 1, s.MaxDiam, s.LinkP, population, rng);
    Design d{std::vector<char>(space.Pairs(), 0), 0};
    for (std::size_t j = 0; j < space.Pairs(); ++j) {
      if (population[0].Links[j] > 0) LinkPair(space, d, j);
    }
    return d;
  }
  const int n = space.n, links = static_cast<int>(space.budget);
  if (links >= static_cast<int>(space.Pairs())) {
    Design every{std::vector<char>(space.Pairs(), 0), 0};
    for (std::size_t j = 0; j < space.Pairs(); ++j) LinkPair(space, every, j);
    return every;
  }
  // A ring needs at least n links. With fewer, such as a tree's n - 1, the bounded-depth network
  // below is used directly.
  if (links >= n && n >= 3) {
    Design closest;
    std::int64_t closestExcess = std::numeric_limits<std::int64_t>::max();
    // The first ring already within the limit is returned; otherwise the one with the least excess
    // goes to repair. If repair fails, its changed design is dropped.
    for (int attempt = 0; attempt < 8; ++attempt) {
      Design d = RingWithChords(space, links, rng);
      const std::int64_t excess = DiameterExcess(MakeAdjacency(space, d), space.maxDiam);
      if (excess == 0) return d;
      if (excess < closestExcess) closest = std::move(d), closestExcess = excess;
    }
    if (RepairDiameter(space, closest, rng)) return closest;
  }
  Graph g;
  BoundedDiameterGraph(static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(links),
                       static_cast<std::uint16_t>(space.maxDiam), g, rng);
  return FromGraph(space, g);
}

}  // namespace netrel::design
