#include "reliability/internal/FactoringTable.h"

#include <array>
#include <bit>
#include <cstdint>
#include <stdexcept>

#include "reliability/internal/ClosedForms.h"
#include "support/Errors.h"
#include "support/Stop.h"

namespace netrel::factoring {

namespace {

// The failure forms of the links of n = 4 or 5 nodes: cell [i][j], i < j, of the nodes
// numbered by rank 1..n (1 for no link).
struct Cells {
  double c[6][6];
};

// Below this reliability, 1 - E of a closed form has lost more digits than the check may lose:
// E carries a rounding error of a few units of 2^-53, which is 2^-53 / r of r. The forms stay
// where they are more precise than that, so their values are unchanged there.
constexpr double kSmallReliability = 0x1p-4;

// At most five nodes numbered 0..n-1, each pair with the reliability and the failure
// probability of its link (0 and 1 for no link).
struct Pairs {
  int n = 0;
  double p[5][5], q[5][5];
};

// The reliability of at most five nodes, from non-negative terms only: precise however small it
// is. The last node works with the set S of the others whose links to it work (S empty fails);
// given S, the nodes of S and the last node act as one node, whose link to another node works
// when any of their links to it works, and those fewer nodes are closed the same way.
double ReliabilityByLastNode(const Pairs& g) {
  const int n = g.n, last = n - 1;
  if (n == 1) return 1;
  if (n == 2) return g.p[0][1];
  double r = 0;
  for (unsigned set = 1; set < 1u << last; ++set) {
    double probability = 1;
    for (int i = 0; i < last; ++i) probability *= (set >> i & 1) ? g.p[last][i] : g.q[last][i];
    if (probability == 0) continue;
    // The nodes of S become node 0, the others keep their order after it.
    int rank[4], m = 1;
    for (int i = 0; i < last; ++i) rank[i] = (set >> i & 1) ? 0 : m++;
    Pairs merged;
    merged.n = m;
    for (int a = 0; a < m; ++a) {
      for (int b = 0; b < m; ++b) merged.p[a][b] = 0, merged.q[a][b] = 1;
    }
    for (int i = 0; i < last; ++i) {
      for (int j = i + 1; j < last; ++j) {
        const int a = rank[i], b = rank[j];
        if (a == b) continue;  // both in S
        const double p = merged.p[a][b] + merged.q[a][b] * g.p[i][j];
        const double q = merged.q[a][b] * g.q[i][j];
        merged.p[a][b] = merged.p[b][a] = p;
        merged.q[a][b] = merged.q[b][a] = q;
      }
    }
    r += probability * ReliabilityByLastNode(merged);
  }
  return r;
}

// The reliability of n = 4 or 5 nodes by ReliabilityByLastNode. p(i, j) is the reliability of
// the link between the nodes of ranks i < j (0 for no link) and q(i, j) its failure probability.
template <class P, class Q>
double ReliabilityByNodes(int n, const P& p, const Q& q) {
  Pairs g;
  g.n = n;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const double pij = p(i + 1, j + 1);
      g.p[i][j] = g.p[j][i] = pij;
      g.q[i][j] = g.q[j][i] = pij == 0 ? 1.0 : q(i + 1, j + 1);
    }
  }
  return ReliabilityByLastNode(g);
}

// The closed form of SmallGraphRel on the cells of n = 4 or 5 nodes; where the reliability it
// gives is small, it is summed from non-negative terms instead, p(i, j) giving the
// reliabilities of the links by rank. The failure probability E is precise in either case.
template <class P>
Closed ClosedForm(Cells& cells, int n, const P& p) {
  using closed_forms::FreshCell;
  const auto cell = [&cells](int i, int j) { return FreshCell(cells.c[i][j]); };
  const double e = n == 4 ? closed_forms::FourNodesFailure(cell(1, 2), cell(1, 3), cell(1, 4),
                                                           cell(2, 3), cell(2, 4), cell(3, 4))
                          : closed_forms::FiveNodesFailure(
                                cell(1, 2), cell(1, 3), cell(1, 4), cell(1, 5), cell(2, 3),
                                cell(2, 4), cell(2, 5), cell(3, 4), cell(3, 5), cell(4, 5));
  const double r = closed_forms::FromFailure(e);
  if (r >= kSmallReliability) return {r, e};
  return {ReliabilityByNodes(n, p, [&cells](int i, int j) { return cells.c[i][j]; }), e};
}

