// The factoring of CheckRel without a fresh network per step. Each depth of the factoring
// tree owns one network buffer, kept from check to check on the same thread. A step reduces
// its own network in place and writes the contraction into the buffer of the next depth; once
// that branch is done, it deletes the link in place and goes on as the deletion branch, at the
// same depth. Networks, link choices and every floating-point operation are those of the
// step-by-step factoring (AllTReliabCalculation.cpp), in the same order.
//
// Every link carries its failure probability q beside its reliability p, each formed from
// non-negative terms when links merge (q = q1 q2) or a node is bypassed, so a link that is
// nearly perfect keeps an accurate q. The mass of the closed branches that connect and the
// mass lost are summed apart: R and 1 - R are both accurate, where 1 minus the lost mass would
// keep only about 19 digits relative to 1.
//
// Nodes keep the ids of the network the check started with: the step-by-step factoring
// renumbers them after every reduction and contraction, but always in the same order, so the
// nodes left, in id order, are its nodes 1, 2, .. and every choice that compares node numbers
// compares ids the same way. A run that loses entries keeps its stretch of Adj.
//
// Once a network is down to eight nodes, its whole subtree is factored on a table of links
// (bit masks of neighbours, reliabilities by pair, the run order as short lists), where most
// steps happen: contraction, deletion, series reduction and the connectivity test are then a
// few operations on masks, and the closed forms read their cells straight from the table.
#include "reliability/FastFactoring.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <stdexcept>
#include <vector>

#include "reliability/ClosedForms.h"
#include "support/Errors.h"
#include "support/Stop.h"

namespace netrel {

namespace {

using Real = long double;
using Index = std::uint16_t;

// No position: Adj holds at most 65534 entries, so 65535 is never an index.
constexpr Index kNone = 0xFFFF;

// The network of one depth. The run of node v is the entries begin[v] .. begin[v] +
// degree[v] - 1 of adj and pr; the runs lie in id order, maybe with gaps between them. Ids
// that are not in nodes are not read, except that a node taken out has degree 0.
struct Net {
  bool gapless = false;    // the runs follow one another without gaps
  int n = 0;               // nodes left
  Index* nodes = nullptr;  // their ids, ascending
  Index* begin = nullptr;  // by id
  Index* degree = nullptr;
  Index* adj = nullptr;
  double* pr = nullptr;
  double* qr = nullptr;  // failure probability of the link of the same entry
  // Nodes whose degree may have become 2 since the last series reduction, as a heap with the
  // lowest id on top (a node may stand in it more than once); every other node has another
  // degree. A long chain of nodes of degree 2 is then reduced in n log n, not n^2.
  Index* candidates = nullptr;
  int candidateCount = 0;

  int End(int v) const { return begin[v] + degree[v]; }
  // Position of w in the run of v (a run lists a neighbour once), or kNone.
  int Find(int v, int w) const {
    for (int k = begin[v], end = End(v); k < end; ++k) {
      if (adj[k] == w) return k;
    }
    return kNone;
  }
  // Positions of w and of y in the run of v, or kNone: one pass, without a branch per entry.
  void FindTwo(int v, int w, int y, int& atW, int& atY) const {
    atW = atY = kNone;
    for (int k = begin[v], end = End(v); k < end; ++k) {
      atW = adj[k] == w ? k : atW;
      atY = adj[k] == y ? k : atY;
    }
  }
  void AddCandidate(int v) {
    candidates[candidateCount++] = static_cast<Index>(v);
    std::push_heap(candidates, candidates + candidateCount, std::greater<Index>());
  }
};

// Drops entry k from the run of v, keeping the order of the others: the entries before k move
// up by one.
void DropEntry(Net& g, int v, int k) {
  for (const int first = g.begin[v]; k > first; --k) {
    g.adj[k] = g.adj[k - 1];
    g.pr[k] = g.pr[k - 1];
    g.qr[k] = g.qr[k - 1];
  }
  ++g.begin[v];
  --g.degree[v];
}

// Replaces entry k of the run of v by a new first entry (neighbour, p, q).
void MoveToFront(Net& g, int v, int k, int neighbour, double p, double q) {
  for (const int first = g.begin[v]; k > first; --k) {
    g.adj[k] = g.adj[k - 1];
    g.pr[k] = g.pr[k - 1];
    g.qr[k] = g.qr[k - 1];
  }
  g.adj[k] = static_cast<Index>(neighbour);
  g.pr[k] = p;
  g.qr[k] = q;
}

// A link as its reliability and failure probability.
struct PQ {
  double p, q;
};

// Two parallel links as one: it works when either works.
PQ Parallel(double p1, double q1, double p2, double q2) {
  const Real a = p1, b = p2;
  return {static_cast<double>(a + static_cast<Real>(q1) * b),
          static_cast<double>(static_cast<Real>(q1) * q2)};
}

// The link that a node of degree 2 leaves between its neighbours: it works when both of the
// node's links work, given that at least one works (probability `either`).
PQ Series(Real p1, Real q1, Real p2, Real q2, Real either) {
  if (either == 0) return {0, 1};
  return {static_cast<double>((p1 * p2) / either),
          static_cast<double>((p1 * q2 + q1 * p2) / either)};
}

// Working arrays indexed by node id; each routine clears the marks it sets.
struct Scratch {
  std::vector<Index> atU, atV;      // position of a node in the run of u and of v, or kNone
  std::vector<PQ> merged;           // a merged link, by common neighbour
  std::vector<Index> number;        // node numbers of a closed form
  std::vector<std::uint32_t> seen;  // marks of the connectivity searches
  std::uint32_t mark = 0;
  std::vector<Index> stack;

