// Certified bounds on R and 1 - R. The exact parts are taken first: the blocks (R is their
// product) and, inside each block, the series, parallel and pendant reductions, which leave a
// factor known exactly and a simple network of minimum degree 3 (or nothing). Only that rest
// is bounded, each bound by an argument stated where it is computed:
//   below 1 - R (above R): the network fails when every link of some cut fails. Its minimum
//     cut (weights -ln q), the stars of an independent set of nodes (link-disjoint cuts, so
//     their failures are independent) and the stars of all nodes taken pairwise (Bonferroni).
//   above 1 - R (below R): the Lomonosov-Polesskii cycle, which is the least reliable network
//     of n nodes whose every cut fails with probability at most theta; and edge-disjoint
//     spanning trees, any one of which keeps the network connected.
// On a reliable network the minimum cuts decide 1 - R, and the stars and the cycle count
// them; the trees and the disjoint stars take over where links fail often. The cycle counts
// n(n-1)/2 lightest cuts where a network may have far fewer: factoring on a link of the
// lightest cut (refined bounds, small networks) splits that cut off exactly, and the cycle's
// count then falls on cuts that matter less.
#include "reliability/Bounds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <queue>
#include <utility>
#include <vector>

#include "graph/Terminals.h"
#include "reliability/AllTReliabCalculation.h"
#include "reliability/internal/BlockReduction.h"
#include "reliability/internal/NetworkReliability.h"

namespace netrel {

namespace {

using Real = long double;

// Each bound is a sum or product of at most some thousands of long double terms (2^-64
// relative rounding each) or an exponential of a sum of logarithms; widening the result by
// 2^-40 relative covers that rounding with a wide margin.
constexpr Real kWiden = 0x1p-40L;
// The weight -ln q of a link that never fails: e^-kNeverFails is 0 in long double, and a
// finite weight keeps the sums of the minimum cut finite.
constexpr Real kNeverFails = 1e6L;
// Disjoint spanning trees looked for: on a block of minimum degree 3 there are rarely more
// than a few, and each adds less once the first ones are found.
constexpr int kMaxTrees = 16;
// Factoring on minimum-cut links: leaves of the factoring tree allowed, about kFactoringWork
// links in all (a thousand links get none, fifty links sixteen), at most kMaxLeaves; and the
// ratio of the bounds at which a network is left as it is.
constexpr int kFactoringWork = 1024;
constexpr int kMaxLeaves = 64;
constexpr Real kTight = 1.01L;
// The flows of the floor on cuts with two nodes or more on each side: links looked at by their
// searches, per link of the block (a 1,000-link torus needs about 180, a millisecond or two);
// beyond it, as on dense blocks of links of mixed weights, the floor is not taken.
constexpr long long kPairFloorWork = 256;

struct Link {
  int a, b;  // 0-based ends
  Real p, q;
};

// Bounds on a network's R and 1 - R.
struct Interval {
  Real rLow = 0, rHigh = 1, uLow = 0, uHigh = 1;
};

struct Network {
  int n = 0;
  std::vector<Link> links;
  std::vector<std::vector<int>> incident;  // link ids of each node
};

Network NetworkOf(const Graph& g) {
  Network net;
  net.n = NodeCount(g);
  net.incident.resize(static_cast<std::size_t>(net.n));
  for (int v = 1; v <= net.n; ++v) {
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      const int w = g.Adj[k];
      if (w <= v) continue;
      const int id = static_cast<int>(net.links.size());
      net.links.push_back({v - 1, w - 1, g.Pr[k], LinkFailure(g, static_cast<std::size_t>(k))});
      net.incident[v - 1].push_back(id);
      net.incident[w - 1].push_back(id);
    }
  }
  return net;
}

// The end of link id other than end.
int Other(const Network& net, int id, int end) {
  return net.links[id].a == end ? net.links[id].b : net.links[id].a;
}

class UnionFind {
 public:
  explicit UnionFind(int n) : parent_(static_cast<std::size_t>(n)) {
    std::iota(parent_.begin(), parent_.end(), 0);
  }
  int Find(int v) {
    while (parent_[v] != v) v = parent_[v] = parent_[parent_[v]];
    return v;
  }
  bool Unite(int a, int b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return false;
    parent_[b] = a;
    return true;
  }