// ---- Small networks as tables ---------------------------------------------------------

// Bits set in 0..255: the build does not assume a popcount instruction.
constexpr auto kBitCount = [] {
  std::array<std::uint8_t, 1 << kTableNodes> bits{};
  for (std::size_t i = 1; i < bits.size(); ++i) bits[i] = bits[i >> 1] + (i & 1);
  return bits;
}();

// A network of at most eight nodes as a table. Nodes are numbered 0..7 in id order; a node
// taken out by a series reduction keeps its number and leaves `alive`.
struct SmallNet {
  int n = 0;                       // nodes left
  unsigned alive = 0;              // bit i: node i is left
  unsigned adj[kTableNodes] = {};  // bit j of adj[i]: the link i-j
  // Reliability of the link i-j and its failure probability, read only where adj has the link.
  double p[kTableNodes][kTableNodes];
  double q[kTableNodes][kTableNodes];

  int Degree(int i) const { return kBitCount[adj[i]]; }
  bool Linked(int i, int j) const { return (adj[i] >> j & 1) != 0; }
  void SetLink(int i, int j, PQ link) {
    adj[i] |= 1u << j;
    adj[j] |= 1u << i;
    p[i][j] = p[j][i] = link.p;
    q[i][j] = q[j][i] = link.q;
  }
  PQ Link(int i, int j) const { return {p[i][j], q[i][j]}; }
  void TakeOut(int x) {
    alive &= ~(1u << x);
    adj[x] = 0;
    --n;
  }
};

// The order of the runs of a table, which only the link choice reads.
struct SmallRuns {
  std::uint8_t run[kTableNodes][kTableNodes];  // neighbours of i in run order
  std::uint8_t size[kTableNodes];

  // Position of w in the run of i, which lists it.
  int At(int i, int w) const {
    int k = 0;
    while (run[i][k] != w) ++k;
    return k;
  }
  // Drops w from the run of i, keeping the order of the others.
  void Drop(int i, int w) {
    std::uint8_t* r = run[i];
    for (int k = At(i, w); k + 1 < size[i]; ++k) r[k] = r[k + 1];
    --size[i];
  }
  // Replaces w by y in the run of i, in its place.
  void Rename(int i, int w, int y) { run[i][At(i, w)] = static_cast<std::uint8_t>(y); }
  // Drops w from the run of i and puts y first, the others keeping their order.
  void DropAndPutFirst(int i, int w, int y) {
    std::uint8_t* r = run[i];
    for (int k = At(i, w); k > 0; --k) r[k] = r[k - 1];
    r[0] = static_cast<std::uint8_t>(y);
  }
};

// The network g of at most eight nodes as a table.
void ToSmallNet(const Net& g, Scratch& s, SmallNet& out, SmallRuns& runs) {
  Index* number = s.number.data();
  for (int i = 0; i < g.n; ++i) number[g.nodes[i]] = static_cast<Index>(i);
  out.n = g.n;
  out.alive = (1u << g.n) - 1;
  for (int i = 0; i < g.n; ++i) {
    const int x = g.nodes[i];
    out.adj[i] = 0;
    runs.size[i] = static_cast<std::uint8_t>(g.degree[x]);
    for (int k = g.begin[x], end = g.End(x), j = 0; k < end; ++k, ++j) {
      const int y = number[g.adj[k]];
      runs.run[i][j] = static_cast<std::uint8_t>(y);
      out.adj[i] |= 1u << y;
      out.p[i][y] = g.pr[k];
      out.q[i][y] = g.qr[k];
    }
  }
}