  // Room for node ids 1..ids; new entries start cleared.
  void Fit(int ids) {
    const std::size_t size = ids + 1;
    if (atU.size() >= size) return;
    atU.resize(size, kNone);
    atV.resize(size, kNone);
    number.resize(size);
    stack.resize(size);
    merged.resize(size);
    seen.resize(size, 0);
  }
  // Clears what a check that ended by an exception may have left.
  void Clear() {
    std::fill(atU.begin(), atU.end(), kNone);
    std::fill(atV.begin(), atV.end(), kNone);
    std::fill(seen.begin(), seen.end(), 0);
    mark = 0;
  }
  // A mark not yet in seen.
  std::uint32_t NextMark() {
    if (++mark == 0) {  // the marks wrapped around
      std::fill(seen.begin(), seen.end(), 0);
      mark = 1;
    }
    return mark;
  }
};

// ---- Series reduction ------------------------------------------------------------------

// Takes node x (degree 2) out and links its two neighbours a and b directly, in the run order
// of SeriesReduce and BypassNode; either := the probability that at least one of the two links
// works, the factor of this reduction, and neither := 1 - either. Returns whether a and b
// were linked before.
bool Bypass(Net& g, int x, Real& either, Real& neither, int& a, int& b) {
  const int first = g.begin[x], last = first + 1;
  a = g.adj[first];
  b = g.adj[last];
  const Real p1 = g.pr[first], p2 = g.pr[last], q1 = g.qr[first], q2 = g.qr[last];
  either = p1 + q1 * p2;
  neither = q1 * q2;
  PQ link = Series(p1, q1, p2, q2, either);
  int ab, ax, ba, bx;
  g.FindTwo(a, b, x, ab, ax);
  g.FindTwo(b, a, x, ba, bx);
  const bool linked = ab != kNone;
  if (linked) link = Parallel(g.pr[ab], g.qr[ab], link.p, link.q);
  if (linked) {
    // The combined link keeps the place of the existing a-b entries.
    g.pr[ab] = g.pr[ba] = link.p;
    g.qr[ab] = g.qr[ba] = link.q;
    DropEntry(g, a, ax);
    DropEntry(g, b, bx);
  } else {
    // The new link takes the first place in the runs of a and b.
    MoveToFront(g, a, ax, b, link.p, link.q);
    MoveToFront(g, b, bx, a, link.p, link.q);
  }
  // x leaves the node list once the whole series reduction is done (SeriesReduceInPlace).
  g.degree[x] = 0;
  g.gapless = false;
  return linked;
}

// The candidate of lowest id with degree 2, taken off the heap, or 0. Candidates of another
// degree on the way are dropped: a node whose degree falls later is added again.
int TakeLowestOfDegreeTwo(Net& g) {
  while (g.candidateCount > 0) {
    std::pop_heap(g.candidates, g.candidates + g.candidateCount, std::greater<Index>());
    const int v = g.candidates[--g.candidateCount];
    if (g.degree[v] == 2) return v;
  }
  return 0;
}

// A series factor s and 1 - s, which a reduction by `either` (failing with `neither`)
// multiplies: 1 - s e = (1 - s) + s (1 - e).
struct SeriesFactor {
  Real s = 1.0L, lost = 0.0L;

