#pragma once

// All-terminal reliability in exact rational arithmetic, written for the tests alone: it shares
// no code with reliability/ and is the truth that the engine's methods are held to where
// enumerating every link state would take too long.
//
// The links are taken one at a time in a fixed order. A node is open from its first link to its
// last; for every way of splitting the open nodes into groups joined by the links taken so far,
// the sweep keeps the probability that those links give that split. A link either fails (the
// split stays) or works (its ends' groups join). A node whose last link is taken leaves; if it
// was the last open node of its group, that group is closed for good: the network is connected
// when nothing else is left (the mass joins R), in pieces otherwise (the mass joins 1 - R), the
// links still to come weighing p + q each, as in the sum over every state of the links.
//
// Every probability is a double, so a rational whose denominator is a power of two: a link's p
// and q are whole numbers over one 2^k, and every mass of the sweep a whole number over 2^T, T
// the sum of the links' k. The masses are GMP integers, multiplied by p or q and shifted right,
// which is exact; R and 1 - R are each summed from their own masses.
//
// Cost: the links times the splits of the open nodes, each a product of integers of some
// thousand bits: about a millisecond for a network of 20 nodes and 40 links taken in a good
// order, some tens of milliseconds for K9 (every node open at once).
#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graph/TypesUnit.h"
#include "tests/support/Enumeration.h"