// Bypass and SeriesReduceInPlace on the table: the node of degree 2 with the lowest number
// first. The runs are kept when given: a combined link keeps its places, a new one goes first
// in both runs.
void SeriesReduceSmall(SmallNet& g, SeriesFactor& factor, SmallRuns* runs) {
  for (;;) {
    int x = 0;
    while (x < kTableNodes && !((g.alive >> x & 1) && g.Degree(x) == 2)) ++x;
    if (x == kTableNodes) return;
    const int a = std::countr_zero(g.adj[x]), b = 31 - std::countl_zero(g.adj[x]);
    // The link taken first is the one to the lower neighbour; the reliabilities of the
    // others do not depend on the order.
    const Real p1 = g.p[x][a], p2 = g.p[x][b], q1 = g.q[x][a], q2 = g.q[x][b];
    const Real either = p1 + q1 * p2;
    PQ link = Series(p1, q1, p2, q2, either);
    const bool linked = g.Linked(a, b);
    if (linked) link = Parallel(g.p[a][b], g.q[a][b], link.p, link.q);
    if (runs && linked) {
      runs->Drop(a, x);
      runs->Drop(b, x);
    } else if (runs) {
      runs->DropAndPutFirst(a, x, b);
      runs->DropAndPutFirst(b, x, a);
    }
    g.adj[a] &= ~(1u << x);
    g.adj[b] &= ~(1u << x);
    g.SetLink(a, b, link);
    g.TakeOut(x);
    factor.Times(either, q1 * q2);
  }
}

// SmallGraphRel on a table of at most five nodes, with the same closed forms.
Closed SmallRel(const SmallNet& g) {
  if (g.n < 2) return {};
  int node[kTableNodes], n = 0;
  for (unsigned left = g.alive; left != 0; left &= left - 1) node[n++] = std::countr_zero(left);
  if (n == 2) {
    if (!g.Linked(node[0], node[1])) {
      throw RangeError("reliability of two nodes: the nodes have no link between them");
    }
    return {g.p[node[0]][node[1]], g.q[node[0]][node[1]]};
  }
  if (n == 3) {
    PQ link[3];  // 1-2, 1-3, 2-3 (no link: p = 0, q = 1)
    for (int i = 0, k = 0; i < 3; ++i) {
      for (int j = i + 1; j < 3; ++j, ++k) {
        link[k] = g.Linked(node[i], node[j]) ? g.Link(node[i], node[j]) : PQ{0, 1};
      }
    }
    using closed_forms::FreshCell;
    FreshCell p12(link[0].p), p13(link[1].p), p23(link[2].p);
    return {closed_forms::ThreeNodes(p12, p13, p23),
            closed_forms::ThreeNodesFailure(p12, p13, p23, FreshCell(link[0].q),
                                            FreshCell(link[1].q), FreshCell(link[2].q))};
  }
  Cells cells;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const int a = node[i], b = node[j];
      cells.c[i + 1][j + 1] = g.Linked(a, b) ? g.q[a][b] : 1.0;
    }
  }
  return ClosedForm(cells, n, [&g, &node](int i, int j) {
    const int a = node[i - 1], b = node[j - 1];
    return g.Linked(a, b) ? g.p[a][b] : 0.0;
  });
}

struct SmallLink {
  int u = 0, v = 0;  // u < v
  double p = 0, q = 0;
};