  void Times(Real either, Real neither) {
    lost = lost + s * neither;
    s = either * s;
  }
};

// SeriesReduce in place: always the node of degree 2 with the lowest id first. Only the
// candidates can have degree 2, and a bypass changes the degrees of a and b only, and only
// when they were linked.
void SeriesReduceInPlace(Net& g, SeriesFactor& factor) {
  int removed = 0;
  for (int x = TakeLowestOfDegreeTwo(g); x != 0; x = TakeLowestOfDegreeTwo(g)) {
    int a = 0, b = 0;
    Real either, neither;
    if (Bypass(g, x, either, neither, a, b)) {
      g.AddCandidate(a);
      g.AddCandidate(b);
    }
    factor.Times(either, neither);
    ++removed;
  }
  g.candidateCount = 0;
  if (removed == 0) return;
  // The network is connected and keeps at least two nodes, so the nodes left are exactly those
  // with links: one pass drops the bypassed nodes from the list, however many there were.
  int left = 0;
  for (int i = 0; i < g.n; ++i) {
    if (g.degree[g.nodes[i]] != 0) g.nodes[left++] = g.nodes[i];
  }
  g.n = left;
}

// ---- Contraction and deletion ----------------------------------------------------------

// Marks the positions of the neighbours of u and of v, and merges the links to common
// neighbours once for both of their ends. Returns whether there is a common neighbour.
bool MarkNeighbours(const Net& g, Scratch& s, int u, int v) {
  for (int k = g.begin[v], end = g.End(v); k < end; ++k) s.atV[g.adj[k]] = static_cast<Index>(k);
  bool common = false;
  for (int k = g.begin[u], end = g.End(u); k < end; ++k) {
    const int x = g.adj[k];
    s.atU[x] = static_cast<Index>(k);
    if (s.atV[x] == kNone) continue;
    s.merged[x] = Parallel(g.pr[k], g.qr[k], g.pr[s.atV[x]], g.qr[s.atV[x]]);
    common = true;
  }
  return common;
}

void ClearMarks(const Net& g, Scratch& s, int u, int v) {
  for (int k = g.begin[v], end = g.End(v); k < end; ++k) s.atV[g.adj[k]] = kNone;
  for (int k = g.begin[u], end = g.End(u); k < end; ++k) s.atU[g.adj[k]] = kNone;
}

// Writes the merged run of u: u's links but u-v, each merged with v's link to the same
// neighbour, then v's links to the other neighbours. Returns the new write position.
int WriteMergedRun(const Net& g, const Scratch& s, int u, int v, Net& out, int w) {
  // An entry that is left out is written and then overwritten: no branch on where u, v and
  // the common neighbours stand in the runs.
  for (int k = g.begin[u], end = g.End(u); k < end; ++k) {
    const int x = g.adj[k];
    out.adj[w] = static_cast<Index>(x);
    const bool common = s.atV[x] != kNone;
    out.pr[w] = common ? s.merged[x].p : g.pr[k];
    out.qr[w] = common ? s.merged[x].q : g.qr[k];
    w += x != v;
  }
  for (int k = g.begin[v], end = g.End(v); k < end; ++k) {
    const int x = g.adj[k];
    out.adj[w] = static_cast<Index>(x);
    out.pr[w] = g.pr[k];
    out.qr[w] = g.qr[k];
    w += x != u && s.atU[x] == kNone;
  }
  return w;
}

// Copies the run of j to position w of out, v read as u. Returns the new write position.
int CopyRun(const Net& g, int j, int u, int v, Net& out, int w) {
  for (int k = g.begin[j], end = g.End(j); k < end; ++k, ++w) {
    const Index x = g.adj[k];
    out.adj[w] = x == v ? static_cast<Index>(u) : x;
    out.pr[w] = g.pr[k];
    out.qr[w] = g.qr[k];
  }
  return w;
}

// Writes the run of a common neighbour j of u and v: the merged link in the place of its
// entry for u, no entry for v. Returns the new write position.
int WriteCommonNeighbourRun(const Net& g, const Scratch& s, int j, int u, int v, Net& out, int w) {
  for (int k = g.begin[j], end = g.End(j); k < end; ++k) {
    const int x = g.adj[k];
    out.adj[w] = static_cast<Index>(x);
    out.pr[w] = x == u ? s.merged[j].p : g.pr[k];
    out.qr[w] = x == u ? s.merged[j].q : g.qr[k];
    w += x != v;  // the entry for v is overwritten
  }
  out.AddCandidate(j);  // it lost a link
  return w;
}

// Copies the runs of the nodes at indices first .. last - 1 of a gapless g, one stretch of
// adj and pr, to position w of out, v read as u. Returns the new write position.
int CopyStretch(const Net& g, int first, int last, int u, int v, Net& out, int w) {
  if (first == last) return w;
  const int from = g.begin[g.nodes[first]], to = g.End(g.nodes[last - 1]);
  for (int k = from; k < to; ++k) {
    const Index x = g.adj[k];
    out.adj[w + k - from] = x == v ? static_cast<Index>(u) : x;
    out.pr[w + k - from] = g.pr[k];
    out.qr[w + k - from] = g.qr[k];
  }
  for (int i = first; i < last; ++i) {
    const int j = g.nodes[i];
    out.begin[j] = static_cast<Index>(g.begin[j] - from + w);
    out.degree[j] = g.degree[j];
  }
  return w + to - from;
}

// Writes the run of node j of the contraction at position w of out; returns the new write
// position.
int WriteRun(const Net& g, const Scratch& s, int j, int u, int v, Net& out, int w) {
  const int start = w;
  if (j == u) {
    w = WriteMergedRun(g, s, u, v, out, w);
  } else if (s.atU[j] != kNone && s.atV[j] != kNone) {
    w = WriteCommonNeighbourRun(g, s, j, u, v, out, w);
  } else {
    w = CopyRun(g, j, u, v, out, w);
  }
  out.begin[j] = static_cast<Index>(start);
  out.degree[j] = static_cast<Index>(w - start);
  return w;
}

// The runs of a gapless g between u, v and the common neighbours are copied as whole
// stretches.
void ContractGapless(const Net& g, const Scratch& s, int u, int v, Net& out) {
  int w = 0, plain = 0;  // nodes from index plain on are still to be copied
  for (int i = 0; i < g.n; ++i) {
    const int j = g.nodes[i];
    if (j != u && j != v && (s.atU[j] == kNone || s.atV[j] == kNone)) continue;
    w = CopyStretch(g, plain, i, u, v, out, w);
    plain = i + 1;
    if (j != v) w = WriteRun(g, s, j, u, v, out, w);
  }
  CopyStretch(g, plain, g.n, u, v, out, w);
}

// out := g with v merged into u (u < v), in the run order of ContractLink: the merged run of
// u; a common neighbour has its merged link in the place of its entry for u and no entry for
// v; every other run is copied with v read as u. The runs are written one after the other in
// id order, without the gaps that the in-place operations left. Returns whether u and v have
// a common neighbour.
bool Contract(const Net& g, Scratch& s, int u, int v, Net& out) {
  const bool common = MarkNeighbours(g, s, u, v);
  out.candidateCount = 0;
  out.AddCandidate(u);
  if (g.gapless) {
    ContractGapless(g, s, u, v, out);
  } else {
    for (int i = 0, w = 0; i < g.n; ++i) {
      if (g.nodes[i] != v) w = WriteRun(g, s, g.nodes[i], u, v, out, w);
    }
  }
  int left = 0;
  for (int i = 0; i < g.n; ++i) {
    if (g.nodes[i] != v) out.nodes[left++] = g.nodes[i];
  }
  out.n = left;
  out.gapless = true;
  out.degree[v] = 0;
  ClearMarks(g, s, u, v);
  return common;
}

// Whether v is still reached from u without the link u-v. The network with the link is
// connected, so this decides whether the deletion leaves it connected.
bool StillConnected(const Net& g, Scratch& s, int u, int v) {
  const std::uint32_t mark = s.NextMark();
  std::uint32_t* seen = s.seen.data();
  Index* stack = s.stack.data();
  int top = 0;
  seen[u] = mark;
  stack[top++] = static_cast<Index>(u);
  while (top > 0) {
    const int y = stack[--top];
    for (int k = g.begin[y], end = g.End(y); k < end; ++k) {
      const int z = g.adj[k];
      if (seen[z] == mark) continue;
      if (z == v) {
        if (y == u) continue;  // the deleted link itself
        return true;
      }
      seen[z] = mark;
      stack[top++] = static_cast<Index>(z);
    }
  }
  return false;
}

// DeleteLink in place: the two entries of the link leave their runs, the others keep their
// order; uInV is the position of u in the run of v. Only u and v change degree.
void DeleteInPlace(Net& g, int u, int v, int uInV) {
  DropEntry(g, u, g.Find(u, v));
  DropEntry(g, v, uInV);
  g.gapless = false;
  g.AddCandidate(u);
  g.AddCandidate(v);
}

// ---- Link choice and closed forms ------------------------------------------------------

struct Link {
  int u = 0, v = 0;  // u < v
  int at = 0;        // position of u in the run of v
  double p = 0, q = 0;  // as stored; the arithmetic takes them in extended precision
};

// The key of a link by the degree sum of its ends: 0 for a sum below 7, else the sum.
std::uint32_t LinkKey(std::uint32_t sum) { return sum < 7 ? 0 : sum; }

// The link of ChooseLink in AllTReliabCalculation.cpp: scanned from the last entry down to
// the run of the first node, the first whose ends have at most six links between them, or
// else the first with the smallest degree sum: the first entry in scan order with the
// smallest key. Within the run of v the key grows with the degree of the other end, so a run
// is searched for its smallest such degree; a run that cannot beat the best key so far is
// passed over, as the earlier entry wins a tie.
Link ChooseLink(const Net& g) {
  int fewest = INT_MAX;  // the smallest degree
  for (int i = 0; i < g.n; ++i) fewest = std::min<int>(fewest, g.degree[g.nodes[i]]);
  std::uint32_t bestKey = UINT32_MAX;
  int chosen = -1, chosenV = 0;
  for (int i = g.n - 1; i > 0 && bestKey > 0; --i) {
    const int v = g.nodes[i], degreeV = g.degree[v];
    if (LinkKey(degreeV + fewest) >= bestKey) continue;
    // degree below 7 - degreeV counts as 0; then degree * 65536 + 65535 - position, all ones
    // for an entry not examined (each link from its higher end). No branch per entry: both
    // tests are as good as random.
    const std::uint32_t small = degreeV < 7 ? 7 - degreeV : 0;
    std::uint32_t best = UINT32_MAX;
    for (int j = g.End(v) - 1, first = g.begin[v]; j >= first; --j) {
      const int w = g.adj[j];
      const std::uint32_t degree = g.degree[w] & (0u - (g.degree[w] >= small));
      const std::uint32_t here = (degree << 16 | (0xFFFF - j)) | (0u - (w >= v));
      best = std::min(best, here);
    }
    if (best == UINT32_MAX) continue;
    const std::uint32_t degree = best >> 16;
    const std::uint32_t key = degree == 0 ? 0 : LinkKey(degree + degreeV);
    if (key < bestKey) {
      bestKey = key;
      chosen = 0xFFFF - static_cast<int>(best & 0xFFFF);
      chosenV = v;
    }
  }
  if (chosen < 0) throw std::logic_error("reliability check: no link to factor on");
  return Link{g.adj[chosen], chosenV, chosen, g.pr[chosen], g.qr[chosen]};
}

// The failure form of a reliability as the closed forms read it: 1 - p in 80 bits, stored as a
// 64-bit value.
double FailureOf(double p) { return static_cast<double>(1 - static_cast<Real>(p)); }

// A closed branch: its reliability r and its failure probability e, each accurate.
struct Closed {
  double r = 1;
  Real e = 0;
};

// The failure forms of the links of n = 4 or 5 nodes: cell [i][j], i < j, of the nodes
// numbered by rank 1..n (1 for no link).
struct Cells {
  double c[6][6];
};

// The closed form of SmallGraphRel on the cells of n = 4 or 5 nodes.
Closed ClosedForm(Cells& cells, int n) {
  using closed_forms::FreshCell;
  const auto cell = [&cells](int i, int j) { return FreshCell(cells.c[i][j]); };
  const double e =
      n == 4 ? closed_forms::FourNodesFailure(cell(1, 2), cell(1, 3), cell(1, 4), cell(2, 3),
                                              cell(2, 4), cell(3, 4))
             : closed_forms::FiveNodesFailure(cell(1, 2), cell(1, 3), cell(1, 4), cell(1, 5),
                                              cell(2, 3), cell(2, 4), cell(2, 5), cell(3, 4),
                                              cell(3, 5), cell(4, 5));
  return {closed_forms::FromFailure(e), e};
}

// ---- Small networks as tables ---------------------------------------------------------

// The most nodes that a table holds.
constexpr int kTableNodes = 8;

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
  return ClosedForm(cells, n);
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
          cell = g.Linked(u, x) ? Parallel(g.p[u][x], g.q[u][x], g.p[v][x], g.q[v][x]).q
                                : g.q[v][x];
        }
      }
      cells.c[i + 1][j + 1] = cell;
    }
  }
  r = ClosedForm(cells, 5);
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

