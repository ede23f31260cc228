#include "reliability/internal/Turnip.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "support/Errors.h"
#include "support/Random.h"
#include "support/Stop.h"
#include "support/WorkerPool.h"

namespace netrel {

namespace {

using Real = long double;

constexpr std::uint64_t kBatch = 100;        // trajectories of one seeded stream
constexpr std::uint64_t kMinSamples = 1000;  // before the spread is trusted for the interval

// Above this rate sum the uniformized chain needs too many steps (and e^-nu leaves the range);
// the regime is then that of rare failures, where the closed form does not cancel.
constexpr Real kMaxUniformRate = 4000;

// The links that can still change the answer, between the pieces that perfect links form.
struct TurnipLinks {
  int pieces = 0;
  std::vector<int> a, b;
  std::vector<Real> rate;
  bool equalRates = true;
  std::vector<char> terminal;  // per piece, for k terminals; empty for all nodes
  int terminalPieces = 0;      // pieces holding terminals
};

int Find(std::vector<int>& parent, int x) {
  while (parent[x] != x) {
    parent[x] = parent[parent[x]];
    x = parent[x];
  }
  return x;
}

TurnipLinks PrepareLinks(const Graph& G, const std::vector<int>& terminals) {
  const int n = NodeCount(G);
  std::vector<int> parent(static_cast<std::size_t>(std::max(n, 0)) + 1);
  std::iota(parent.begin(), parent.end(), 0);
  struct Raw {
    int v, w;
    Real rate;
  };
  std::vector<Raw> raw;
  for (int v = 1; v <= n; ++v) {
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const int w = G.Adj[k];
      if (w <= v) continue;
      const double q = LinkFailure(G, static_cast<std::size_t>(k));
      if (q <= 0) {
        parent[Find(parent, v)] = Find(parent, w);  // up at once
      } else if (q < 1) {  // -ln q, from whichever of p and q keeps the digits
        raw.push_back({v, w, q < 0.5 ? -std::log(static_cast<Real>(q)) : -std::log1p(-G.Pr[k])});
      }
    }
  }
  TurnipLinks links;
  std::vector<int> piece(parent.size(), -1);
  for (int v = 1; v <= n; ++v) {
    const int root = Find(parent, v);
    if (piece[root] < 0) piece[root] = links.pieces++;
  }
  if (!terminals.empty()) {
    links.terminal.assign(static_cast<std::size_t>(links.pieces), 0);
    for (const int t : terminals) {
      char& held = links.terminal[static_cast<std::size_t>(piece[Find(parent, t)])];
      if (!held) ++links.terminalPieces;
      held = 1;
    }
  }
  for (const Raw& r : raw) {
    const int x = piece[Find(parent, r.v)], y = piece[Find(parent, r.w)];
    if (x == y) continue;
    links.a.push_back(x);
    links.b.push_back(y);
    links.rate.push_back(r.rate);
    if (r.rate != links.rate.front()) links.equalRates = false;
  }
  return links;
}

// Whether the links that can work join what must be joined: every piece, or the terminals'.
bool Connects(const TurnipLinks& links) {
  std::vector<int> parent(static_cast<std::size_t>(links.pieces));
  std::iota(parent.begin(), parent.end(), 0);
  int pieces = links.pieces;
  for (std::size_t e = 0; e < links.a.size(); ++e) {
    const int x = Find(parent, links.a[e]), y = Find(parent, links.b[e]);
    if (x != y) {
      parent[x] = y;
      --pieces;
    }
  }
  if (links.terminal.empty()) return pieces <= 1;
  int root = -1;
  for (int x = 0; x < links.pieces; ++x) {
    if (!links.terminal[static_cast<std::size_t>(x)]) continue;
    if (root < 0) root = Find(parent, x);
    if (Find(parent, x) != root) return false;
  }
  return true;
}

// One trajectory at a time, reusing its space: the merge process records, for every merge,
// the rate of the links that the merge takes out of the cut (the link born included), so the
// rate between pieces before merge i is the sum of the drops from i on.
class Trajectories {
 public:
  explicit Trajectories(const TurnipLinks& links) : links_(links) {
    const auto pieces = static_cast<std::size_t>(links.pieces);
    start_.assign(pieces, {});
    for (std::size_t e = 0; e < links.a.size(); ++e) {
      start_[static_cast<std::size_t>(links.a[e])].push_back(static_cast<int>(e));
      start_[static_cast<std::size_t>(links.b[e])].push_back(static_cast<int>(e));
    }
  }