 private:
  std::vector<int> parent_;
};

// The stars of the nodes given, no two of them linked, taken the likeliest to fail first:
// they share no link, so they fail independently, 1 - R >= 1 - prod (1 - Q_i) and
// R <= prod (1 - Q_i) (for terminals as much as for all nodes: a failed star cuts its node
// off). Returns each given node's Q, the product of its links' q (1 for the others).
std::vector<Real> DisjointStars(const Network& net, std::vector<int> nodes, Interval& out) {
  std::vector<Real> fails(static_cast<std::size_t>(net.n), 1), holds(fails.size(), 0);
  for (const int v : nodes) {
    for (const int id : net.incident[v]) {
      holds[v] += fails[v] * net.links[id].p;
      fails[v] *= net.links[id].q;
    }
  }
  std::sort(nodes.begin(), nodes.end(), [&fails](int a, int b) { return fails[a] > fails[b]; });
  std::vector<char> blocked(fails.size(), 0);
  Real allHold = 1, someFails = 0;
  for (const int v : nodes) {
    if (blocked[v]) continue;
    someFails += allHold * fails[v];
    allHold *= holds[v];
    for (const int id : net.incident[v]) blocked[net.links[id].a] = blocked[net.links[id].b] = 1;
  }
  out.rHigh = std::min(out.rHigh, allHold);
  out.uLow = std::max(out.uLow, someFails);
  return fails;
}

// Lower bounds on 1 - R and upper bounds on R from stars. The star of a node (its links) is a
// cut; it fails with Q = prod q and holds with 1 - Q = p1 + q1 p2 + q1 q2 p3 + ...
//  - Stars of nodes no two of which are linked share no link (the network is simple), so they
//    fail independently: 1 - R >= 1 - prod (1 - Q_i) and R <= prod (1 - Q_i).
//  - Bonferroni over the stars of all nodes: 1 - R >= P(some star fails) >= S1 - S2, with S1
//    the sum of the Q_v and S2 the sum over pairs of P(both fail), the product of q over the
//    union of the two stars: Q_u Q_v when u, v are not linked, Q_u Q_v / q_e when link e joins
//    them. So S2 = sum_{u<v} Q_u Q_v + sum_e Q'_u Q'_v q_e p_e, Q' being a star without e.
// Returns each node's star's failure, the product of its links' q.
std::vector<Real> StarBounds(const Network& net, Interval& out) {
  std::vector<int> nodes(static_cast<std::size_t>(net.n));
  std::iota(nodes.begin(), nodes.end(), 0);
  const std::vector<Real> fails = DisjointStars(net, nodes, out);
  const int n = net.n;

  // Bonferroni: the star of each end without the link e, by prefix and suffix products.
  Real s1 = 0, s2 = 0, later = 0;
  for (int v = n - 1; v >= 0; --v) {
    s1 += fails[v];
    s2 += fails[v] * later;
    later += fails[v];
  }
  std::vector<Real> without(net.links.size() * 2, 1);  // [2 id]: at end a, [2 id + 1]: at b
  for (int v = 0; v < n; ++v) {
    const std::vector<int>& ids = net.incident[v];
    Real prefix = 1;
    for (const int id : ids) {
      without[2 * static_cast<std::size_t>(id) + (net.links[id].a == v ? 0 : 1)] = prefix;
      prefix *= net.links[id].q;
    }
    Real suffix = 1;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
      without[2 * static_cast<std::size_t>(*it) + (net.links[*it].a == v ? 0 : 1)] *= suffix;
      suffix *= net.links[*it].q;
    }
  }
  for (std::size_t id = 0; id < net.links.size(); ++id) {
    s2 += without[2 * id] * without[2 * id + 1] * net.links[id].q * net.links[id].p;
  }
  // The one difference of the bounds: sound after widening each side by far more than its
  // rounding, and used only where it beats the others.
  const Real bonferroni = s1 * (1 - kWiden) - s2 * (1 + kWiden);
  out.uLow = std::max(out.uLow, bonferroni);
  // R <= 1 - P(some star fails): useful only where R is close to 1, so the difference loses
  // nothing of R's relative precision (and is never taken for 1 - R).
  if (bonferroni > 0) out.rHigh = std::min(out.rHigh, 1 - bonferroni);
  return fails;
}

// Maximum flows between node sets of the network, links carrying up to their weight either way,
// by augmenting paths searched breadth first from the source set. Only the arcs a flow used are
// restored after it, so a flow between nearby sets costs what its searches touch, not the size
// of the network.
class Flows {
 public:
  Flows(const Network& net, const std::vector<Real>& w,
        long long limit = std::numeric_limits<long long>::max())
      : net_(net),
        w_(w),
        limit_(limit),
        residual_(2 * w.size()),
        seen_(static_cast<std::size_t>(net.n), 0),
        via_(static_cast<std::size_t>(net.n), -1) {
    for (std::size_t id = 0; id < w.size(); ++id) residual_[2 * id] = residual_[2 * id + 1] = w[id];
  }

  // The flow from the nodes `from` to the nodes marked in `to` (none of them in from), or cap
  // once it reaches that. When it stays below cap, Reached marks from's side of a lightest cut
  // between the two sets, which weighs the flow returned.
  Real Between(const std::vector<int>& from, const std::vector<char>& to, Real cap) {
    // Each link straight from one set to the other is a path of its own: filled at once.
    Real flow = 0;
    for (const int v : from) {
      for (const int id : net_.incident[v]) {
        if (!to[Head(2 * id + (net_.links[id].a == v ? 0 : 1))]) continue;
        flow += w_[id];
        residual_[2 * id] = residual_[2 * id + 1] = 0;
        used_.push_back(id);
      }
    }
    while (flow < cap) {
      const int reached = Search(from, to);
      if (reached < 0) break;
      Real bottleneck = cap - flow;
      for (int x = reached; via_[x] >= 0; x = Tail(via_[x])) {
        bottleneck = std::min(bottleneck, residual_[via_[x]]);
      }
      for (int x = reached; via_[x] >= 0; x = Tail(via_[x])) {
        residual_[via_[x]] -= bottleneck;
        residual_[via_[x] ^ 1] += bottleneck;
        used_.push_back(via_[x] / 2);
      }
      flow += bottleneck;
    }
    for (const int id : used_) residual_[2 * id] = residual_[2 * id + 1] = w_[id];
    used_.clear();
    return std::min(flow, cap);
  }