// ---- The factoring ---------------------------------------------------------------------

// One recursion depth: its network, and the deletion branch it still owes while its
// contraction branch is explored.
struct Frame {
  Net net;
  bool pending = false;
  Link link;                // the link factored on
  bool inTriangle = false;  // its ends have a common neighbour: deleting it keeps them linked
  Real weight = 0;          // the step's weight after its series reduction

  // Storage of the network, for networks of up to `ids` node ids and `entries` entries.
  std::unique_ptr<Index[]> indexStorage;
  std::unique_ptr<double[]> prStorage;
  int ids = -1, entries = -1;

  // Makes room for a network of the given size; a series reduction adds at most two
  // candidates per node it takes out.
  void Fit(int needIds, int needEntries) {
    if (needIds <= ids && needEntries <= entries) return;
    ids = std::max(needIds, ids);
    entries = std::max(needEntries, entries);
    const int candidates = 3 * (ids + 1);
    // One entry more than the network holds: a contraction may write one entry past its
    // last and then drop it.
    indexStorage.reset(new Index[ids + 2 * (ids + 1) + candidates + entries + 1]());
    prStorage.reset(new double[2 * (entries + 1)]);
    net.nodes = indexStorage.get();
    net.begin = net.nodes + ids;
    net.degree = net.begin + ids + 1;
    net.candidates = net.degree + ids + 1;
    net.adj = net.candidates + candidates;
    net.pr = prStorage.get();
    net.qr = net.pr + entries + 1;
  }
  // Bytes held for a network of the given size.
  static std::size_t BytesFor(std::size_t ids, std::size_t entries) {
    return (6 * (ids + 1) + entries) * sizeof(Index) + 2 * entries * sizeof(double);
  }
};