  // The drops of one trajectory, in the order of the merges. For k terminals the process is
  // over at the merge that joins the last two pieces holding terminals: the rate before it is
  // its own drop and every later merge's, the rates of the links still alive between pieces,
  // so the trajectory stops there.
  const std::vector<Real>& Run(RandomSource& rng) {
    Reset();
    const auto m = static_cast<std::uint32_t>(links_.a.size());
    if (!links_.equalRates) {  // births at exponential times, in time order
      for (std::uint32_t e = 0; e < m; ++e)
        birth_[e] = -std::log1p(-RandomReal(rng)) / static_cast<double>(links_.rate[e]);
      std::sort(order_.begin(), order_.end(),
                [this](int x, int y) { return birth_[x] < birth_[y]; });
    }
    int pieces = links_.pieces;
    for (std::uint32_t i = 0; i < m && pieces > 1 && joined_ == 0; ++i) {
      if (links_.equalRates) {  // the order of births is a uniform shuffle, drawn as needed
        std::swap(order_[i], order_[i + RandomInt(rng, m - i)]);
      }
      const int e = order_[i];
      const int x = Find(parent_, links_.a[e]), y = Find(parent_, links_.b[e]);
      if (x == y) continue;
      Merge(x, y);
      --pieces;
    }
    if (joined_ > 0) {  // every link still alive would drop at a later merge
      for (std::uint32_t e = 0; e < m; ++e) {
        if (!dead_[e]) drops_.back() += links_.rate[e];
      }
    }
    return drops_;
  }

 private:
  void Reset() {
    const auto pieces = static_cast<std::size_t>(links_.pieces);
    parent_.resize(pieces);
    std::iota(parent_.begin(), parent_.end(), 0);
    cut_ = start_;
    dead_.assign(links_.a.size(), 0);
    order_.resize(links_.a.size());
    std::iota(order_.begin(), order_.end(), 0);
    birth_.resize(links_.a.size());
    drops_.clear();
    holds_ = links_.terminal;
    terminalPieces_ = links_.terminalPieces;
    joined_ = 0;
  }

  // The smaller cut list is walked: its links to the other piece leave the cut, the others
  // join the list of the merged piece (small to large: each link moves O(log n) times).
  void Merge(int x, int y) {
    if (cut_[x].size() > cut_[y].size()) std::swap(x, y);
    Real drop = 0;
    std::vector<int>& into = cut_[y];
    for (const int e : cut_[x]) {
      if (dead_[e]) continue;
      const int u = Find(parent_, links_.a[e]), v = Find(parent_, links_.b[e]);
      if ((u == x && v == y) || (u == y && v == x)) {
        dead_[e] = 1;
        drop += links_.rate[e];
      } else if (u != v) {
        into.push_back(e);
      }
    }
    std::vector<int>().swap(cut_[x]);
    parent_[x] = y;
    drops_.push_back(drop);
    if (!holds_.empty() && holds_[x]) {
      if (holds_[y] && --terminalPieces_ == 1) joined_ = drops_.size();
      holds_[y] = 1;
    }
  }