  bool Reached(int v) const { return seen_[v] == stamp_; }
  // Whether the searches have looked at more links than the limit given: from then on they
  // find no path, and the flows returned are no longer maxima.
  bool Exhausted() const { return work_ > limit_; }

 private:
  // The nodes an arc leaves and enters: arc 2 id runs from a to b, 2 id + 1 from b to a.
  int Tail(int arc) const {
    const Link& l = net_.links[arc / 2];
    return arc % 2 == 0 ? l.a : l.b;
  }
  int Head(int arc) const { return Tail(arc ^ 1); }

  // A path with room left from `from` to `to`, breadth first: the node of `to` it ends at (its
  // arcs in via_), or -1 when there is none.
  int Search(const std::vector<int>& from, const std::vector<char>& to) {
    ++stamp_;
    queue_.clear();
    for (const int v : from) {
      seen_[v] = stamp_;
      via_[v] = -1;
      queue_.push_back(v);
    }
    for (std::size_t head = 0; head < queue_.size() && work_ <= limit_; ++head) {
      const int v = queue_[head];
      work_ += static_cast<long long>(net_.incident[v].size());
      for (const int id : net_.incident[v]) {
        const Link& l = net_.links[id];
        const int arc = 2 * id + (l.a == v ? 0 : 1);
        const int x = l.a == v ? l.b : l.a;
        if (seen_[x] == stamp_ || residual_[arc] <= 0) continue;
        via_[x] = arc;
        if (to[x]) return x;
        seen_[x] = stamp_;
        queue_.push_back(x);
      }
    }
    return -1;
  }

  const Network& net_;
  const std::vector<Real>& w_;
  long long limit_;
  std::vector<Real> residual_;  // per arc
  std::vector<int> seen_;       // == stamp_: reached by the last search
  std::vector<int> via_;        // the arc a node was reached by, -1 at the sources
  std::vector<int> queue_, used_;
  int stamp_ = 0;
  long long work_ = 0;
};

// Nodes taken one at a time into a growing set, each next the one with the most weight of
// links into the set (maximum adjacency): the set grows as a connected, compact region, so a
// flow between a new node and the set runs over few links.
class GrowingSet {
 public:
  GrowingSet(const Network& net, const std::vector<Real>& w)
      : net_(net),
        w_(w),
        in_(static_cast<std::size_t>(net.n), 0),
        attached_(static_cast<std::size_t>(net.n), 0) {}

  void Add(int v) {
    in_[v] = 1;
    ++size_;
    for (const int id : net_.incident[v]) {
      const int x = Other(net_, id, v);
      if (in_[x]) continue;
      attached_[x] += w_[id];
      heap_.push({attached_[x], x});
    }
  }
  // The next node to take (the network is connected, so one is left while the set is not all).
  int Next() {
    while (true) {
      const auto [k, x] = heap_.top();
      heap_.pop();
      if (!in_[x] && k == attached_[x]) return x;  // not an entry from before its weight grew
    }
  }
  int Size() const { return size_; }
  const std::vector<char>& Members() const { return in_; }

 private:
  const Network& net_;
  const std::vector<Real>& w_;
  std::vector<char> in_;
  std::vector<Real> attached_;
  std::priority_queue<std::pair<Real, int>> heap_;
  int size_ = 0;
};

// Weight of a minimum cut of the connected network, links weighing w, starting from best, the
// weight of a known cut. A set S grows from one node; before a node t joins, the flow between t
// and S is found, stopped at the best weight so far. Every cut lighter than that has S on one
// side; if it had t on the other, the flow would be below best. So once t is checked, no cut
// lighter than best separates it from S, and once S is every node, best is the minimum. A flow
// below best finds a lighter cut, which becomes the best. side: on entry the nodes of the known
// cut's side, on return those of the lightest cut's.
Real MinimumCutWeight(const Network& net, const std::vector<Real>& w, Real best,
                      std::vector<char>& side) {
  Flows flows(net, w);
  GrowingSet grown(net, w);
  grown.Add(0);
  std::vector<int> t(1);
  while (grown.Size() < net.n) {
    t[0] = grown.Next();
    const Real flow = flows.Between(t, grown.Members(), best);
    if (flow < best) {
      best = flow;
      for (int v = 0; v < net.n; ++v) side[v] = flows.Reached(v);
    }
    grown.Add(t[0]);
  }
  return best;
}