// Buffers that outlive a check: the checks on one thread reuse them, so a check allocates
// only when it meets a network larger than any before it on that thread.
struct Workspace {
  std::vector<Frame> frames;
  Scratch scratch;
  massiv degrees;     // after the pendant removal, 0 for a node removed
  bool clean = true;  // the last check ended normally: no mark set, no branch owed

  // Makes the buffers ready for a check of a network with node ids 1..ids.
  void Begin(int ids) {
    scratch.Fit(ids);
    if (!clean) {
      scratch.Clear();
      for (Frame& frame : frames) frame.pending = false;
    }
    clean = false;
  }
  // Drops the buffers when a very large network has grown them.
  void End(std::size_t frameBytes) {
    if (frames.size() * frameBytes > (std::size_t{32} << 20)) frames = std::vector<Frame>();
    clean = true;
  }
};

thread_local Workspace workspace;

// Whether every node of G is reached from node 1 (IsConnected, on the workspace).
bool Connected(const Graph& G, Scratch& s) {
  const int n = NodeCount(G);
  if (n <= 1) return true;
  const std::uint32_t mark = s.NextMark();
  std::uint32_t* seen = s.seen.data();
  Index* stack = s.stack.data();
  int top = 0, reached = 1;
  seen[1] = mark;
  stack[top++] = 1;
  while (top > 0) {
    const int y = stack[--top];
    for (int k = G.Start[y - 1], end = G.Start[y]; k < end; ++k) {
      const int z = G.Adj[k];
      if (seen[z] == mark) continue;
      seen[z] = mark;
      stack[top++] = static_cast<Index>(z);
      ++reached;
    }
  }
  return reached == n;
}