  const TurnipLinks& links_;
  std::vector<std::vector<int>> start_, cut_;
  std::vector<int> parent_, order_;
  std::vector<char> dead_;
  std::vector<double> birth_;
  std::vector<Real> drops_;
  std::vector<char> holds_;  // per piece root: holds terminals (k terminals only)
  int terminalPieces_ = 0;
  std::size_t joined_ = 0;  // merges up to the one that joined the terminals, 0 before
};

// Uniformization at the largest rate: the chain of merges jumps at rate nu, a jump from merge
// i taking place with probability rate_i / nu. Every term is non-negative, so both the tail and
// the distribution function keep full relative precision. Cost: (nu + a few sqrt(nu)) times k.
bool ByUniformization(const std::vector<Real>& drops, RelValue& value) {
  const std::size_t k = drops.size();
  std::vector<Real> rate(k), stay(k), go(k);
  Real suffix = 0;
  for (std::size_t i = k; i-- > 0;) rate[i] = suffix += drops[i];
  const Real nu = rate[0];
  Real prefix = 0;  // nu - rate_i, as the drops before i
  for (std::size_t i = 0; i < k; ++i) {
    stay[i] = prefix / nu;
    go[i] = rate[i] / nu;
    prefix += drops[i];
  }
  std::vector<Real> alive(k, 0);
  alive[0] = 1;
  Real absorbed = 0, tail = 0, cdf = 0;
  const Real cap = nu + 60 * std::sqrt(nu) + 400;
  Real pois = std::exp(-nu);  // Poisson weights by their ratio: e^-4000 is in range
  for (Real n = 0;; n += 1) {
    if (n > 0) pois *= nu / n;
    Real aliveMass = 0;
    for (const Real w : alive) aliveMass += w;
    tail += pois * aliveMass;
    cdf += pois * absorbed;
    // What is left of the Poisson weights bounds what both sums miss.
    if (n + 1 > nu) {
      const Real rest = pois * (n + 1) / (n + 1 - nu);
      if (rest < 1e-21L * std::min(tail, cdf) || n > cap) break;
    }
    absorbed += alive[k - 1] * go[k - 1];
    for (std::size_t i = k; i-- > 0;) {
      alive[i] = alive[i] * stay[i] + (i > 0 ? alive[i - 1] * go[i - 1] : 0);
    }
  }
  value = {cdf, tail};
  return std::isfinite(tail) && std::isfinite(cdf);
}

// The closed form of the tail, sum of C_i exp(-rate_i), C_i the product over j != i of
// rate_j / (rate_j - rate_i), from the last merge back while its terms matter. Where failures
// are rare the terms fall fast and the sum does not cancel; the tail is then small and
// R = 1 - tail keeps full relative precision.
bool ByClosedForm(const std::vector<Real>& drops, RelValue& value) {
  const std::size_t k = drops.size();
  std::vector<Real> rate(k);
  Real suffix = 0;
  for (std::size_t i = k; i-- > 0;) rate[i] = suffix += drops[i];
  Real sum = 0, absSum = 0;
  int small = 0;
  for (std::size_t i = k; i-- > 0;) {
    Real c = 1, gap = 0;
    for (std::size_t j = i; j-- > 0;) {  // earlier merges: rate_j - rate_i = drops j..i-1
      gap += drops[j];
      c *= rate[j] / gap;
    }
    gap = 0;
    for (std::size_t j = i + 1; j < k; ++j) {  // later merges: rate_i - rate_j, negative
      gap += drops[j - 1];
      c *= -rate[j] / gap;
    }
    const Real term = c * std::exp(-rate[i]);
    if (!std::isfinite(term)) return false;
    sum += term;
    absSum += std::fabs(term);
    small = std::fabs(term) < 1e-24L * std::fabs(sum) ? small + 1 : 0;
    if (small >= 3) break;
  }
  if (!(sum > 0) || sum > 0.5L || absSum > 1e6L * sum) return false;
  value = {1 - sum, sum};
  return true;
}

void CheckOptions(const EstimateOptions& options) {
  if (!(options.RelError >= 0 && options.RelError < 1)) {
    throw RangeError("estimate: relative error " + std::to_string(options.RelError) +
                     " is outside 0..1");
  }
  if (options.RelError == 0 && options.Samples == 0) {
    throw RangeError("estimate: neither a relative error nor a number of samples to stop at");
  }
}

// Mean and spread of a run of trajectories, merged in batch order (Chan's formula).
struct Tally {
  std::uint64_t n = 0;
  Real meanTail = 0, m2 = 0, sumCdf = 0;