// Lomonosov-Polesskii: a network of n nodes whose every cut fails with probability at most
// theta = e^-lambda is at least as reliable as the cycle of n nodes whose links each fail with
// r = theta^(1/2). (With q_e = t^(w_e), links of weight w_e as w_e parallel links of failure
// t, this is their theorem on networks of minimum cut lambda; rational weights approach any.)
// The cycle stays connected exactly when at most one of its links fails, so
//   R >= s^n + n s^(n-1) r and 1 - R <= sum_{k >= 2} C(n, k) r^k s^(n-k), with s = 1 - r.
// Both sides are decreasing in lambda, so a lambda rounded low keeps them sound.
void CycleBound(int n, Real lambda, Interval& out) {
  const Real half = lambda / 2;
  const Real r = std::exp(-half), s = -std::expm1(-half);
  if (!(s > 0)) return;  // a cut that fails surely: nothing to bound from here
  const Real logR = -half, logS = std::log(s);
  out.rLow = std::max(out.rLow, std::exp(static_cast<Real>(n - 1) * logS) * (s + n * r));
  Real sum = 0, logChoose = std::log(static_cast<Real>(n));  // log C(n, 1)
  for (int k = 2; k <= n; ++k) {
    logChoose += std::log(static_cast<Real>(n - k + 1)) - std::log(static_cast<Real>(k));
    sum += std::exp(logChoose + k * logR + static_cast<Real>(n - k) * logS);
  }
  out.uHigh = std::min(out.uHigh, sum);
}

// Edge-disjoint trees that join the terminals (isTerminal; every node for all-terminal
// reliability), each a spanning forest of the most reliable links left (Kruskal) pruned of its
// branches without a terminal and of its other trees. The terminals are joined when any tree
// works; the trees share no link, so they work independently: R >= 1 - prod F_i and
// 1 - R <= prod F_i, with P_i = prod p over tree i and F_i = 1 - P_i = q1 + p1 q2 + ...
void TreeBounds(const Network& net, const std::vector<char>& isTerminal, Interval& out) {
  const int first =
      static_cast<int>(std::find(isTerminal.begin(), isTerminal.end(), 1) - isTerminal.begin());
  if (first >= net.n) return;
  std::vector<int> order(net.links.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&net](int a, int b) { return net.links[a].q < net.links[b].q; });
  std::vector<char> used(net.links.size(), 0);
  Real allFail = 1, someWorks = 0;
  for (int tree = 0; tree < kMaxTrees; ++tree) {
    UnionFind parts(net.n);
    std::vector<int> chosen;
    for (const int id : order) {
      if (!used[id] && parts.Unite(net.links[id].a, net.links[id].b)) chosen.push_back(id);
    }
    const int root = parts.Find(first);
    bool joined = true;
    for (int v = 0; v < net.n; ++v) joined = joined && (!isTerminal[v] || parts.Find(v) == root);
    if (!joined) break;
    // Prune: drop leaves that are not terminals until none is left.
    std::vector<int> degree(static_cast<std::size_t>(net.n), 0);
    std::vector<std::vector<int>> at(static_cast<std::size_t>(net.n));
    for (const int id : chosen) {
      for (const int v : {net.links[id].a, net.links[id].b}) {
        ++degree[v];
        at[v].push_back(id);
      }
    }
    std::vector<char> dropped(net.links.size(), 0);
    std::vector<int> leaves;
    for (int v = 0; v < net.n; ++v) {
      if (degree[v] == 1 && !isTerminal[v]) leaves.push_back(v);
    }
    while (!leaves.empty()) {
      const int v = leaves.back();
      leaves.pop_back();
      for (const int id : at[v]) {
        if (dropped[id]) continue;
        dropped[id] = 1;
        const int w = Other(net, id, v);
        --degree[v];
        if (--degree[w] == 1 && !isTerminal[w]) leaves.push_back(w);
      }
    }
    // Kept links not joined to the terminals' tree (other trees of the forest) drop too.
    Real works = 1, fails = 0;
    for (const int id : chosen) {
      if (dropped[id] || parts.Find(net.links[id].a) != root) continue;
      used[id] = 1;
      fails += works * net.links[id].q;
      works *= net.links[id].p;
    }
    someWorks += allFail * works;
    allFail *= fails;
  }
  out.rLow = std::max(out.rLow, someWorks);
  out.uHigh = std::min(out.uHigh, allFail);
}

