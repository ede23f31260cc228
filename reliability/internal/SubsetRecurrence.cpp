// The recurrence over node sets. A set S that contains node 1 is a bit mask of nodes 2..n (the
// set index); the sets are taken in increasing index, so every proper subset of S is complete
// before S is. When T is taken, C(T) is final, and T adds its terms C(T) X(T, U) to every
// S = T + U, U a non-empty set of nodes outside T; X(T, U), the product of q over the links
// between T and U, is built from X(T, U minus its lowest node) by one product.
#include "reliability/internal/SubsetRecurrence.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "support/Errors.h"
#include "support/Stop.h"
#include "support/Text.h"

namespace netrel {

namespace {

using Real = long double;

// Unit roundoff of the 80-bit type: every product or sum is within this relative distance of
// its exact value (above the underflow range, which is watched by its flag).
constexpr Real kUnit = 0x1p-64L;
// Slack on the propagated error for the rounding of its own accumulation.
constexpr Real kErrorSlack = 1 + 1e-9L;
// Terms between two polls of the stop signal: a few milliseconds of work.
constexpr std::uint64_t kTermsPerPoll = std::uint64_t{1} << 20;

// The sum of the terms of one set, compensated (hi + lo), and the bound on the error that the
// errors of the C(T) it was given carry into it.
struct SetSum {
  Real hi = 0, lo = 0, carried = 0;

  void Add(Real term, Real termError) {
    const Real s = hi + term, back = s - hi;
    lo += (hi - (s - back)) + (term - back);  // what rounding s lost, exactly
    hi = s;
    carried += termError;
  }
};

// Failure probabilities as an n x n table (1 where there is no link), and whether the links
// that can work connect all nodes.
struct Failures {
  int n = 0;
  std::vector<Real> q;

  Real At(int a, int b) const { return q[static_cast<std::size_t>(a * n + b)]; }
};

Failures FailureTable(const Graph& G) {
  Failures f{NodeCount(G), {}};
  f.q.assign(static_cast<std::size_t>(f.n * f.n), 1.0L);
  for (int v = 1; v <= f.n; ++v) {
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const int w = G.Adj[k];
      if (w < v) continue;
      const Real q = LinkFailure(G, static_cast<std::size_t>(k));
      f.q[static_cast<std::size_t>((v - 1) * f.n + w - 1)] *= q;
      f.q[static_cast<std::size_t>((w - 1) * f.n + v - 1)] *= q;
    }
  }
  return f;
}

bool AllConnected(const Failures& f) {
  std::uint32_t reached = 1, grown = 0;
  while (reached != grown) {
    grown = reached;
    for (int a = 0; a < f.n; ++a) {
      if (!(reached >> a & 1u)) continue;
      for (int b = 0; b < f.n; ++b) {
        if (f.At(a, b) < 1) reached |= 1u << b;
      }
    }
  }
  return reached == (1u << f.n) - 1;
}

// The recurrence itself: R, 1 - R and the bound on their absolute error.
struct Outcome {
  Real r = 0, unreliability = 0, error = 0, unreliabilityError = 0;
  bool underflow = false;
};

Outcome Recurrence(const Failures& f, int links, SubsetStats* stats) {
  const int n = f.n;
  const std::uint32_t sets = std::uint32_t{1} << (n - 1);
  // Roundings on the way to one term and its sum: the products of X (at most one per link and
  // one per node of U), the product with C(T), and the compensated sum.
  const Real termRounding = static_cast<Real>(links + n + 4) * kUnit;
  std::vector<SetSum> sums(sets);
  std::vector<Real> x(sets);
  std::vector<std::uint32_t> added(sets);
  Real factor[32];
  std::uint32_t bitOf[32];
  std::uint64_t terms = 0, sincePoll = 0;

  std::fexcept_t callerFlags;
  std::fegetexceptflag(&callerFlags, FE_UNDERFLOW);
  std::feclearexcept(FE_UNDERFLOW);
  Outcome out;
  for (std::uint32_t t = 0; t < sets; ++t) {
    const SetSum& s = sums[t];
    const Real lost = s.hi + s.lo;  // 1 - C(T)
    const Real c = t == 0 ? 1.0L : std::max(0.0L, (1 - s.hi) - s.lo);
    // The error of 1 - C(T) as summed, and of C(T) after the subtraction.
    const Real lostError = t == 0 ? 0.0L : s.carried * kErrorSlack + termRounding * lost;
    const Real error = t == 0 ? 0.0L : lostError + 2 * kUnit * c;
    if (t == sets - 1) {
      out = {c, lost, error, lostError, false};
      break;
    }
    if (c == 0 && error == 0) continue;
    // Nodes outside T (bits of nodes 2..n) and the failure of all their links into T.
    const std::uint32_t inT = t << 1 | 1u;
    int outside = 0;
    for (int v = 1; v < n; ++v) {
      if (inT >> v & 1u) continue;
      Real all = 1;
      for (int a = 0; a < n; ++a) {
        if (inT >> a & 1u) all *= f.At(a, v);
      }
      factor[outside] = all;
      bitOf[outside++] = std::uint32_t{1} << (v - 1);
    }
    const std::uint32_t count = std::uint32_t{1} << outside;
    x[0] = 1;
    added[0] = 0;
    for (std::uint32_t i = 1; i < count; ++i) {
      const int low = std::countr_zero(i);
      const std::uint32_t rest = i & (i - 1);
      x[i] = x[rest] * factor[low];
      added[i] = added[rest] | bitOf[low];
      sums[t | added[i]].Add(c * x[i], error * x[i]);
    }
    terms += count - 1;
    sincePoll += count;
    if (sincePoll >= kTermsPerPoll) {
      sincePoll = 0;
      PollStop();
    }
  }
  out.underflow = std::fetestexcept(FE_UNDERFLOW) != 0;
  std::fesetexceptflag(&callerFlags, FE_UNDERFLOW);
  if (stats) {
    stats->Terms = terms;
    stats->ErrorBound = out.error;
  }
  return out;
}

}  // namespace

