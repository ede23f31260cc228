// The reliability check: pendant removal once, then factoring on links with series
// reductions and closed forms for at most five nodes, under a bound that only falls. This
// file holds the input test, what both checks share, and the step-by-step factoring built
// from the public routines; FastFactoring.cpp holds the factoring that CheckRel runs.
#include "reliability/AllTReliabCalculation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "graph/Connectivity.h"
#include "reliability/internal/FastFactoring.h"
#include "support/Errors.h"
#include "support/Stop.h"

namespace netrel {

namespace {

using Real = long double;

// The factoring holds twice the number of Start entries in 16 bits.
constexpr int kMaxFactorNodes = 32766;

// State of one check, shared by all its factoring steps.
struct Check {
  double t;           // the required value for the pendant-reduced network
  Real bound = 1.0L;  // 1 minus the probability mass known to fail
  bool stop = false;  // the bound has fallen below t
  CheckStats* stats;
};

std::string Node(int v) { return "node " + std::to_string(v); }

// Node numbers are 16-bit.
constexpr int kMaxModelNodes = 65535;

void CheckLimits(const Graph& G, int maxNodes) {
  const long long n = static_cast<long long>(G.Start.size()) - 1;
  if (n > maxNodes) {
    throw RangeError("reliability check: " + std::to_string(n) + " nodes exceed the limit of " +
                     std::to_string(maxNodes) + " nodes");
  }
  if (G.Adj.size() > static_cast<std::size_t>(2 * kMaxLinks + 1)) {
    throw RangeError("reliability check: " + std::to_string(G.Adj.size() / 2) +
                     " links exceed the limit of " + std::to_string(kMaxLinks) + " links");
  }
}

void CheckOffsets(const Graph& G) {
  const int n = NodeCount(G);
  if (G.Start[0] != 0) {
    throw RangeError("network: the first offset is " + std::to_string(G.Start[0]) + ", not 0");
  }
  for (int v = 1; v <= n; ++v) {
    if (G.Start[v] < G.Start[v - 1]) {
      throw RangeError("network: the offsets decrease at " + Node(v));
    }
  }
  if (G.Start[n] != G.Adj.size() || G.Pr.size() != G.Adj.size()) {
    throw RangeError("network: the last offset is " + std::to_string(G.Start[n]) +
                     ", but there are " + std::to_string(G.Adj.size()) + " neighbour and " +
                     std::to_string(G.Pr.size()) + " reliability entries");
  }
  if (!G.Q.empty() && G.Q.size() != G.Adj.size()) {
    throw RangeError("network: there are " + std::to_string(G.Adj.size()) +
                     " neighbour entries, but " + std::to_string(G.Q.size()) +
                     " failure probabilities");
  }
}

// Neighbours in range, no loop, no parallel link, reliabilities in 0..1.
void CheckRuns(const Graph& G) {
  const int n = NodeCount(G);
  // seenAt[w] = v: w is in the run of v. Kept per thread, so a check allocates nothing once
  // a network of this size has been seen; values from earlier checks may be stale, so the
  // run of v marks with (check, v).
  thread_local std::vector<std::uint64_t> seenAt;
  thread_local std::uint64_t checks = 0;
  if (seenAt.size() < static_cast<std::size_t>(n) + 1) seenAt.resize(n + 1, 0);
  const std::uint64_t check = ++checks << 16;
  for (int v = 1; v <= n; ++v) {
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const int w = G.Adj[k];
      if (w < 1 || w > n) {
        throw RangeError("network: " + Node(v) + " has the neighbour " + std::to_string(w) +
                         ", outside 1.." + std::to_string(n));
      }
      if (w == v) throw RangeError("network: " + Node(v) + " is linked to itself");
      if (seenAt[w] == (check | v)) {
        throw RangeError("network: " + Node(v) + " lists the neighbour " + std::to_string(w) +
                         " twice");
      }
      seenAt[w] = check | v;
      if (!(G.Pr[k] >= 0 && G.Pr[k] <= 1)) {
        throw RangeError("network: the link " + std::to_string(v) + "-" + std::to_string(w) +
                         " has the reliability " + std::to_string(G.Pr[k]) + ", outside 0..1");
      }
      if (!G.Q.empty() && !(G.Q[k] >= 0 && G.Q[k] <= 1)) {
        throw RangeError("network: the link " + std::to_string(v) + "-" + std::to_string(w) +
                         " has the failure probability " + std::to_string(G.Q[k]) +
                         ", outside 0..1");
      }
    }
  }
}

// The entries of G grouped by the node they name, as node * 65536 + position: the entries
// naming w are byName[group[w] .. group[w + 1] - 1] (a counting sort, linear in the size).
void GroupByName(const Graph& G, std::vector<std::uint32_t>& group,
                 std::vector<std::uint32_t>& byName) {
  const int n = NodeCount(G);
  group.assign(n + 2, 0);
  for (const std::uint16_t w : G.Adj) ++group[w + 1];
  for (int w = 1; w <= n + 1; ++w) group[w] += group[w - 1];
  std::vector<std::uint32_t> next(group.begin(), group.end() - 1);
  byName.resize(G.Adj.size());
  for (int v = 1; v <= n; ++v) {
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) byName[next[G.Adj[k]]++] = v << 16 | k;
  }
}

