// The factoring of CheckRel without a fresh network per step. Each recursion depth owns one
// network buffer, sized once for the largest network that depth can meet. A step reduces its
// own network in place and writes the contraction into the buffer of the next depth; once that
// branch is done, it deletes the link in place and goes on as the deletion branch, at the same
// depth. Networks, link choices and every floating-point operation are those of the
// step-by-step factoring (AllTReliabCalculation.cpp), in the same order.
#include "reliability/FastFactoring.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "reliability/ClosedForms.h"
#include "support/Errors.h"

namespace netrel {

namespace {

using Real = long double;
using Index = std::uint16_t;

// No position: Adj holds at most 65534 entries, so 65535 is never an index.
constexpr Index kNone = 0xFFFF;

// A network in the layout of Graph, in storage that the factoring owns.
struct Net {
  int n = 0;     // nodes
  int size = 0;  // entries of adj and pr
  Index* start = nullptr;
  Index* adj = nullptr;
  double* pr = nullptr;

  int Degree(int v) const { return start[v] - start[v - 1]; }
  // Position of w in the run of v (links are stored once per run), or kNone.
  int Find(int v, int w) const {
    for (int k = start[v - 1]; k < start[v]; ++k) {
      if (adj[k] == w) return k;
    }
    return kNone;
  }
};

// One recursion depth: its network, and the deletion branch it still owes while its
// contraction branch is explored.
struct Frame {
  Net net;
  std::unique_ptr<Index[]> indexStorage;
  std::unique_ptr<double[]> prStorage;
  bool pending = false;
  int u = 0, v = 0;  // the chosen link, u < v
  Real p = 0;        // its reliability
  Real weight = 0;   // the step's weight after its series reduction
};

// Working arrays of one check, indexed by node; each routine leaves the marks it set cleared.
struct Scratch {
  std::vector<Index> atU, atV;      // position of a node in the run of u and of v, or kNone
  std::vector<double> merged;       // reliability of a merged link, by common neighbour
  std::vector<Index> begin, end;    // runs during a series reduction
  std::vector<Index> number;        // numbers after a series reduction, 0 for a removed node
  std::vector<std::uint32_t> seen;  // marks of the connectivity search
  std::uint32_t mark = 0;
  std::vector<Index> stack;