// ChooseLink on the table: the runs scanned from the last node down, each from its last entry,
// every link from its higher end; the first with a degree sum below 7, or else the first with
// the smallest sum.
SmallLink ChooseSmallLink(const SmallNet& g, const SmallRuns& runs) {
  SmallLink chosen;
  std::uint32_t bestKey = UINT32_MAX;
  for (int v = kTableNodes - 1; v > 0; --v) {
    if (!(g.alive >> v & 1)) continue;
    const int degreeV = runs.size[v];
    for (int j = degreeV - 1; j >= 0; --j) {
      const int w = runs.run[v][j];
      if (w >= v) continue;
      const std::uint32_t key = LinkKey(runs.size[w] + degreeV);
      if (key >= bestKey) continue;
      bestKey = key;
      chosen = SmallLink{w, v, g.p[v][w], g.q[v][w]};
      if (key == 0) return chosen;
    }
  }
  if (bestKey == UINT32_MAX) throw std::logic_error("reliability check: no link to factor on");
  return chosen;
}

// Contract: v merged into u, a link to a common neighbour merged into one. With runs, in the
// run order of Contract: the run of u keeps its order without v and goes on with v's other
// neighbours in v's order; a common neighbour loses its entry for v; any other neighbour of v
// reads u in its place.
void ContractSmall(const SmallNet& g, int u, int v, SmallNet& out, const SmallRuns* runs = nullptr,
                   SmallRuns* outRuns = nullptr) {
  out = g;
  if (outRuns) *outRuns = *runs;
  for (unsigned others = g.adj[v] & ~(1u << u); others != 0; others &= others - 1) {
    const int x = std::countr_zero(others);
    const bool common = g.Linked(u, x);
    out.adj[x] &= ~(1u << v);
    const PQ fromV = g.Link(v, x);
    out.SetLink(u, x, common ? Parallel(g.p[u][x], g.q[u][x], fromV.p, fromV.q) : fromV);
    if (outRuns && common) {
      outRuns->Drop(x, v);
    } else if (outRuns) {
      outRuns->Rename(x, v, u);
    }
  }
  if (outRuns) {
    outRuns->Drop(u, v);
    for (int k = 0; k < runs->size[v]; ++k) {
      const int x = runs->run[v][k];
      if (x != u && !g.Linked(u, x))
        outRuns->run[u][outRuns->size[u]++] = static_cast<std::uint8_t>(x);
    }
  }
  out.adj[u] &= ~(1u << v);
  out.TakeOut(v);
}

// The contraction of u-v in a six-node table without a node of degree 2, closed without
// writing it out: r := the closed form of the five nodes left, as ContractSmall and SmallRel
// would give it. Returns false when the contraction leaves a node of degree 2, which a series
// reduction takes out first: the merged node, or a common neighbour of u and v with three links.
bool CloseSixNodeContraction(const SmallNet& g, int u, int v, Closed& r) {
  const unsigned common = g.adj[u] & g.adj[v];
  if (g.Degree(u) + g.Degree(v) - 2 - kBitCount[common] == 2) return false;
  for (unsigned c = common; c != 0; c &= c - 1) {
    if (g.Degree(std::countr_zero(c)) == 3) return false;
  }
  int node[5], n = 0;
  for (unsigned left = g.alive & ~(1u << v); left != 0; left &= left - 1) {
    node[n++] = std::countr_zero(left);
  }
  Cells cells;
  for (int i = 0; i < 5; ++i) {
    for (int j = i + 1; j < 5; ++j) {
      const int a = node[i], b = node[j];
      double cell = g.Linked(a, b) ? g.q[a][b] : 1.0;
      if (a == u || b == u) {
        const int x = a == u ? b : a;
        if (g.Linked(v, x)) {
          cell =
              g.Linked(u, x) ? Parallel(g.p[u][x], g.q[u][x], g.p[v][x], g.q[v][x]).q : g.q[v][x];
        }
      }
      cells.c[i + 1][j + 1] = cell;
    }
  }
  // The reliability of a link of the five nodes, by rank.
  const auto reliability = [&g, &node, u, v](int i, int j) {
    const int a = node[i - 1], b = node[j - 1];
    const int x = a == u ? b : b == u ? a : -1;  // the other end of a link of u
    if (x >= 0 && g.Linked(v, x)) {
      return g.Linked(u, x) ? Parallel(g.p[u][x], g.q[u][x], g.p[v][x], g.q[v][x]).p : g.p[v][x];
    }
    return g.Linked(a, b) ? g.p[a][b] : 0.0;
  };
  r = ClosedForm(cells, 5, reliability);
  return true;
}