// The bonds of weight at least floor > 0 (weights -ln q), each counted by the probability
// e^-(its weight) that all its links fail, summed with their number bounded by Karger's
// contraction argument (see CutSumBound) for a network of n nodes whose minimum cut weighs at
// least lambda > 0.
Real CountedTail(int n, Real lambda, Real floor) {
  // Weight band by weight band: cuts of weight in
  // ((k - 1) lambda / 2, k lambda / 2] number at most (2^(k-1) - 1) C(n, k), all cuts at most
  // 2^(n-1) - 1; each fails with at most e^-(the band's lower end, or the floor).
  const Real logAll = static_cast<Real>(n - 1) * std::log(2.0L);
  Real tail = 0;
  const int first = static_cast<int>(std::clamp<Real>(std::ceil(2 * floor / lambda), 2, n));
  // ln C(n, k), from the first band's term by term and then band to band. (lgamma would do,
  // but it writes the global signgam, on which threads taking bounds at once would race.)
  Real logChoose = 0;
  for (int i = 1; i <= first; ++i) {
    logChoose += std::log(static_cast<Real>(n - first + i) / static_cast<Real>(i));
  }
  for (int k = first; k <= n; ++k) {
    if (k > first) logChoose += std::log(static_cast<Real>(n - k + 1) / static_cast<Real>(k));
    const Real low = std::max(floor, static_cast<Real>(k - 1) * lambda / 2);
    // (2^(k-1) - 1) C(n, k) by Karger; the last band (k = n) reaches to infinity with every
    // cut, 2^(n-1) - 1, which the same formula bounds there.
    const Real logKarger = static_cast<Real>(k - 1) * std::log(2.0L) + logChoose;
    tail += std::exp(std::min(logAll, logKarger) - low);
    // From the second band on, Karger's term of band k + 1 is ratio times that of band k, the
    // ratio 2 (n - k) / (k + 1) e^-(lambda / 2) falling with k: once it is below 1/2 the
    // rest of the series is below this band's Karger term.
    const Real ratio =
        2 * static_cast<Real>(n - k) / static_cast<Real>(k + 1) * std::exp(-lambda / 2);
    if (k > first && k < n && ratio <= 0.5L) {
      tail += std::exp(logKarger - low);
      break;
    }
  }
  // The logarithms and the exponentials are off by far less than a millionth relative.
  return tail * (1 + 1e-6L);
}

// The stars and the pairs of a link's ends, each counted by the probability that all its links
// fail, summed: the bonds with one node or two on a side.
Real StarsAndPairs(const Network& net, const std::vector<Real>& fails) {
  Real sum = 0;
  for (int v = 0; v < net.n; ++v) sum += fails[v];
  for (const Link& l : net.links) {
    Real both = 1;  // the links of a and b but their own
    for (const int v : {l.a, l.b}) {
      for (const int id : net.incident[v]) {
        if (&net.links[id] != &l) both *= net.links[id].q;
      }
    }
    sum += both;
  }
  return sum;
}

// Above 1 - R by the cuts one by one: the network fails exactly when every link of some bond
// fails (a cut whose two sides are connected), so 1 - R is at most the sum over bonds of the
// probability that all their links fail. The bonds whose smaller side has one or two nodes
// (the stars, and the two ends of a link: a side of a bond is connected) are summed exactly.
// Every other bond has at least three nodes on each side, and its weight (weights -ln q) is
// at least a floor:
//   a side S of t nodes has w(S) = sum over v in S of d(v) - 2 w(links inside S), and the links
//   from v into S are at most t - 1 of its links, so w(S) >= sum over v in S of
//   d(v) - h_{t-1}(v), h_j(v) the weight of the j heaviest links of v; that is at least the sum
//   of the t smallest such values over all nodes, for t from 3 to n / 2 (the smaller side).
// And their number is bounded by Karger's contraction argument: contracting links at random
// in proportion to their weight, at i groups the total weight is at least i lambda / 2 (each
// group's links form a cut), so a given cut of weight at most alpha lambda outlives the
// contractions down to k = ceil(2 alpha) groups with probability at least 1 / C(n, k), and is
// then one of the 2^(k-1) - 1 cuts of what remains: there are at most (2^(k-1) - 1) C(n, k)
// cuts of weight at most k lambda / 2. With N(t) that count at weight t, the bonds above the
// floor F add at most the integral of e^-t N(t) from F on, bounded piece by piece by
// N at the right end times e^-(left end), the last band (k = n) reaching to infinity with all
// 2^(n-1) - 1 cuts. The floor only helps where most nodes have more
// links than half the nodes (dense networks); elsewhere the bound is not tried. lambda is a
// lower bound on the minimum cut.
Real CutSumBound(const Network& net, const std::vector<Real>& w, const std::vector<Real>& fails,
                 Real lambda) {
  const int n = net.n;
  if (n < 6 || !(lambda > 0)) return 1;
  // Beyond t - 1 >= the largest degree every value is 0: no floor above lambda. Sparse
  // networks, most of what a design run meets, end here before any sorting.
  std::size_t maxDegree = 0;
  for (const auto& links : net.incident) maxDegree = std::max(maxDegree, links.size());
  if (static_cast<int>(maxDegree) + 1 <= n / 2) return 1;
  // Per node its links' weights, heaviest first, as prefix sums.
  std::vector<std::vector<Real>> heaviest(static_cast<std::size_t>(n));
  std::vector<Real> degree(static_cast<std::size_t>(n), 0);
  for (int v = 0; v < n; ++v) {
    std::vector<Real>& h = heaviest[v];
    for (const int id : net.incident[v]) h.push_back(w[id]);
    std::sort(h.begin(), h.end(), std::greater<Real>());
    for (std::size_t j = 1; j < h.size(); ++j) h[j] += h[j - 1];
    degree[v] = h.empty() ? 0 : h.back();
  }
  // Cost: the floor n^2 / 2 at most, stopped at the first side size that gives none.
  Real floor = std::numeric_limits<Real>::infinity();
  std::vector<Real> value(static_cast<std::size_t>(n));
  for (int t = 3; t <= n / 2; ++t) {
    for (int v = 0; v < n; ++v) {
      const std::vector<Real>& h = heaviest[v];
      const std::size_t inside = std::min(h.size(), static_cast<std::size_t>(t - 1));
      value[v] = inside == 0 ? degree[v] : std::max<Real>(0, degree[v] - h[inside - 1]);
    }
    std::nth_element(value.begin(), value.begin() + (t - 1), value.end());
    Real sum = 0;
    for (int i = 0; i < t; ++i) sum += value[i];
    if (sum <= lambda) return 1;  // no floor above the minimum cut
    floor = std::min(floor, sum);
  }
  // The sums above are off by a few roundings of their terms; the margin covers them.
  floor = std::max(lambda, floor * (1 - kWiden));
  if (!(floor > lambda)) return 1;

  // The logarithms and the exponentials are off by far less than a millionth relative.
  return (StarsAndPairs(net, fails) + CountedTail(n, lambda, floor)) * (1 + kWiden);
}

