// The network of one depth of the factoring, changed in place: its runs, the candidates of the
// series reduction, and the operations of a factoring step on it (series reduction,
// contraction, deletion, link choice). Shared by the factoring driver (FastFactoring.cpp) and
// the small-network tables (FactoringTable.cpp); not part of the public interface.
#pragma once

#ifndef NETREL_RELIABILITY_INTERNALS
#error "reliability/internal/ is the engine's own; include reliability/Evaluate.h instead"
#endif

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "graph/TypesUnit.h"

namespace netrel::factoring {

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

// A link as its reliability and failure probability.
struct PQ {
  double p, q;
};

// Two parallel links as one: it works when either works.
inline PQ Parallel(double p1, double q1, double p2, double q2) {
  const Real a = p1, b = p2;
  return {static_cast<double>(a + static_cast<Real>(q1) * b),
          static_cast<double>(static_cast<Real>(q1) * q2)};
}

// The link that a node of degree 2 leaves between its neighbours: it works when both of the
// node's links work, given that at least one works (probability `either`).
inline PQ Series(Real p1, Real q1, Real p2, Real q2, Real either) {
  if (either == 0) return {0, 1};
  return {static_cast<double>((p1 * p2) / either),
          static_cast<double>((p1 * q2 + q1 * p2) / either)};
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

struct Link {
  int u = 0, v = 0;     // u < v
  int at = 0;           // position of u in the run of v
  double p = 0, q = 0;  // as stored; the arithmetic takes them in extended precision
};

// The key of a link by the degree sum of its ends: 0 for a sum below 7, else the sum.
inline std::uint32_t LinkKey(std::uint32_t sum) { return sum < 7 ? 0 : sum; }

// The link of ChooseLink in AllTReliabCalculation.cpp, found on the in-place network.
Link ChooseLink(const Net& g);

// SeriesReduce in place: every node of degree 2 bypassed, the lowest id first.
void SeriesReduceInPlace(Net& g, SeriesFactor& factor);

// out := g with v merged into u (u < v), in the run order of ContractLink. Returns whether u
// and v have a common neighbour.
bool Contract(const Net& g, Scratch& s, int u, int v, Net& out);

// Whether v is still reached from u without the link u-v (g with the link is connected).
bool StillConnected(const Net& g, Scratch& s, int u, int v);

// DeleteLink in place; uInV is the position of u in the run of v.
void DeleteInPlace(Net& g, int u, int v, int uInV);

}  // namespace netrel::factoring