  void Add(const RelValue& v) {
    ++n;
    const Real delta = v.Unreliability - meanTail;
    meanTail += delta / static_cast<Real>(n);
    m2 += delta * (v.Unreliability - meanTail);
    sumCdf += v.R;
  }
  void Merge(const Tally& o) {
    if (o.n == 0) return;
    const Real total = static_cast<Real>(n + o.n);
    const Real delta = o.meanTail - meanTail;
    meanTail += delta * static_cast<Real>(o.n) / total;
    m2 += o.m2 + delta * delta * static_cast<Real>(n) * static_cast<Real>(o.n) / total;
    sumCdf += o.sumCdf;
    n += o.n;
  }
  Real VarianceOfMean() const {
    return n < 2 ? std::numeric_limits<Real>::infinity()
                 : m2 / static_cast<Real>(n - 1) / static_cast<Real>(n);
  }
  // Of the whole network's 1 - R around the block, the block's spread scaled up by its share
  // of the whole variance: at most the relative error asked once the block may stop.
  Real RelativeHalfWidth(const EstimateSurroundings& around) const {
    const Real half = kZ95 * around.rest.R * std::sqrt(VarianceOfMean()) / std::sqrt(around.share);
    const Real whole = around.rest.Unreliability + around.rest.R * meanTail;
    return whole > 0 ? half / whole : (half == 0 ? 0 : std::numeric_limits<Real>::infinity());
  }
};

Tally RunBatch(const TurnipLinks& links, std::uint64_t seed, std::uint64_t batch,
               std::uint64_t count) {
  RandomSource rng;
  rng.baseSeed = seed;
  rng.reseedCount = batch;
  Reseed(rng);
  Trajectories trajectories(links);
  Tally tally;
  for (std::uint64_t t = 0; t < count; ++t) {
    PollStop();
    RelValue v;
    if (!SumOfExponentialsAtOne(trajectories.Run(rng), v)) {
      throw RangeError("estimate: on this network of " + std::to_string(links.a.size()) +
                       " links its links fail too often for the estimate's precision");
    }
    tally.Add(v);
  }
  return tally;
}

}  // namespace

bool SumOfExponentialsAtOne(const std::vector<long double>& drops, RelValue& value) {
  if (drops.empty()) {
    value = {1, 0};
    return true;
  }
  // The closed form is cheap and, where it does not cancel, exact; the chain of jumps takes
  // the rest while its rates are small enough.
  if (ByClosedForm(drops, value)) return true;
  Real nu = 0;
  for (const Real d : drops) nu += d;
  return nu <= kMaxUniformRate && ByUniformization(drops, value);
}

TurnipEstimate EstimateByTurnip(const Graph& G, const EstimateOptions& options, std::uint64_t seed,
                                std::uint64_t block, std::uint64_t samplesBefore,
                                const EstimateSurroundings& around,
                                const std::vector<int>& terminals) {
  CheckOptions(options);
  const TurnipLinks links = PrepareLinks(G, terminals);
  if (links.pieces <= 1 || (!terminals.empty() && links.terminalPieces <= 1)) {
    return {{1, 0}, 0, 0};
  }
  if (!Connects(links)) return {{0, 1}, 0, 0};
  const std::uint64_t stream = seed ^ (0x9e3779b97f4a7c15ULL * (block + 1));
  WorkerPool pool(ResolveThreads(options.Threads));
  const std::uint64_t round = 2 * static_cast<std::uint64_t>(pool.Threads());
  Tally total;
  bool done = false;
  std::uint64_t next = 0;  // the first batch of the round
  while (!done) {
    std::vector<Tally> results(round);
    auto size = [&options](std::uint64_t batch) -> std::uint64_t {
      if (options.Samples == 0) return kBatch;
      const std::uint64_t first = batch * kBatch;
      return first >= options.Samples ? 0 : std::min(kBatch, options.Samples - first);
    };
    pool.Run(
        round,
        [&](std::size_t i) { results[i] = RunBatch(links, stream, next + i, size(next + i)); },
        [&](std::size_t i) {
          if (done) return;
          total.Merge(results[i]);
          const bool capped = options.Samples > 0 && total.n >= options.Samples;
          const bool narrow = options.RelError > 0 && total.n >= kMinSamples &&
                              total.RelativeHalfWidth(around) <= options.RelError;
          done = capped || narrow;
        });
    next += round;
    if (options.Progress) {
      options.Progress(
          {samplesBefore + total.n, static_cast<double>(total.RelativeHalfWidth(around))});
    }
  }
  const Real meanCdf = total.sumCdf / static_cast<Real>(total.n);
  return {{meanCdf, total.meanTail}, total.VarianceOfMean(), total.n};
}

}  // namespace netrel