// The network that RemovePendants leaves, kept under the ids of G: the nodes with remaining
// degree d > 0, their runs without the removed nodes, in run order.
void BuildRoot(const Graph& G, const massiv& d, Net& root) {
  root.n = 0;
  root.gapless = true;
  root.candidateCount = 0;
  int w = 0;
  for (int v = 1; v <= NodeCount(G); ++v) {
    root.begin[v] = static_cast<Index>(w);
    root.degree[v] = 0;
    if (d[v] == 0) continue;
    root.nodes[root.n++] = static_cast<Index>(v);
    for (int k = G.Start[v - 1], end = G.Start[v]; k < end; ++k) {
      if (d[G.Adj[k]] == 0) continue;
      root.adj[w] = G.Adj[k];
      root.pr[w] = G.Pr[k];
      root.qr[w++] = FailureOf(G.Pr[k]);
    }
    root.degree[v] = static_cast<Index>(w - root.begin[v]);
    if (root.degree[v] == 2) root.AddCandidate(v);
  }
}

// State of one check, shared by all its factoring steps.
class Factoring {
 public:
  // Factors the network of G without the nodes that d marks as removed.
  Factoring(Workspace& workspace, const Graph& G, const massiv& d, double t);
  // Returns whether the check ran to the end; value then holds R and 1 - R of the network
  // factored.
  bool Run(RelValue& value, std::uint64_t& steps);

 private:
  Net& NetAt(int depth);
  Real WeightAt(int depth, int origin) const;
  void Lose(Real mass);
  void Close(const Closed& closed, Real weight);
  void ContractionBranch(const SmallNet& g, const SmallRuns& runs, const SmallLink& link,
                         Real weight);
  void FactorTable(SmallNet& g, SmallRuns& runs, Real weight);
  bool ReduceOrClose(SmallNet& g, SmallRuns* runs, Real& weight);
  bool Step(int depth, int origin);