// The least floor on the weight of the bonds it covers that makes bound(floor) beat target,
// found by halving between lambda and 2 lambda (beyond which a floor helps little), or 0 when
// even 2 lambda would not: the flows that look for the floor stop as soon as they find a cut
// below it.
template <class Bound>
Real FloorNeeded(const Bound& bound, Real lambda, Real target) {
  if (!(bound(2 * lambda) < target)) return 0;
  Real useless = lambda, enough = 2 * lambda;
  for (int step = 0; step < 20; ++step) {
    const Real mid = (useless + enough) / 2;
    (bound(mid) < target ? enough : useless) = mid;
  }
  return enough;
}

// Above 1 - R by the stars, summed one by one, and every other bond counted (CountedTail) above
// a floor on the weight of the bonds with two nodes or more on each side (a bond's sides are
// connected, so each holds a link), found by maximum flows (after Esfahanian and Hakimi). Take
// a link u-v.
//  - u and v on different sides, u in A: u has a neighbour x in A and v one y in B, so the bond
//    weighs at least the flow between {u, x} and {v, y}.
//  - u and v on one side A: grow a set S from {u, v} (GrowingSet), checking each node t before
//    it joins by the flows between S and {t, y}, y each neighbour of t outside S. While S is
//    inside A, the first node t of B to be taken has a neighbour y in B (B is connected), and
//    the bond weighs at least that flow.
// So the floor is the least of these flows. Cost: a few flows per node, each between nearby
// sets, all stopped once the floor is too low to beat target or the searches exceed their
// limit (the floor then not taken).
Real PairFloorBound(const Network& net, const std::vector<Real>& w, const std::vector<Real>& fails,
                    Real lambda, Real target) {
  const int n = net.n;
  if (n < 6 || !(lambda > 0)) return 1;
  const Real stars = std::accumulate(fails.begin(), fails.end(), Real{0});
  const auto bound = [&](Real floor) {
    return (stars + CountedTail(n, lambda, floor * (1 - kWiden))) * (1 + kWiden);
  };
  const Real enough = FloorNeeded(bound, lambda, target);
  if (!(enough > 0)) return 1;
  const auto ends = [&net](int id) {
    return net.incident[net.links[id].a].size() + net.incident[net.links[id].b].size();
  };
  int e = 0;  // the link whose ends have the fewest links, for the fewest flows of the split
  for (int id = 1; id < static_cast<int>(net.links.size()); ++id) {
    if (ends(id) < ends(e)) e = id;
  }
  const int u = net.links[e].a, v = net.links[e].b;
  Real floor = 2 * lambda;
  Flows flows(net, w, kPairFloorWork * static_cast<long long>(net.links.size()));
  std::vector<int> from(2);
  std::vector<char> to(static_cast<std::size_t>(n), 0);
  for (const int i : net.incident[u]) {
    const int x = Other(net, i, u);
    if (x == v) continue;
    for (const int j : net.incident[v]) {
      const int y = Other(net, j, v);
      if (y == u || y == x) continue;
      from = {u, x};
      to[v] = to[y] = 1;
      floor = std::min(floor, flows.Between(from, to, floor));
      to[v] = to[y] = 0;
      if (floor < enough || flows.Exhausted()) return 1;
    }
  }
  GrowingSet grown(net, w);
  grown.Add(u);
  grown.Add(v);
  while (grown.Size() < n) {
    const int t = grown.Next();
    for (const int id : net.incident[t]) {
      const int y = Other(net, id, t);
      if (grown.Members()[y]) continue;
      from = {t, y};
      floor = std::min(floor, flows.Between(from, grown.Members(), floor));
      if (floor < enough || flows.Exhausted()) return 1;
    }
    grown.Add(t);
  }
  // Flows are sums of some hundreds of weights: the margin in bound covers their rounding.
  return bound(floor);
}