double SubsetTerms(int n) { return n < 2 ? 0 : std::pow(3.0, n - 1); }

std::size_t SubsetMemory(int n) {
  if (n < 2) return 0;
  const std::size_t sets = std::size_t{1} << (n - 1);
  return sets * (sizeof(SetSum) + sizeof(Real) + sizeof(std::uint32_t));
}

bool TrySubsetRel(const Graph& G, RelValue& value, SubsetStats* stats) {
  CheckModel(G);
  const int n = NodeCount(G);
  if (n <= 1) {
    value = {1, 0};
    return true;
  }
  if (n > kMaxSubsetNodes) {
    throw RangeError("subsets: " + std::to_string(n) + " nodes, above the " +
                     std::to_string(kMaxSubsetNodes) + " the subset recurrence takes");
  }
  CheckMemory(SubsetMemory(n), "the subset recurrence on " + std::to_string(n) + " nodes");
  const Failures f = FailureTable(G);
  if (!AllConnected(f)) {  // no state connects: R = 0 exactly
    value = {0, 1};
    return true;
  }
  const Outcome out = Recurrence(f, LinkCount(G), stats);
  const Real limit = static_cast<Real>(kSubsetRelativeError);
  const bool vouched = !out.underflow && out.r > 0 && out.error <= limit * out.r &&
                       out.unreliabilityError <= limit * out.unreliability;
  if (!vouched) return false;
  value = {out.r, out.unreliability};
  return true;
}

bool SubsetRel(const Graph& G, RelValue& value, double x, SubsetStats* stats) {
  RelValue v;
  if (!TrySubsetRel(G, v, stats)) {
    throw RangeError(
        "subsets: the reliability of this network is too small for the subset recurrence to "
        "give it to 12 digits; use factoring or frontier");
  }
  const bool reached = v.R >= x;
  value = reached ? v : RelValue{0, 1};
  return reached;
}

}  // namespace netrel