  double t_;
  Real bound_ = 1.0L;      // 1 minus the mass lost so far: an upper bound of the reliability
  Real connected_ = 0.0L;  // mass of the closed branches that connect
  Real lost_ = 0.0L;       // mass lost, summed apart from the bound
  bool stop_ = false;
  std::uint64_t steps_ = 0;
  int ids_, size_;  // of G
  std::vector<Frame>& frames_;
  Scratch& scratch_;
};

Factoring::Factoring(Workspace& workspace, const Graph& G, const massiv& d, double t)
    : t_(t),
      ids_(std::max(NodeCount(G), 0)),
      size_(static_cast<int>(G.Adj.size())),
      frames_(workspace.frames),
      scratch_(workspace.scratch) {
  int left = 0;
  for (int v = 1; v <= ids_; ++v) left += d[v] > 0;
  // A branch is factored only with six nodes or more and loses a node per contraction.
  const std::size_t depths = std::max(left - 4, 1);
  if (frames_.size() < depths) frames_.resize(depths);
  BuildRoot(G, d, NetAt(0));
}

// The network of a depth: after d contractions it has at most size - 2d entries. The buffers
// of the depths above are held as well, so the memory limit is checked for all of them before
// a depth gets its buffer.
Net& Factoring::NetAt(int depth) {
  Frame& frame = frames_[depth];
  const int entries = std::max(size_ - 2 * depth, 0);
  if (frame.ids < ids_ || frame.entries < entries) {
    const std::size_t perDepth = Frame::BytesFor(ids_, size_);
    CheckMemory(perDepth * (depth + 1), "factoring a network of " + std::to_string(ids_) +
                                            " nodes and " + std::to_string(size_ / 2) +
                                            " links down to depth " + std::to_string(depth + 1));
  }
  frame.Fit(ids_, entries);
  return frame.net;
}

// The weight of a step: the probability of reaching it, from the weight and the link that
// the frame above (contraction) or its own frame (deletion) keeps.
Real Factoring::WeightAt(int depth, int origin) const {
  if (origin == 0) {
    const Frame& frame = frames_[depth];
    return frame.weight * frame.link.q;
  }
  if (depth == 0) return 1.0L;
  const Frame& parent = frames_[depth - 1];
  return parent.weight * parent.link.p;
}

// Mass known to fail leaves the bound.
void Factoring::Lose(Real mass) {
  bound_ = bound_ - mass;
  lost_ = lost_ + mass;
}

// A branch closed by a closed form: its failure mass leaves the bound, and the check stops
// once the bound has fallen below the threshold by more than its rounding error, so that a
// stop never contradicts the value the check would reach. The closed forms store their terms
// as 64-bit values, so a closed branch errs by a few units of 2^-53 of its weight, and the
// weights of all branches add up to at most 1; every subtraction from the bound, which is at
// most 1, errs by at most 2^-65 more, and a step makes at most three of them.
void Factoring::Close(const Closed& closed, Real weight) {
  Lose(closed.e * weight);
  connected_ = connected_ + closed.r * weight;
  const Real margin = 0x1p-47L + static_cast<Real>(steps_) * 0x1p-62L;
  if (!(bound_ + margin >= t_)) stop_ = true;
}

// The series reduction of a table reached with the given weight, as in Step: its factor leaves
// the bound and scales the weight. Returns true when fewer than six nodes are left: the table
// is then closed.
bool Factoring::ReduceOrClose(SmallNet& g, SmallRuns* runs, Real& weight) {
  SeriesFactor s;
  SeriesReduceSmall(g, s, runs);
  if (s.s != 1) {
    Lose(s.lost * weight);
    weight = weight * s.s;
  }
  if (g.n >= 6) return false;
  Close(SmallRel(g), weight);
  return true;
}

// The contraction branch of a link of a table of six nodes or more: one step, closed at once
// with five nodes or fewer, else factored on as a table.
void Factoring::ContractionBranch(const SmallNet& g, const SmallRuns& runs, const SmallLink& link,
                                  Real weight) {
  if ((++steps_ & 4095) == 0) PollStop();
  if (stop_) return;
  Closed r;
  if (g.n == 6 && CloseSixNodeContraction(g, link.u, link.v, r)) {
    Close(r, weight);
    return;
  }
  SmallNet contracted;
  SmallRuns contractedRuns;
  const bool keepRuns = g.n > 6;  // the contraction may need a link choice
  ContractSmall(g, link.u, link.v, contracted, keepRuns ? &runs : nullptr,
                keepRuns ? &contractedRuns : nullptr);
  if (!ReduceOrClose(contracted, keepRuns ? &contractedRuns : nullptr, weight)) {
    FactorTable(contracted, contractedRuns, weight);
  }
}