// Position of w in the run of v, or -1: the whole run is read, without a branch per entry.
int PositionIn(const Graph& G, int v, int w) {
  int at = -1;
  for (int k = G.Start[v - 1], end = G.Start[v]; k < end; ++k) at = G.Adj[k] == w ? k : at;
  return at;
}

// The faults of the links in the runs of both ends: a link listed at one end only, or with two
// reliabilities. Keeps the pair that comes first in the order of (lower end, higher end), as
// lower end * 65536 + higher end, and whether both ends list it.
struct LinkFault {
  std::uint32_t pair = UINT32_MAX;
  bool listedTwice = false;

  void Note(int v, int w, bool twice) {
    const std::uint32_t key = static_cast<std::uint32_t>(std::min(v, w)) << 16 | std::max(v, w);
    if (key < pair) {
      pair = key;
      listedTwice = twice;
    }
  }
  void Raise() const {
    if (pair == UINT32_MAX) return;
    throw RangeError("network: the link " + std::to_string(pair >> 16) + "-" +
                     std::to_string(pair & 0xFFFF) +
                     (listedTwice ? " has two different reliabilities in the runs of its ends"
                                  : " is not listed in the runs of both its ends"));
  }
};

// Each entry looked up in the run of the node it names: quick while runs are short.
void CheckSymmetryByLookup(const Graph& G, LinkFault& fault) {
  for (int v = 1; v <= NodeCount(G); ++v) {
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const int w = G.Adj[k];
      const int back = PositionIn(G, w, v);
      // A pair listed at both ends is compared once, from its lower end.
      if (back >= 0 && (w < v || G.Pr[back] == G.Pr[k])) continue;
      fault.Note(v, w, back >= 0);
    }
  }
}

// Whether every link is in the runs of both its ends with one reliability, by looking up each
// entry of a lower end in the run of the higher end: every such entry then has its partner,
// and as a run lists a neighbour once, the entries of higher ends are exactly those partners
// when there are as many of them. Half the lookups of CheckSymmetryByLookup, which then only
// has to find the fault.
bool PairsUp(const Graph& G) {
  std::size_t up = 0, down = 0;  // entries naming a higher and a lower node
  for (int v = 1; v <= NodeCount(G); ++v) {
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const int w = G.Adj[k];
      if (w < v) {
        ++down;
        continue;
      }
      ++up;
      const int back = PositionIn(G, w, v);
      if (back < 0 || G.Pr[back] != G.Pr[k]) return false;
    }
  }
  return up == down;
}

// The entries grouped by the node they name: linear also for a node with thousands of links.
// A run lists a neighbour at most once (CheckRuns), so it is enough that the entries naming w
// are, one for one, the neighbours of w with the same reliabilities.
void CheckSymmetryByGroups(const Graph& G, LinkFault& fault) {
  const int n = NodeCount(G);
  std::vector<std::uint32_t> group, byName;
  GroupByName(G, group, byName);
  std::vector<std::uint16_t> owner(n + 1, 0);  // the node whose run is marked in at
  std::vector<std::uint32_t> at(n + 1);        // position of a neighbour of w in the run of w
  for (int w = 1; w <= n; ++w) {
    for (int k = G.Start[w - 1]; k < G.Start[w]; ++k) {
      owner[G.Adj[k]] = static_cast<std::uint16_t>(w);
      at[G.Adj[k]] = k;
    }
    for (std::uint32_t i = group[w]; i < group[w + 1]; ++i) {
      const int v = byName[i] >> 16, k = byName[i] & 0xFFFF;
      const bool paired = owner[v] == w;
      if (!paired || G.Pr[at[v]] != G.Pr[k]) fault.Note(v, w, paired);
    }
  }
}

// Every link in the runs of both its ends, with one reliability; the faulty pair that comes
// first is reported.
void CheckSymmetry(const Graph& G) {
  // The lookups cost the sum of the squared degrees.
  std::uint64_t lookups = 0;
  for (int v = 1; v <= NodeCount(G); ++v) lookups += std::uint64_t(Degree(G, v)) * Degree(G, v);
  LinkFault fault;
  if (lookups <= 16 * G.Adj.size()) {
    if (PairsUp(G)) return;
    CheckSymmetryByLookup(G, fault);
  } else {
    CheckSymmetryByGroups(G, fault);
  }
  fault.Raise();
}

