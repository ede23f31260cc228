#include "reliability/internal/FactoringNet.h"

#include <climits>
#include <stdexcept>

namespace netrel::factoring {

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace netrel::factoring