// Bounds on a reduced block: simple, connected, at least two nodes.
Interval BlockBounds(const Network& net, std::vector<int>& cutLinks) {
  Interval out;
  const std::vector<Real> fails = StarBounds(net, out);
  std::vector<Real> w(net.links.size());
  for (std::size_t id = 0; id < w.size(); ++id) {
    const Real q = net.links[id].q;
    w[id] = q > 0 ? std::min(kNeverFails, -std::log(q)) : kNeverFails;
  }
  Real lightestStar = kNeverFails * static_cast<Real>(net.links.size() + 1);
  std::vector<char> side(static_cast<std::size_t>(net.n), 0);
  for (int v = 0, lightest = 0; v < net.n; ++v) {
    Real star = 0;
    for (const int id : net.incident[v]) star += w[id];
    if (star >= lightestStar) continue;
    lightestStar = star;
    side[lightest] = 0;
    side[lightest = v] = 1;
  }
  const Real lambda = MinimumCutWeight(net, w, lightestStar, side);
  cutLinks.clear();
  for (std::size_t id = 0; id < net.links.size(); ++id) {
    if (side[net.links[id].a] != side[net.links[id].b]) cutLinks.push_back(static_cast<int>(id));
  }
  // The minimum cut fails with e^-lambda: 1 - R is at least that, R at most 1 - e^-lambda.
  out.uLow = std::max(out.uLow, std::exp(-lambda * (1 + kWiden)));
  const Real lambdaLow = lambda * (1 - kWiden);  // a lower bound on the minimum cut
  out.rHigh = std::min(out.rHigh, -std::expm1(-lambdaLow));
  CycleBound(net.n, lambdaLow, out);
  // Sums over the cuts, above 1 - R. R is close to 1 wherever they are small: 1 minus them
  // keeps R's relative precision.
  const auto byCuts = [&out](Real high) {
    if (!(high < out.uHigh)) return;
    out.uHigh = high;
    out.rLow = std::max(out.rLow, 1 - high);
  };
  byCuts(CutSumBound(net, w, fails, lambdaLow));
  // The flows only where the bounds are still apart.
  if (out.uHigh > out.uLow * kTight) byCuts(PairFloorBound(net, w, fails, lambdaLow, out.uHigh));
  TreeBounds(net, std::vector<char>(static_cast<std::size_t>(net.n), 1), out);
  return out;
}

// The network of the links, parallel links merged into one (it fails when all fail).
Graph GraphOf(int n, const std::vector<Link>& links) {
  std::map<std::pair<int, int>, Link> merged;
  for (const Link& l : links) {
    const auto [it, added] = merged.try_emplace({std::min(l.a, l.b), std::max(l.a, l.b)}, l);
    if (added) continue;
    it->second.p = it->second.p + it->second.q * l.p;
    it->second.q = it->second.q * l.q;
  }
  std::vector<std::vector<std::pair<int, const Link*>>> runs(static_cast<std::size_t>(n));
  for (const auto& [ends, l] : merged) {
    runs[ends.first].push_back({ends.second, &l});
    runs[ends.second].push_back({ends.first, &l});
  }
  Graph g;
  g.Start.push_back(0);
  for (const auto& run : runs) {
    for (const auto& [w, l] : run) {
      g.Adj.push_back(static_cast<std::uint16_t>(w + 1));
      g.Pr.push_back(static_cast<double>(l->p));
      g.Q.push_back(static_cast<double>(l->q));
    }
    g.Start.push_back(static_cast<std::uint16_t>(g.Adj.size()));
  }
  return g;
}

// The network with link e contracted (its ends one node) or deleted.
Graph Factored(const Network& net, int e, bool contract) {
  const int a = net.links[e].a, b = net.links[e].b;
  const auto node = [a, b, contract](int v) {
    if (!contract) return v;
    const int u = v == b ? a : v;
    return u > b ? u - 1 : u;
  };
  std::vector<Link> links;
  for (std::size_t id = 0; id < net.links.size(); ++id) {
    if (static_cast<int>(id) == e) continue;
    const Link& l = net.links[id];
    links.push_back({node(l.a), node(l.b), l.p, l.q});
  }
  return GraphOf(contract ? net.n - 1 : net.n, links);
}

bool Tight(const Interval& b) { return b.uHigh <= b.uLow * kTight && b.rHigh <= b.rLow * kTight; }

Interval NetworkBounds(const Graph& g, int budget);

// Bounds on what the reductions leave of a block, tightened by factoring on a link of its
// minimum cut while the budget of leaves lasts: R = p R(G/e) + q R(G - e) and
// 1 - R = p (1 - R(G/e)) + q (1 - R(G - e)) exactly, so the branches' bounds combine, low with
// low and high with high, from non-negative terms. Deleting a link of the lightest cut leaves
// a lighter one (a bridge, a chain) that the reductions take exactly.
Interval RestBounds(const Graph& rest, int budget) {
  const Network net = NetworkOf(rest);
  std::vector<int> cut;
  Interval out = BlockBounds(net, cut);
  if (budget < 2 || Tight(out) || cut.empty()) return out;
  const int e = *std::max_element(cut.begin(), cut.end(),
                                  [&net](int x, int y) { return net.links[x].q < net.links[y].q; });
  const Real p = net.links[e].p, q = net.links[e].q;
  const Interval c = NetworkBounds(Factored(net, e, true), budget / 2);
  const Interval d = NetworkBounds(Factored(net, e, false), budget / 2);
  out.rLow = std::max(out.rLow, p * c.rLow + q * d.rLow);
  out.rHigh = std::min(out.rHigh, p * c.rHigh + q * d.rHigh);
  out.uLow = std::max(out.uLow, p * c.uLow + q * d.uLow);
  out.uHigh = std::min(out.uHigh, p * c.uHigh + q * d.uHigh);
  return out;
}