// The same test as CheckSymmetry by sorting all entries by their pair: the input test of the
// step-by-step check, which keeps its first form.
void CheckSymmetryBySorting(const Graph& G) {
  struct Entry {
    std::uint32_t key;  // lower end * 65536 + higher end
    double p;
  };
  std::vector<Entry> entries;
  entries.reserve(G.Adj.size());
  for (int v = 1; v <= NodeCount(G); ++v) {
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const std::uint32_t lo = std::min<int>(v, G.Adj[k]), hi = std::max<int>(v, G.Adj[k]);
      entries.push_back({lo << 16 | hi, G.Pr[k]});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& l, const Entry& r) { return l.key < r.key; });
  // Each pair is listed at most once per run, so a well-formed list pairs up exactly.
  LinkFault fault;
  for (std::size_t i = 0; i < entries.size() && fault.pair == UINT32_MAX; i += 2) {
    const bool paired = i + 1 < entries.size() && entries[i + 1].key == entries[i].key;
    if (!paired || entries[i + 1].p != entries[i].p) {
      fault.Note(entries[i].key >> 16, entries[i].key & 0xFFFF, paired);
    }
  }
  fault.Raise();
}

// A network that breaks the model raises the range error instead of being read out of
// bounds.
void CheckNetworkWith(const Graph& G, void (*checkSymmetry)(const Graph&),
                      int maxNodes = kMaxFactorNodes) {
  CheckLimits(G, maxNodes);
  if (G.Start.empty()) {
    if (!G.Adj.empty() || !G.Pr.empty()) {
      throw RangeError("network: links are given, but no offsets");
    }
    return;
  }
  CheckOffsets(G);
  CheckRuns(G);
  checkSymmetry(G);
}

struct Link {
  int w = 0, v = 0;  // w < v
  Real p = 0;
};

// The link with the smallest degree sum, scanned from the end of Adj down to the run of
// node 2; the first one whose ends have at most six links between them is taken at once.
Link ChooseLink(const Graph& G) {
  Link chosen;
  int v = NodeCount(G);
  std::uint16_t best = static_cast<std::uint16_t>(2 * G.Start.size());
  for (int j = static_cast<int>(G.Adj.size()) - 1; j >= G.Start[1]; --j) {
    const int w = G.Adj[j];
    if (j < G.Start[v - 1]) --v;  // every node has a link, so v moves by one run at most
    if (w >= v) continue;
    const std::int32_t c = Degree(G, w) + Degree(G, v);
    if (c < 7) return Link{w, v, G.Pr[j]};
    if (c < best) {
      chosen = Link{w, v, G.Pr[j]};
      best = static_cast<std::uint16_t>(c);
    }
  }
  if (chosen.w == 0) throw std::logic_error("reliability check: no link to factor on");
  return chosen;
}

void Factor(Check& check, Graph G, int origin, Real weight) {
  if (check.stats) ++check.stats->FactorSteps;
  PollStop();
  if (check.stop) return;
  if (origin == 0 && !IsConnected(G)) {
    check.bound = check.bound - weight;
    return;
  }
  Real s = 1.0L;
  Graph reduced;
  SeriesReduce(G, s, reduced);
  G = std::move(reduced);
  check.bound = check.bound - (1 - s) * weight;
  const Real weight2 = weight * s;
  if (G.Start.size() < 7) {
    const double r = SmallGraphRel(G);
    check.bound = check.bound - (1 - static_cast<Real>(r)) * weight2;
    if (!(check.bound >= check.t)) check.stop = true;
    return;
  }
  const Link link = ChooseLink(G);
  Graph next;
  ContractLink(G, link.w, link.v, next);
  Factor(check, std::move(next), 1, weight2 * link.p);
  DeleteLink(G, link.w, link.v, next);
  Factor(check, std::move(next), 0, weight2 * (1 - link.p));
}

}  // namespace

void CheckNetwork(const Graph& G) { CheckNetworkWith(G, CheckSymmetry); }

void CheckModel(const Graph& G) { CheckNetworkWith(G, CheckSymmetry, kMaxModelNodes); }

bool CheckRel(const Graph& G, RelValue& value, double x, CheckStats* stats) {
  value = RelValue{};
  CheckNetwork(G);
  return CheckValidNetwork(G, value, x, stats);
}

bool CheckRel(const Graph& G, long double& R, double x, CheckStats* stats) {
  R = 0;
  RelValue value;
  const bool reached = CheckRel(G, value, x, stats);
  R = value.R;
  return reached;
}

bool CheckRelStepByStep(const Graph& G, long double& R, double x, CheckStats* stats) {
  R = 0;
  CheckNetworkWith(G, CheckSymmetryBySorting);
  // A record without any Start entry counts as the network without nodes.
  const Graph noNode{{0}, {}, {}};
  const Graph& input = G.Start.empty() ? noNode : G;
  // Not part of the factoring: a network in pieces never reaches the required value,
  // except one of 0 or less.
  if (!IsConnected(input)) return x <= 0;

  double f = 1.0;
  Graph reduced;
  RemovePendants(input, f, reduced);
  if (f == 0) return x <= 0;  // a pendant link that never works; x / f would be undefined

  Check check{x / f, 1.0L, false, stats};
  Factor(check, std::move(reduced), 1, 1.0L);
  if (!(check.bound >= check.t)) return false;
  R = f * check.bound;
  return true;
}

}  // namespace netrel