namespace netrel::testing {

// R and 1 - R, exactly.
struct RationalValue {
  mpq_class R, Unreliability;
};

namespace rational_sweep {

// x = a / 2^k exactly, for a double 0 <= x <= 1.
struct Dyadic {
  mpz_class a;
  unsigned long k = 0;
};

inline Dyadic DyadicOf(double x) {
  if (!(x >= 0 && x <= 1)) throw std::invalid_argument("a probability outside 0..1");
  if (x == 0) return {0, 0};
  int e = 0;
  const double f = std::frexp(x, &e);  // x = f 2^e, f in [1/2, 1), e <= 1
  // f 2^53 is a whole number below 2^53: the double's significand.
  return {mpz_class(std::ldexp(f, 53)), static_cast<unsigned long>(53 - e)};
}

struct Link {
  int a, b;        // 0-based ends
  mpz_class p, q;  // over 2^k
  unsigned long k = 0;
};

// The links of g, each once, p from Pr and q from Q where g states it (else 1 - p, exactly).
inline std::vector<Link> SweepLinks(const Graph& g) {
  std::vector<Link> links;
  for (int v = 1; v <= NodeCount(g); ++v) {
    for (int e = g.Start[v - 1]; e < g.Start[v]; ++e) {
      if (g.Adj[e] <= v) continue;
      const std::size_t entry = static_cast<std::size_t>(e);
      Dyadic p = DyadicOf(g.Pr[entry]);
      Dyadic q = g.Q.empty() ? Dyadic{} : DyadicOf(g.Q[entry]);
      const unsigned long k = std::max(p.k, q.k);
      p.a <<= k - p.k;
      q.a = g.Q.empty() ? (mpz_class(1) << k) - p.a : mpz_class(q.a << (k - q.k));
      links.push_back({v - 1, g.Adj[e] - 1, p.a, q.a, k});
    }
  }
  return links;
}

// An order of the links that keeps few nodes open: nodes are taken one by one, each next the
// one that leaves the fewest nodes open (then the one with the most links to those taken, then
// the one with the fewest links), and each brings its links to the nodes taken before it.
inline std::vector<Link> SweepOrder(int n, std::vector<Link> links) {
  std::vector<std::vector<int>> at(static_cast<std::size_t>(n));
  for (std::size_t id = 0; id < links.size(); ++id) {
    at[links[id].a].push_back(static_cast<int>(id));
    at[links[id].b].push_back(static_cast<int>(id));
  }
  std::vector<int> left(static_cast<std::size_t>(n));  // links not yet brought, per node
  for (int v = 0; v < n; ++v) left[v] = static_cast<int>(at[v].size());
  std::vector<char> taken(static_cast<std::size_t>(n), 0);
  std::vector<Link> ordered;
  int open = 0;
  for (int step = 0; step < n; ++step) {
    int best = -1, bestOpen = 0, bestJoined = 0;
    for (int v = 0; v < n; ++v) {
      if (taken[v]) continue;
      int joined = 0, closing = 0;
      for (const int id : at[v]) {
        const int w = links[id].a == v ? links[id].b : links[id].a;
        if (!taken[w]) continue;
        ++joined;
        if (left[w] == 1) ++closing;
      }
      const int opened = open - closing + (joined < static_cast<int>(at[v].size()) ? 1 : 0);
      const bool better =
          best < 0 || opened < bestOpen ||
          (opened == bestOpen &&
           (joined > bestJoined || (joined == bestJoined && at[v].size() < at[best].size())));
      if (better) {
        best = v;
        bestOpen = opened;
        bestJoined = joined;
      }
    }
    taken[best] = 1;
    open = bestOpen;
    for (const int id : at[best]) {
      const int w = links[id].a == best ? links[id].b : links[id].a;
      if (!taken[w] || w == best) continue;
      ordered.push_back(links[id]);
      --left[w];
      --left[best];
    }
  }
  return ordered;
}

// The split of the open nodes: per node the number of its group (1, 2, .. in the order the
// groups first appear), 0 for a node not open.
using Split = std::string;
constexpr int kMaxGroups = 120;

inline int Groups(const Split& split) {
  int most = 0;
  for (const char group : split) most = std::max(most, static_cast<int>(group));
  return most;
}

inline void Renumber(Split& split) {
  char number[kMaxGroups + 3] = {};
  char next = 0;
  for (char& group : split) {
    if (group == 0) continue;
    if (number[static_cast<int>(group)] == 0) number[static_cast<int>(group)] = ++next;
    group = number[static_cast<int>(group)];
  }
}

}  // namespace rational_sweep

// R and 1 - R of g exactly. No node or one node: R = 1; a node without links among others:
// R = 0. Throws std::invalid_argument for a probability outside 0..1 or more than 120 groups
// open at once.
inline RationalValue RationalReliability(const Graph& g) {
  using namespace rational_sweep;
  const int n = NodeCount(g);
  if (n <= 1) return {1, 0};
  const std::vector<Link> links = SweepOrder(n, SweepLinks(g));
  const int m = static_cast<int>(links.size());
  std::vector<int> first(static_cast<std::size_t>(n), m), last(static_cast<std::size_t>(n), -1);
  for (int i = 0; i < m; ++i) {
    for (const int v : {links[i].a, links[i].b}) {
      first[v] = std::min(first[v], i);
      last[v] = i;
    }
  }
  if (std::count(last.begin(), last.end(), -1) > 0) return {0, 1};  // a node without links
  // Nodes whose first link comes after link i: while any is left, a closed group is not all.
  std::vector<int> unseenAfter(static_cast<std::size_t>(m), 0);
  for (int v = 0; v < n; ++v) {
    for (int i = 0; i < first[v]; ++i) ++unseenAfter[i];
  }
  unsigned long total = 0;
  for (const Link& l : links) total += l.k;
  // A split settled at link i leaves the links after it free to work or fail: their p + q
  // (exactly 1 unless the network states q beside a p rounded apart from it), over 2^shift.
  std::vector<mpz_class> after(static_cast<std::size_t>(m) + 1, 1);
  std::vector<unsigned long> afterShift(static_cast<std::size_t>(m) + 1, 0);
  for (int i = m - 1; i >= 0; --i) {
    after[i] = after[i + 1] * (links[i].p + links[i].q);
    afterShift[i] = afterShift[i + 1] + links[i].k;
  }
  mpz_class connected = 0, inPieces = 0;  // over 2^total
  std::unordered_map<Split, mpz_class> masses = {
      {Split(static_cast<std::size_t>(n), 0), mpz_class(1) << total}};
  for (int i = 0; i < m; ++i) {
    const Link& l = links[i];
    std::unordered_map<Split, mpz_class> next;
    for (auto& [split, mass] : masses) {
      for (const bool works : {false, true}) {
        Split s = split;
        int fresh = Groups(s);
        for (const int v : {l.a, l.b}) {
          if (s[v] != 0) continue;
          if (fresh >= kMaxGroups) throw std::invalid_argument("too many groups open at once");
          s[v] = static_cast<char>(++fresh);
        }
        if (works) {
          const char from = s[l.b], to = s[l.a];  // by value: replace reads them as it writes
          std::replace(s.begin(), s.end(), from, to);
        }
        mpz_class weight = mass * (works ? l.p : l.q);
        weight >>= l.k;  // exact: mass still holds the factors 2^k of the links to come
        bool closed = false;
        for (const int v : {l.a, l.b}) {
          if (last[v] != i || s[v] == 0) continue;
          const char group = s[v];
          s[v] = 0;
          if (std::find(s.begin(), s.end(), group) != s.end()) continue;
          const bool othersLeft =
              unseenAfter[i] > 0 || std::any_of(s.begin(), s.end(), [](char x) { return x != 0; });
          mpz_class settled = weight * after[i + 1];
          settled >>= afterShift[i + 1];  // exact, as above
          (othersLeft ? inPieces : connected) += settled;
          closed = true;
          break;
        }
        if (closed) continue;
        Renumber(s);
        next[s] += weight;
      }
    }
    masses = std::move(next);
  }
  const mpz_class scale = mpz_class(1) << total;
  RationalValue value{mpq_class(connected, scale), mpq_class(inPieces, scale)};
  value.R.canonicalize();
  value.Unreliability.canonicalize();
  return value;
}

// A long double as the rational it is: its 64-bit significand is a double and the few bits the
// double leaves over, each exact.
inline mpq_class Exactly(long double value) {
  const double high = static_cast<double>(value);
  return mpq_class(high) + mpq_class(static_cast<double>(value - high));
}

// A non-negative rational as a long double, rounded down by less than 2^-62 of itself.
inline long double NearestBelow(const mpq_class& x) {
  if (x <= 0) return 0;
  const long bits = static_cast<long>(mpz_sizeinbase(x.get_num().get_mpz_t(), 2)) -
                    static_cast<long>(mpz_sizeinbase(x.get_den().get_mpz_t(), 2));
  const long shift = 63 - bits;  // the quotient then lies between 2^62 and 2^64
  mpz_class quotient = shift >= 0 ? mpz_class((x.get_num() << shift) / x.get_den())
                                  : mpz_class(x.get_num() / (x.get_den() << -shift));
  const long double high = static_cast<long double>(mpz_class(quotient >> 32).get_ui());
  const long double low = static_cast<long double>(mpz_class(quotient & 0xffffffffUL).get_ui());
  return std::ldexp(high * 4294967296.0L + low, static_cast<int>(-shift));
}

// R and 1 - R of g, each rounded down by less than 2^-62 of itself.
inline EnumeratedValue SweptValue(const Graph& g) {
  const RationalValue v = RationalReliability(g);
  return {NearestBelow(v.R), NearestBelow(v.Unreliability)};
}

}  // namespace netrel::testing