// A block's own bounds: exact for a bridge and for what the reductions fold to one node.
Interval BoundsOfBlock(const Graph& block, int budget) {
  if (LinkCount(block) == 1) {
    const Real p = block.Pr[0], q = LinkFailure(block, 0);
    return {p, p, q, q};
  }
  const ReducedNetwork reduced = ReduceNetwork(block);
  const RelValue f = reduced.factor;
  if (NodeCount(reduced.network) <= 1) return {f.R, f.R, f.Unreliability, f.Unreliability};
  // R = f.R R' and 1 - R = (1 - f.R) + f.R (1 - R'), both increasing in the rest's bounds.
  const Interval rest = RestBounds(reduced.network, budget);
  return {f.R * rest.rLow, f.R * rest.rHigh, f.Unreliability + f.R * rest.uLow,
          f.Unreliability + f.R * rest.uHigh};
}

// Bounds on any network: none or one node, in pieces, or the product over its blocks.
Interval NetworkBounds(const Graph& G, int budget) {
  if (NodeCount(G) <= 1) return {1, 1, 0, 0};
  if (ConnectedPieces(G) > 1) return {0, 0, 1, 1};
  // Over the blocks, R = R1 R2 .. and 1 - R = U1 + R1 U2 + R1 R2 U3 + ..., each increasing in
  // every block's R and U, so the low ends combine with the low ends and the high with the high.
  Interval whole{1, 1, 0, 0};
  for (const Graph& block : BlocksOf(G)) {
    const Interval b = BoundsOfBlock(block, budget);
    whole.uLow += whole.rLow * b.uLow;
    whole.uHigh += whole.rHigh * b.uHigh;
    whole.rLow *= b.rLow;
    whole.rHigh *= b.rHigh;
  }
  return whole;
}

// k-terminal bounds, on the network as it is (a reduction may fold a terminal away):
//   below 1 - R: the star of a terminal fails and the terminal is cut off from the others;
//     the stars of terminals no two of which are linked share no link and fail independently.
//   above 1 - R: edge-disjoint trees that join the terminals (spanning forests of the most
//     reliable links left, each pruned of its branches without a terminal): the terminals are
//     joined when any tree works, and the trees work independently. Where every node is
//     joined the terminals are too, so the all-terminal bounds of a connected network bound
//     1 - R from above and R from below as well.
Interval TerminalBounds(const Network& net, const std::vector<int>& terminals) {
  Interval out;
  DisjointStars(net, terminals, out);
  std::vector<char> isTerminal(static_cast<std::size_t>(net.n), 0);
  for (const int t : terminals) isTerminal[t] = 1;
  TreeBounds(net, isTerminal, out);
  return out;
}

// The bounds handed out: each widened by kWiden, which covers the rounding of every step, and
// kept within [0, 1].
Bounds Widened(const Interval& b) {
  return {std::max<Real>(0, b.rLow * (1 - kWiden)), std::min<Real>(1, b.rHigh * (1 + kWiden)),
          std::max<Real>(0, b.uLow * (1 - kWiden)), std::min<Real>(1, b.uHigh * (1 + kWiden))};
}

}  // namespace

Bounds ReliabilityBounds(const Graph& G, BoundsEffort effort) {
  CheckModel(G);
  CheckFailures(G);
  // Exact, and left as they are: R = 1 with at most one node, R = 0 for a network in pieces.
  if (NodeCount(G) <= 1) return {1, 1, 0, 0};
  if (ConnectedPieces(G) > 1) return {0, 0, 1, 1};
  const int budget = effort == BoundsEffort::Quick
                         ? 1
                         : std::clamp(kFactoringWork / std::max(LinkCount(G), 1), 1, kMaxLeaves);
  return Widened(NetworkBounds(G, budget));
}

Bounds ReliabilityBounds(const Graph& G, const std::vector<int>& terminals, BoundsEffort effort) {
  CheckModel(G);
  CheckFailures(G);
  CheckTerminalNodes(terminals, NodeCount(G));
  const int n = NodeCount(G);
  if (terminals.empty() || static_cast<int>(terminals.size()) == n) {
    return ReliabilityBounds(G, effort);
  }
  if (terminals.size() == 1) return {1, 1, 0, 0};  // a terminal is joined to itself
  const Network net = NetworkOf(G);
  std::vector<int> nodes;
  for (const int t : terminals) nodes.push_back(t - 1);
  Interval b = TerminalBounds(net, nodes);
  if (ConnectedPieces(G) == 1) {
    const Bounds all = ReliabilityBounds(G, effort);
    b.rLow = std::max(b.rLow, all.reliabilityLow);
    b.uHigh = std::min(b.uHigh, all.unreliabilityHigh);
  }
  return Widened(b);
}

}  // namespace netrel