  explicit Scratch(int n)
      : atU(n + 1, kNone),
        atV(n + 1, kNone),
        merged(n + 1),
        begin(n + 1),
        end(n + 1),
        number(n + 1),
        seen(n + 1, 0),
        stack(n + 1) {}
};

// Two parallel links as one: works when either works (as ContractLink merges them).
double Parallel(double first, double second) {
  const Real a = first, b = second;
  return static_cast<double>((a + b) - a * b);
}

// ---- Series reduction ------------------------------------------------------------------

// Drops entry k from the run that starts at begin, keeping the order of the others: the
// entries before k move up by one.
void DropEntry(Net& g, Index& begin, int k) {
  for (; k > begin; --k) {
    g.adj[k] = g.adj[k - 1];
    g.pr[k] = g.pr[k - 1];
  }
  ++begin;
}

// Replaces entry k of the run that starts at begin by a new first entry (neighbour, p).
void MoveToFront(Net& g, int begin, int k, int neighbour, double p) {
  for (; k > begin; --k) {
    g.adj[k] = g.adj[k - 1];
    g.pr[k] = g.pr[k - 1];
  }
  g.adj[begin] = static_cast<Index>(neighbour);
  g.pr[begin] = p;
}

// Position of w within positions begin .. end - 1, or kNone.
int FindIn(const Net& g, int begin, int end, int w) {
  for (int k = begin; k < end; ++k) {
    if (g.adj[k] == w) return k;
  }
  return kNone;
}

// Takes node x (degree 2) out and links its two neighbours a and b directly, with the
// arithmetic and the run order of SeriesReduce and BypassNode; runs keep their stretch of adj.
// Returns whether a and b were linked before.
bool Bypass(Net& g, Scratch& s, int x, Real& factor, int& a, int& b) {
  Index* begin = s.begin.data();
  Index* end = s.end.data();
  const int first = begin[x], last = end[x] - 1;
  a = g.adj[first];
  b = g.adj[last];
  const Real p1 = g.pr[first], p2 = g.pr[last];
  const Real either = (p1 + p2) - p1 * p2;
  factor = either * factor;
  Real q = either != 0 ? (p1 * p2) / either : 0;
  const int ab = FindIn(g, begin[a], end[a], b);
  const bool linked = ab != kNone;
  if (linked) q = 1 - (1 - static_cast<Real>(g.pr[ab])) * (1 - q);
  const double stored = static_cast<double>(q);
  const int ax = FindIn(g, begin[a], end[a], x), bx = FindIn(g, begin[b], end[b], x);
  if (linked) {
    // The combined link keeps the place of the existing a-b entries.
    g.pr[ab] = stored;
    g.pr[FindIn(g, begin[b], end[b], a)] = stored;
    DropEntry(g, begin[a], ax);
    DropEntry(g, begin[b], bx);
  } else {
    // The new link takes the first place in the runs of a and b.
    MoveToFront(g, begin[a], ax, b, stored);
    MoveToFront(g, begin[b], bx, a, stored);
  }
  begin[x] = end[x];
  s.number[x] = 0;
  return linked;
}

// Renumbers the nodes left after a series reduction and closes the gaps between the runs.
// Entries only move towards the front, so the network is rewritten where it stands.
void Compact(Net& g, Scratch& s) {
  Index* number = s.number.data();
  int count = 0;
  for (int i = 1; i <= g.n; ++i) {
    if (number[i] != 0) number[i] = static_cast<Index>(++count);
  }
  int w = 0;
  for (int i = 1; i <= g.n; ++i) {
    if (number[i] == 0) continue;
    for (int k = s.begin[i]; k < s.end[i]; ++k) {
      g.adj[w] = number[g.adj[k]];
      g.pr[w] = g.pr[k];
      ++w;
    }
    g.start[number[i]] = static_cast<Index>(w);
  }
  g.n = count;
  g.size = w;
}

// First node from `from` on with exactly two entries, or n + 1.
int NextOfDegreeTwo(const Scratch& s, int from, int n) {
  int x = from;
  while (x <= n && (s.number[x] == 0 || s.end[x] - s.begin[x] != 2)) ++x;
  return x;
}

// SeriesReduce in place: always the lowest-numbered node of degree 2 first. A bypass changes
// the degrees of a and b only, and only when they were linked, so the search for the next
// node resumes at the lowest of x, a and b instead of at node 1.
void SeriesReduceInPlace(Net& g, Scratch& s, Real& factor) {
  int x = 1;
  while (x <= g.n && g.Degree(x) != 2) ++x;
  if (x > g.n) return;
  for (int i = 1; i <= g.n; ++i) {
    s.begin[i] = g.start[i - 1];
    s.end[i] = g.start[i];
    s.number[i] = 1;
  }
  while (x <= g.n) {
    int a = 0, b = 0;
    const bool linked = Bypass(g, s, x, factor, a, b);
    const int from = linked ? std::min({x, a, b}) : x + 1;
    x = NextOfDegreeTwo(s, from, g.n);
  }
  Compact(g, s);
}

// ---- Contraction and deletion ----------------------------------------------------------

// out := g with v merged into u (u < v), in the run order of ContractLink: u's links (merged
// with v's link to the same neighbour), then v's other links; a common neighbour has its
// merged link in the place of its entry for u; references to v become u, nodes above v move
// down by one. Both ends of a merged link get the same value, computed once.
void Contract(const Net& g, Scratch& s, int u, int v, Net& out) {
  Index* atU = s.atU.data();
  Index* atV = s.atV.data();
  for (int k = g.start[v - 1]; k < g.start[v]; ++k) atV[g.adj[k]] = static_cast<Index>(k);
  for (int k = g.start[u - 1]; k < g.start[u]; ++k) {
    const int x = g.adj[k];
    atU[x] = static_cast<Index>(k);
    if (atV[x] != kNone) s.merged[x] = Parallel(g.pr[k], g.pr[atV[x]]);
  }
  const auto renumber = [u, v](int x) {
    return static_cast<Index>(x < v ? x : x == v ? u : x - 1);
  };
  int w = 0;
  for (int j = 1; j <= g.n; ++j) {
    if (j == v) continue;
    const int from = g.start[j - 1], to = g.start[j];
    if (j == u) {
      for (int k = from; k < to; ++k) {
        const int x = g.adj[k];
        if (x == v) continue;
        out.adj[w] = renumber(x);
        out.pr[w++] = atV[x] != kNone ? s.merged[x] : g.pr[k];
      }
      for (int k = g.start[v - 1]; k < g.start[v]; ++k) {
        const int x = g.adj[k];
        if (x == u || atU[x] != kNone) continue;
        out.adj[w] = renumber(x);
        out.pr[w++] = g.pr[k];
      }
    } else if (atU[j] != kNone && atV[j] != kNone) {
      for (int k = from; k < to; ++k) {
        const int x = g.adj[k];
        if (x == v) continue;
        out.adj[w] = renumber(x);
        out.pr[w++] = x == u ? s.merged[j] : g.pr[k];
      }
    } else {
      for (int k = from; k < to; ++k) out.adj[w + k - from] = renumber(g.adj[k]);
      std::memcpy(out.pr + w, g.pr + from, sizeof(double) * (to - from));
      w += to - from;
    }
    out.start[j < v ? j : j - 1] = static_cast<Index>(w);
  }
  out.start[0] = 0;
  out.n = g.n - 1;
  out.size = w;
  for (int k = g.start[v - 1]; k < g.start[v]; ++k) atV[g.adj[k]] = kNone;
  for (int k = g.start[u - 1]; k < g.start[u]; ++k) atU[g.adj[k]] = kNone;
}

// Whether v is still reached from u without the link u-v. The network with the link is
// connected, so this decides whether the deletion leaves it connected.
bool StillConnected(const Net& g, Scratch& s, int u, int v) {
  if (++s.mark == 0) {  // the marks wrapped around
    std::fill(s.seen.begin(), s.seen.end(), 0);
    s.mark = 1;
  }
  std::uint32_t* seen = s.seen.data();
  Index* stack = s.stack.data();
  int top = 0;
  seen[u] = s.mark;
  stack[top++] = static_cast<Index>(u);
  while (top > 0) {
    const int y = stack[--top];
    for (int k = g.start[y - 1]; k < g.start[y]; ++k) {
      const int z = g.adj[k];
      if (seen[z] == s.mark) continue;
      if (z == v) {
        if (y == u) continue;  // the deleted link itself
        return true;
      }
      seen[z] = s.mark;
      stack[top++] = static_cast<Index>(z);
    }
  }
  return false;
}

// DeleteLink in place: the entries of the link leave Adj and Pr, the others keep their order.
void DeleteInPlace(Net& g, int u, int v) {
  const int pu = g.Find(u, v), pv = g.Find(v, u);  // pu < pv, as u < v
  const auto remove = [&g, pu, pv](auto* a) {
    std::memmove(a + pu, a + pu + 1, sizeof(*a) * (pv - pu - 1));
    std::memmove(a + pv - 1, a + pv + 1, sizeof(*a) * (g.size - pv - 1));
  };
  remove(g.adj);
  remove(g.pr);
  for (int i = u; i < v; ++i) --g.start[i];
  for (int i = v; i <= g.n; ++i) g.start[i] -= 2;
  g.size -= 2;
}

// ---- Link choice and closed forms ------------------------------------------------------

// The link of ChooseLink in AllTReliabCalculation.cpp: scanned from the last entry of Adj
// down to the run of node 2, the first whose ends have at most six links between them, or
// else the first with the smallest degree sum. Sets u, v and p of the frame.
void ChooseLink(const Net& g, Frame& frame) {
  int v = g.n;
  std::uint16_t best = static_cast<std::uint16_t>(2 * (g.n + 1));
  int chosen = -1;
  for (int j = g.size - 1; j >= g.start[1]; --j) {
    const int w = g.adj[j];
    if (j < g.start[v - 1]) --v;  // every node has a link, so v moves by one run at most
    if (w >= v) continue;
    const std::int32_t c = g.Degree(w) + g.Degree(v);
    if (c < 7 || c < best) {
      chosen = j;
      frame.u = w;
      frame.v = v;
      if (c < 7) break;
      best = static_cast<std::uint16_t>(c);
    }
  }
  if (chosen < 0) throw std::logic_error("reliability check: no link to factor on");
  frame.p = g.pr[chosen];
}

// SmallGraphRel on a network of at most five nodes, with the same cells and closed forms.
double SmallNetworkRel(const Net& g) {
  if (g.n == 2 && g.size == 0) {
    throw RangeError("reliability of two nodes: the nodes have no link between them");
  }
  if (g.n == 2) return g.pr[0];
  if (g.n < 2) return 1.0;
  const bool failureForm = g.n > 3;
  double c[6][6];
  for (int i = 1; i < g.n; ++i) {
    for (int j = i + 1; j <= g.n; ++j) c[i][j] = failureForm ? 1.0 : 0.0;
  }
  for (int i = 1; i < g.n; ++i) {
    for (int k = g.start[i - 1]; k < g.start[i]; ++k) {
      const int j = g.adj[k];
      if (j > i)
        c[i][j] = failureForm ? static_cast<double>(1 - static_cast<Real>(g.pr[k])) : g.pr[k];
    }
  }
  using closed_forms::FreshCell;
  const auto q = [&c](int i, int j) { return FreshCell(c[i][j]); };
  if (g.n == 5) {
    return closed_forms::FiveNodes(q(1, 2), q(1, 3), q(1, 4), q(1, 5), q(2, 3), q(2, 4), q(2, 5),
                                   q(3, 4), q(3, 5), q(4, 5));
  }
  if (g.n == 4)
    return closed_forms::FourNodes(q(1, 2), q(1, 3), q(1, 4), q(2, 3), q(2, 4), q(3, 4));
  return closed_forms::ThreeNodes(q(1, 2), q(1, 3), q(2, 3));
}

// ---- The factoring ---------------------------------------------------------------------

// State of one check, shared by all its factoring steps.
class Factoring {
 public:
  Factoring(Graph& reduced, double t)
      : t_(t),
        nodes_(NodeCount(reduced)),
        size_(static_cast<int>(reduced.Adj.size())),
        scratch_(std::max(nodes_, 0)) {
    // A branch is factored only with six nodes or more and loses a node per contraction.
    frames_.resize(std::max(nodes_ - 4, 1));
    Net& root = frames_[0].net;
    root.n = nodes_;
    root.size = size_;
    root.start = reduced.Start.data();
    root.adj = reduced.Adj.data();
    root.pr = reduced.Pr.data();
  }