// Whether u and v stay connected without the link u-v.
bool StillConnectedSmall(const SmallNet& g, int u, int v) {
  if ((g.adj[u] & g.adj[v]) != 0) return true;  // through a common neighbour
  unsigned reached = 1u << u, last = 0;
  while (reached != last) {
    last = reached;
    for (unsigned r = last; r != 0; r &= r - 1) {
      const int i = std::countr_zero(r);
      reached |= i == u ? g.adj[i] & ~(1u << v) : g.adj[i];
    }
  }
  return (reached >> v & 1) != 0;
}

void DeleteSmall(SmallNet& g, SmallRuns& runs, int u, int v) {
  g.adj[u] &= ~(1u << v);
  g.adj[v] &= ~(1u << u);
  runs.Drop(u, v);
  runs.Drop(v, u);
}

// ---- The factoring of a table ------------------------------------------------------------

void FactorTable(SmallNet& g, SmallRuns& runs, Real weight, Masses& m);

// The series reduction of a table reached with the given weight, as in Step: its factor leaves
// the bound and scales the weight. Returns true when fewer than six nodes are left: the table
// is then closed.
bool ReduceOrClose(SmallNet& g, SmallRuns* runs, Real& weight, Masses& m) {
  SeriesFactor s;
  SeriesReduceSmall(g, s, runs);
  if (s.s != 1) {
    m.Lose(s.lost * weight);
    weight = weight * s.s;
  }
  if (g.n >= 6) return false;
  m.Close(SmallRel(g), weight);
  return true;
}

// The contraction branch of a link of a table of six nodes or more: one step, closed at once
// with five nodes or fewer, else factored on as a table.
void ContractionBranch(const SmallNet& g, const SmallRuns& runs, const SmallLink& link, Real weight,
                       Masses& m) {
  if ((++m.steps & 4095) == 0) PollStop();
  if (m.stop) return;
  Closed r;
  if (g.n == 6 && CloseSixNodeContraction(g, link.u, link.v, r)) {
    m.Close(r, weight);
    return;
  }
  SmallNet contracted;
  SmallRuns contractedRuns;
  const bool keepRuns = g.n > 6;  // the contraction may need a link choice
  ContractSmall(g, link.u, link.v, contracted, keepRuns ? &runs : nullptr,
                keepRuns ? &contractedRuns : nullptr);
  if (!ReduceOrClose(contracted, keepRuns ? &contractedRuns : nullptr, weight, m)) {
    FactorTable(contracted, contractedRuns, weight, m);
  }
}

// The whole subtree of a table of six nodes or more without a node of degree 2, reached with
// the given weight. Every deletion either disconnects, closes after a series reduction or
// leaves six nodes or more to factor again. The steps, bounds and weights are those of Step.
void FactorTable(SmallNet& g, SmallRuns& runs, Real weight, Masses& m) {
  for (;;) {
    const SmallLink link = ChooseSmallLink(g, runs);
    ContractionBranch(g, runs, link, weight * link.p, m);
    ++m.steps;  // the deletion branch
    if (m.stop) return;
    Real deleted = weight * link.q;
    if (!StillConnectedSmall(g, link.u, link.v)) {
      m.Lose(deleted);
      return;
    }
    DeleteSmall(g, runs, link.u, link.v);
    if (ReduceOrClose(g, &runs, deleted, m)) return;
    weight = deleted;
  }
}

}  // namespace

void FactorSmall(const Net& g, Scratch& s, Real weight, Masses& m) {
  SmallNet table;
  SmallRuns runs;
  ToSmallNet(g, s, table, runs);
  if (table.n < 6) {
    m.Close(SmallRel(table), weight);
  } else {
    FactorTable(table, runs, weight, m);
  }
}

}  // namespace netrel::factoring