// The whole subtree of a table of six nodes or more without a node of degree 2, reached with
// the given weight. Every deletion either disconnects, closes after a series reduction or
// leaves six nodes or more to factor again. The steps, bounds and weights are those of Step.
void Factoring::FactorTable(SmallNet& g, SmallRuns& runs, Real weight) {
  for (;;) {
    const SmallLink link = ChooseSmallLink(g, runs);
    ContractionBranch(g, runs, link, weight * link.p);
    ++steps_;  // the deletion branch
    if (stop_) return;
    Real deleted = weight * link.q;
    if (!StillConnectedSmall(g, link.u, link.v)) {
      Lose(deleted);
      return;
    }
    DeleteSmall(g, runs, link.u, link.v);
    if (ReduceOrClose(g, &runs, deleted)) return;
    weight = deleted;
  }
}

// One factoring step on the network of the depth; origin 0 is the deletion branch of the
// link chosen at this depth, still to be deleted. Returns true when it has written a
// contraction into the next depth, false when the branch is closed.
bool Factoring::Step(int depth, int origin) {
  if ((++steps_ & 4095) == 0) PollStop();
  if (stop_) return false;
  Frame& frame = frames_[depth];
  Net& g = frame.net;
  Real weight = WeightAt(depth, origin);
  if (origin == 0) {
    if (!frame.inTriangle && !StillConnected(g, scratch_, frame.link.u, frame.link.v)) {
      Lose(weight);
      return false;
    }
    DeleteInPlace(g, frame.link.u, frame.link.v, frame.link.at);
  }
  SeriesFactor s;
  SeriesReduceInPlace(g, s);
  // With s = 1 this would subtract 0 and multiply by 1, which changes no bit.
  if (s.s != 1) {
    Lose(s.lost * weight);
    weight = weight * s.s;
  }
  if (g.n <= kTableNodes) {
    SmallNet table;
    SmallRuns runs;
    ToSmallNet(g, scratch_, table, runs);
    if (table.n < 6) {
      Close(SmallRel(table), weight);
    } else {
      FactorTable(table, runs, weight);
    }
    return false;
  }
  frame.link = ChooseLink(g);
  frame.weight = weight;
  frame.pending = true;
  frame.inTriangle = Contract(g, scratch_, frame.link.u, frame.link.v, NetAt(depth + 1));
  return true;
}

// Depth first, the contraction branch before the deletion branch, as the recursion of the
// step-by-step factoring does it; a depth owes its deletion branch while its contraction
// branch is explored.
bool Factoring::Run(RelValue& value, std::uint64_t& steps) {
  int depth = 0, origin = 1;
  for (;;) {
    if (Step(depth, origin)) {
      ++depth;
      origin = 1;
      continue;
    }
    while (depth >= 0 && !frames_[depth].pending) --depth;
    if (depth < 0) break;
    frames_[depth].pending = false;
    origin = 0;
  }
  steps += steps_;
  value = {connected_, lost_};
  return !stop_;
}

}  // namespace

bool CheckValidNetwork(const Graph& G, RelValue& value, double x, CheckStats* stats) {
  value = RelValue{};
  Workspace& ws = workspace;
  ws.Begin(std::max(NodeCount(G), 0));
  // Not part of the factoring: a network in pieces never reaches the required value,
  // except one of 0 or less.
  const bool connected = Connected(G, ws.scratch);
  double f = 1.0;
  Real fLost = 0;  // 1 - f
  if (connected) PendantDegrees(G, f, ws.degrees, &fLost);
  if (!connected || f == 0) {  // f = 0: a pendant link that never works; x / f is undefined
    ws.End(0);
    return x <= 0;
  }
  const double t = x / f;
  std::uint64_t steps = 0;
  RelValue reduced;
  const bool ranToEnd = Factoring(ws, G, ws.degrees, t).Run(reduced, steps);
  if (stats) stats->FactorSteps += steps;
  ws.End(Frame::BytesFor(std::max(NodeCount(G), 0), G.Adj.size()));
  // R = f R' and 1 - R = (1 - f) + f (1 - R').
  const RelValue whole{f * reduced.R, fLost + f * reduced.Unreliability};
  if (!ranToEnd || !(whole.R >= x)) return false;
  value = whole;
  return true;
}

}  // namespace netrel