  Real Run(std::uint64_t& steps);

 private:
  Net& NetAt(int depth);
  bool Step(int depth, int origin, Real weight);

  double t_;
  Real bound_ = 1.0L;
  bool stop_ = false;
  std::uint64_t steps_ = 0;
  int nodes_, size_;  // of the network at depth 0
  std::vector<Frame> frames_;
  Scratch scratch_;
};

// The buffer of a depth, allocated when the depth is first reached: after d contractions a
// network has at most nodes - d nodes and size - 2d entries.
Net& Factoring::NetAt(int depth) {
  Frame& frame = frames_[depth];
  if (!frame.indexStorage) {
    const int nodes = nodes_ - depth, entries = std::max(size_ - 2 * depth, 0);
    frame.indexStorage.reset(new Index[nodes + 1 + entries]);
    frame.prStorage.reset(new double[std::max(entries, 1)]);
    frame.net.start = frame.indexStorage.get();
    frame.net.adj = frame.net.start + nodes + 1;
    frame.net.pr = frame.prStorage.get();
  }
  return frame.net;
}

// One factoring step on the network of the depth; origin 0 is the deletion branch of the
// link chosen at this depth, still to be deleted. Returns true when it has written a
// contraction into the next depth, false when the branch is closed.
bool Factoring::Step(int depth, int origin, Real weight) {
  ++steps_;
  if (stop_) return false;
  Frame& frame = frames_[depth];
  Net& g = frame.net;
  if (origin == 0) {
    if (!StillConnected(g, scratch_, frame.u, frame.v)) {
      bound_ = bound_ - weight;
      return false;
    }
    DeleteInPlace(g, frame.u, frame.v);
  }
  Real s = 1.0L;
  SeriesReduceInPlace(g, scratch_, s);
  bound_ = bound_ - (1 - s) * weight;
  const Real weight2 = weight * s;
  if (g.n < 6) {
    const double r = SmallNetworkRel(g);
    bound_ = bound_ - (1 - static_cast<Real>(r)) * weight2;
    if (!(bound_ >= t_)) stop_ = true;
    return false;
  }
  ChooseLink(g, frame);
  frame.weight = weight2;
  frame.pending = true;
  Contract(g, scratch_, frame.u, frame.v, NetAt(depth + 1));
  return true;
}

// Depth first, the contraction branch before the deletion branch, as the recursion of the
// step-by-step factoring does it; a depth owes its deletion branch while its contraction
// branch is explored.
Real Factoring::Run(std::uint64_t& steps) {
  int depth = 0, origin = 1;
  Real weight = 1.0L;
  for (;;) {
    if (Step(depth, origin, weight)) {
      const Frame& frame = frames_[depth];
      ++depth;
      origin = 1;
      weight = frame.weight * frame.p;
      continue;
    }
    while (depth >= 0 && !frames_[depth].pending) --depth;
    if (depth < 0) break;
    Frame& frame = frames_[depth];
    frame.pending = false;
    origin = 0;
    weight = frame.weight * (1 - frame.p);
  }
  steps += steps_;
  return bound_;
}

}  // namespace

long double FactorFast(Graph reduced, double t, CheckStats* stats) {
  Factoring factoring(reduced, t);
  std::uint64_t steps = 0;
  const Real bound = factoring.Run(steps);
  if (stats) stats->FactorSteps += steps;
  return bound;
}

}  // namespace netrel
