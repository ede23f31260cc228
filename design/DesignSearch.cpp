#include "design/DesignSearch.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "design/DesignSpace.h"
#include "design/IsolationBound.h"
#include "genetic/Evolution.h"
#include "genetic/Sites.h"
#include "graph/Connectivity.h"
#include "graph/LinkVector.h"
#include "reliability/Evaluate.h"
#include "support/Clock.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "support/Text.h"
#include "support/WorkerPool.h"

namespace netrel {

using design::Design;
using design::DesignSpace;
using design::Move;

namespace {

// Candidates evaluated together: a fixed number, so that the threads never change a choice.
constexpr std::size_t kBatch = 8;
// Moves ranked by the small-cut sum once the node cut-off sum has ranked them all.
constexpr std::size_t kRanked = 3000;
// Exact evaluations a step of the descent makes before it takes the design as the best near it:
// kExamined / n, at least kLeastExamined (the neighbourhoods of small designs whole, of large
// ones their best-ranked part: their evaluations cost more and their rankings say more).
constexpr std::size_t kExamined = 6000, kLeastExamined = 64;
// Moves whose small-cut sums one task of the pool takes, and moves the descent on those sums
// looks at together.
constexpr std::size_t kMovesPerTask = 16, kSettleChunk = 64;
// Every this many rounds the search starts again from a new design instead of kicking the best.
constexpr int kRestartEvery = 10;
// 1 - R within this fraction counts as equal: a design must be better by more to replace one.
constexpr long double kEqual = 1e-9L;
// Exact values kept for designs met again (about 64 MiB).
constexpr std::size_t kMemoBytes = 64u << 20;

// splitmix64's finaliser: a well-mixed 64-bit value of x.
std::uint64_t Mixed(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

struct Value {
  long double R = 0, U = 1;
};

// The exact values of the designs met, keyed by their linked pairs.
class Memo {
 public:
  static std::string Key(const Design& d) {
    std::string key;
    for (std::size_t j = 0; j < d.linked.size(); ++j) {
      if (!d.linked[j]) continue;
      key.push_back(static_cast<char>(j & 0xff));
      key.push_back(static_cast<char>(j >> 8));
    }
    return key;
  }
  const Value* Find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }
  void Store(std::string key, Value v) {
    if (bytes_ + key.size() + 64 > kMemoBytes) return;
    bytes_ += key.size() + 64;
    values_.emplace(std::move(key), v);
  }

 private:
  std::unordered_map<std::string, Value> values_;
  std::size_t bytes_ = 0;
};

// One candidate's outcome: not within the diameter (or not connected), below the value asked
// for, or its exact value.
struct Outcome {
  enum { Infeasible, Worse, Exact } kind = Worse;
  Value value;
};

class Search {
 public:
  Search(const CheckedPopulationSettings& settings, const DesignOptions& options,
         DesignObserver* observer)
      : settings_(settings),
        options_(options),
        observer_(observer),
        space_(design::MakeDesignSpace(settings)),
        rng_(MakeRandomSource(settings.Settings().Seed)),
        pool_(settings.Settings().Threads),
        start_(Now()) {
    Reseed(rng_);
    double qLow = 1, qHigh = 0;
    for (double q : space_.q) qLow = std::min(qLow, q), qHigh = std::max(qHigh, q);
    bound_ = IsolationBound(space_.n, design::MostLinks(space_), qLow, qHigh);
  }

  DesignResult Run();

 private:
  bool OutOfTime() const { return options_.TimeLimit > 0 && Now() - start_ >= options_.TimeLimit; }
  void CheckStop() const {
    if (observer_ && observer_->StopRequested()) throw RunStopped();
    PollStop();
  }
  int Patience() const { return options_.Patience > 0 ? options_.Patience : kDefaultPatience; }

  Value EvaluateExactly(const Design& d);
  std::vector<Outcome> EvaluateBatch(const Design& base, const std::vector<Move>& moves,
                                     double required);
  std::vector<Move> ScreenedMoves(const Design& current, const design::Adjacency& base);
  // work(d, k) for k in 0..count-1 on the pool's threads, each task with its own copy d of
  // design, which work must leave as it found it.
  void ForEachMove(std::size_t count, const std::function<void(Design&, std::size_t)>& work,
                   const Design& design);
  // work(k) for k in 0..count-1 on the pool's threads.
  void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work);
  std::vector<Move> RankedMoves(Design& current, std::vector<double>& small);
  void Settle(Design& current);
  void Descend(Design& current, Value& value);
  bool Step(Design& current, Value& value, double sum);
  Design Kick(const Design& from, int strength);
  void Offer(const Design& d, Value v);
  void Report(bool improved);
  DesignResult Result() const;

  const CheckedPopulationSettings& settings_;
  DesignOptions options_;
  DesignObserver* observer_;
  DesignSpace space_;
  RandomSource rng_;
  WorkerPool pool_;
  double start_;
  long double bound_ = 0;
  Memo memo_;
  Design best_;
  Value bestValue_;
  bool haveBest_ = false;
  std::uint64_t evaluations_ = 0;
  int round_ = 0, roundsWithoutGain_ = 0;
  DesignEnd end_ = DesignEnd::Patience;
};

void Search::ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work) {
  constexpr std::size_t kPerTask = 1024;
  pool_.Run((count + kPerTask - 1) / kPerTask,
            [&](std::size_t t) {
              for (std::size_t k = t * kPerTask; k < std::min(count, (t + 1) * kPerTask); ++k)
                work(k);
            },
            [](std::size_t) {});
}

void Search::ForEachMove(std::size_t count, const std::function<void(Design&, std::size_t)>& work,
                         const Design& design) {
  const std::size_t tasks = (count + kMovesPerTask - 1) / kMovesPerTask;
  pool_.Run(
      tasks,
      [&](std::size_t t) {
        Design d = design;
        for (std::size_t k = t * kMovesPerTask; k < std::min(count, (t + 1) * kMovesPerTask); ++k) {
          work(d, k);
        }
      },
      [](std::size_t) {});
}

Value Search::EvaluateExactly(const Design& d) {
  const std::string key = Memo::Key(d);
  if (const Value* known = memo_.Find(key)) return *known;
  // Alone, one evaluation may spread its sweep over the pool's threads (the same value).
  EvaluationRequest request = DesignCheck(settings_.Settings().Method, 0);
  request.Threads = pool_.Threads();
  const Evaluation e = Evaluate(design::DesignGraph(space_, d), request);
  ++evaluations_;
  const Value v{e.reliability, e.unreliability};
  memo_.Store(key, v);
  return v;
}

std::vector<Outcome> Search::EvaluateBatch(const Design& base, const std::vector<Move>& moves,
                                           double required) {
  std::vector<Outcome> out(moves.size());
  std::vector<std::string> keys(moves.size());
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    Design d = base;
    design::Apply(space_, d, moves[i]);
    keys[i] = Memo::Key(d);
    if (const Value* known = memo_.Find(keys[i])) {
      out[i] = {Outcome::Exact, *known};
    } else {
      open.push_back(i);
    }
  }
  const RelMethod method = settings_.Settings().Method;
  pool_.Run(
      open.size(),
      [&](std::size_t k) {
        const std::size_t i = open[k];
        Design d = base;
        design::Apply(space_, d, moves[i]);
        if (design::HopDiameter(design::MakeAdjacency(space_, d), space_.maxDiam) >
            space_.maxDiam) {
          out[i].kind = Outcome::Infeasible;
          return;
        }
        const Evaluation e =
            Evaluate(design::DesignGraph(space_, d), DesignCheck(method, required));
        out[i] = {e.reached ? Outcome::Exact : Outcome::Worse, {e.reliability, e.unreliability}};
      },
      [&](std::size_t k) {
        const std::size_t i = open[k];
        if (out[i].kind == Outcome::Infeasible) return;
        ++evaluations_;
        if (out[i].kind == Outcome::Exact) memo_.Store(keys[i], out[i].value);
      });
  return out;
}

// Keeps d when it is the best design so far.
void Search::Offer(const Design& d, Value v) {
  if (haveBest_ && !(v.U < bestValue_.U * (1 - kEqual))) return;
  best_ = d;
  bestValue_ = v;
  haveBest_ = true;
  roundsWithoutGain_ = -1;  // this round gained
  if (observer_) observer_->OnBest(Result());
  Report(true);
}

// The first kRanked moves of current by what they do to the chance of cutting off one node
// (exact and cheap), best first.
std::vector<Move> Search::ScreenedMoves(const Design& current, const design::Adjacency& base) {
  std::vector<Move> moves = design::Moves(space_, current, rng_);
  // Ties are broken by a random key: one draw per step, mixed with each move's place.
  const std::uint64_t salt = rng_.engine();
  std::vector<std::uint64_t> key(moves.size());
  const std::vector<double> t = design::NodeCutChances(space_, base);
  const double floor = 1e-150;
  const auto end = [&](std::uint32_t pair, int side) {
    return side ? space_.to[pair] : space_.from[pair];
  };
  std::vector<double> alone(moves.size());
  ParallelFor(moves.size(), [&](std::size_t i) {
    key[i] = Mixed(salt + i);
    const Move& m = moves[i];
    // Each end of a link taken out or put in, once.
    std::uint32_t pairs[4];
    int count = 0;
    for (int k = 0; k < m.outs; ++k) pairs[count++] = m.out[k];
    for (int k = 0; k < m.ins; ++k) pairs[count++] = m.in[k];
    double change = 0;
    for (int c = 0; c < 2 * count; ++c) {
      const int v = end(pairs[c / 2], c % 2);
      bool seen = false;
      for (int b = 0; b < c; ++b) seen = seen || end(pairs[b / 2], b % 2) == v;
      if (seen) continue;
      double tv = t[v];
      for (int k = 0; k < m.outs; ++k) {
        if (end(m.out[k], 0) == v || end(m.out[k], 1) == v)
          tv /= std::max(space_.q[m.out[k]], floor);
      }
      for (int k = 0; k < m.ins; ++k) {
        if (end(m.in[k], 0) == v || end(m.in[k], 1) == v) tv *= std::max(space_.q[m.in[k]], floor);
      }
      change += tv - t[v];
    }
    alone[i] = change;
  });
  std::vector<std::uint32_t> order(moves.size());
  std::iota(order.begin(), order.end(), 0u);
  const auto byAlone = [&](std::uint32_t a, std::uint32_t b) {
    return alone[a] != alone[b] ? alone[a] < alone[b] : key[a] < key[b];
  };
  if (order.size() > kRanked) {
    std::nth_element(order.begin(), order.begin() + kRanked, order.end(), byAlone);
    order.resize(kRanked);
  }
  std::sort(order.begin(), order.end(), byAlone);
  std::vector<Move> screened;
  for (std::uint32_t i : order) screened.push_back(moves[i]);
  return screened;
}

// The screened moves ranked by the small-cut sum, which small gets for each move returned.
std::vector<Move> Search::RankedMoves(Design& current, std::vector<double>& small) {
  const design::Adjacency base = design::MakeAdjacency(space_, current);
  const std::vector<Move> moves = ScreenedMoves(current, base);
  std::vector<std::uint32_t> order(moves.size());
  std::iota(order.begin(), order.end(), 0u);
  std::vector<double> sums(moves.size());
  ForEachMove(
      order.size(),
      [&](Design& d, std::size_t k) {
        const Move& m = moves[order[k]];
        design::Apply(space_, d, m);
        sums[order[k]] = design::SmallCutSum(space_, d, design::Changed(space_, base, m));
        design::Undo(space_, d, m);
      },
      current);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return sums[a] < sums[b]; });
  std::vector<Move> ranked;
  small.clear();
  for (std::uint32_t i : order) ranked.push_back(moves[i]), small.push_back(sums[i]);
  return ranked;
}

// Takes, in the screened order, the first move that lowers the small-cut sum and keeps the
// diameter, while there is one: a descent without exact evaluations.
void Search::Settle(Design& current) {
  design::Adjacency base = design::MakeAdjacency(space_, current);
  double now = design::SmallCutSum(space_, current, base);
  for (bool moved = true; moved;) {
    CheckStop();
    moved = false;
    // In chunks whose sums are taken on every thread; the first good move of a chunk wins,
    // as it would one move at a time.
    const std::vector<Move> moves = ScreenedMoves(current, base);
    for (std::size_t first = 0; first < moves.size() && !moved; first += kSettleChunk) {
      const std::size_t count = std::min(kSettleChunk, moves.size() - first);
      std::vector<double> sums(count);
      std::vector<char> good(count, 0);
      ForEachMove(
          count,
          [&](Design& d, std::size_t k) {
            const Move& m = moves[first + k];
            design::Apply(space_, d, m);
            const design::Adjacency after = design::Changed(space_, base, m);
            sums[k] = design::SmallCutSum(space_, d, after);
            good[k] = sums[k] < now * (1 - 1e-9) &&
                      design::HopDiameter(after, space_.maxDiam) <= space_.maxDiam;
            design::Undo(space_, d, m);
          },
          current);
      for (std::size_t k = 0; k < count; ++k) {
        if (!good[k]) continue;
        design::Apply(space_, current, moves[first + k]);
        base = design::Changed(space_, base, moves[first + k]);
        now = sums[k];
        moved = true;
        break;
      }
    }
  }
}

// One step of the exact descent from current, whose small-cut sum is sum: the ranked moves
// evaluated exactly in their order, batch by batch, until a batch holds a better design. Where
// the sum is trusted (within 1 % of the exact 1 - R), only the moves it says are better, at
// most two batches; elsewhere up to kExamined / n moves.
bool Search::Step(Design& current, Value& value, double sum) {
  std::vector<double> small;
  std::vector<Move> moves = RankedMoves(current, small);
  std::size_t examined = std::max(kExamined / static_cast<std::size_t>(space_.n), kLeastExamined);
  if (std::abs(sum / static_cast<double>(value.U) - 1) < 0.01) {
    examined = 0;
    while (examined < std::min(moves.size(), 2 * kBatch) && small[examined] < sum * (1 - 1e-9)) {
      ++examined;
    }
  } else if (moves.size() > 2 * examined) {
    // Where the sum ranks badly (chains of nodes with two links, links that often fail), every
    // second move examined is drawn at random from all the moves, not only the ranked ones.
    std::vector<Move> mixed;
    for (std::size_t i = 0; mixed.size() < examined; ++i) {
      mixed.push_back(moves[i]);
      for (int tries = 0; tries < 8; ++tries) {
        if (const auto drawn = design::RandomMove(space_, current, rng_)) {
          mixed.push_back(*drawn);
          break;
        }
      }
    }
    moves = std::move(mixed);
  }
  // A value to beat a little below the current R, so that an equal design is still evaluated to
  // the end and told apart by its 1 - R.
  double required = static_cast<double>(value.R);
  for (int k = 0; k < 4; ++k) required = std::nextafter(required, 0.0);
  examined = std::min(moves.size(), examined);
  for (std::size_t first = 0; first < examined; first += kBatch) {
    CheckStop();
    if (OutOfTime()) return false;
    const std::vector<Move> batch(
        moves.begin() + static_cast<std::ptrdiff_t>(first),
        moves.begin() + static_cast<std::ptrdiff_t>(std::min(first + kBatch, examined)));
    const std::vector<Outcome> outcomes = EvaluateBatch(current, batch, required);
    std::size_t chosen = batch.size();
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (outcomes[i].kind != Outcome::Exact) continue;
      if (!(outcomes[i].value.U < value.U * (1 - kEqual))) continue;
      if (chosen == batch.size() || outcomes[i].value.U < outcomes[chosen].value.U) chosen = i;
    }
    if (chosen < batch.size()) {
      design::Apply(space_, current, batch[chosen]);
      value = outcomes[chosen].value;
      Offer(current, value);
      return true;
    }
  }
  return false;
}

void Search::Descend(Design& current, Value& value) {
  while (Step(current, value,
              design::SmallCutSum(space_, current, design::MakeAdjacency(space_, current)))) {
  }
}

// A design strength random moves from `from`, each within the diameter limit.
Design Search::Kick(const Design& from, int strength) {
  Design d = from;
  for (int s = 0; s < strength; ++s) {
    for (int tries = 0; tries < 32; ++tries) {
      const std::optional<Move> drawn = design::RandomMove(space_, d, rng_);
      if (!drawn) continue;
      const Move& m = *drawn;
      design::Apply(space_, d, m);
      if (design::HopDiameter(design::MakeAdjacency(space_, d), space_.maxDiam) <= space_.maxDiam) {
        break;
      }
      design::Undo(space_, d, m);
    }
  }
  return d;
}

void Search::Report(bool improved) {
  if (!observer_) return;
  DesignProgress p;
  p.Round = round_;
  p.RoundsWithoutGain = std::max(roundsWithoutGain_, 0);
  p.Evaluations = evaluations_;
  p.Unreliability = bestValue_.U;
  p.Bound = bound_;
  p.Seconds = Now() - start_;
  p.Improved = improved;
  observer_->OnProgress(p);
}

DesignResult Search::Result() const {
  DesignResult r;
  r.Best.Links = design::DesignLinks(space_, best_);
  LinksToGraph(r.Best.Links, r.Best.Gr);
  r.Reliability = bestValue_.R;
  r.Unreliability = bestValue_.U;
  r.Diameter = Diameter(r.Best.Gr);
  r.Links = LinkCount(r.Best.Gr);
  r.Cost = settings_.Sites() ? DesignCost(*settings_.Sites(), r.Best.Links) : r.Links;
  r.UnreliabilityLow = bound_;
  r.Evaluations = evaluations_;
  r.Rounds = round_;
  r.Seconds = Now() - start_;
  r.End = end_;
  return r;
}

DesignResult Search::Run() {
  // After the first design, every evaluation answers the time limit too: the search then ends
  // with the best design so far.
  StopSignal limit;
  limit.parent = CurrentStopSignal();
  if (options_.TimeLimit > 0) limit.deadline = start_ + options_.TimeLimit;
  const int strongest = std::max(3, space_.n / 8);
  for (round_ = 1;; ++round_) {
    CheckStop();
    roundsWithoutGain_ = std::max(roundsWithoutGain_, 0);
    try {
      std::optional<StopScope> scope;
      if (round_ > 1) scope.emplace(&limit);
      Design current = round_ == 1 || (round_ - 1) % kRestartEvery == 0
                           ? design::StartDesign(space_, settings_, rng_)
                           : Kick(best_, 1 + (round_ - 2) % strongest);
      Settle(current);
      Value value = EvaluateExactly(current);
      if (round_ == 1 && std::all_of(current.linked.begin(), current.linked.end(),
                                     [](char c) { return c != 0; })) {
        end_ = DesignEnd::Complete;
        Offer(current, value);
        break;
      }
      Offer(current, value);
      scope.reset();
      scope.emplace(&limit);
      Descend(current, value);
    } catch (const Stopped&) {
      if (!haveBest_ || !OutOfTime() || (observer_ && observer_->StopRequested())) throw;
      for (const StopSignal* outer = limit.parent; outer; outer = outer->parent) {
        if (outer->requested.load() || Now() > outer->deadline) throw;
      }
    }
    if (bestValue_.U <= bound_ * (1 + 1e-9L)) {
      end_ = DesignEnd::Bound;
      break;
    }
    if (OutOfTime()) {
      end_ = DesignEnd::Time;
      break;
    }
    roundsWithoutGain_ = roundsWithoutGain_ < 0 ? 0 : roundsWithoutGain_ + 1;
    Report(false);
    if (roundsWithoutGain_ >= Patience()) {
      end_ = DesignEnd::Patience;
      break;
    }
  }
  return Result();
}

// The rules every search needs beyond those of a population build.
void CheckDesignable(const CheckedPopulationSettings& settings) {
  const RunSettings& s = settings.Settings();
  const int n = settings.Sites() ? settings.Sites()->Sites : s.VertexCount;
  const double pairs = n * (n - 1) / 2.0;
  // A link of reliability 0 is no link in a link vector, and every design would have R = 0.
  if (!(s.LinkP > 0)) {
    throw RangeError("Link reliability: " + FormatReal(s.LinkP) +
                     " leaves every design unreliable; give a value above 0");
  }
  if (settings.Sites()) {
    if (s.MaxDiam < 2 && n > 2) {
      throw RangeError("Diameter: " + std::to_string(s.MaxDiam) +
                       " needs every pair of sites linked; give 2 or more");
    }
    return;
  }
  const double links = std::min(std::floor(settings.LinkBudget()), pairs);
  if (links < n - 1) {
    throw RangeError("Number of Edges: a budget of " + FormatReal(links) + " links cannot join " +
                     std::to_string(n) + " nodes (it needs " + std::to_string(n - 1) + ")");
  }
  if (s.MaxDiam < 1 && n > 1) throw RangeError("Diameter: 0 leaves no design of 2 nodes or more");
  if (s.MaxDiam < 2 && links < pairs) {
    throw RangeError("Diameter: 1 needs every pair linked (" + FormatReal(pairs) +
                     " links), and the budget is " + FormatReal(links));
  }
}

}  // namespace

std::string DesignEndText(DesignEnd end, const DesignOptions& options) {
  switch (end) {
    case DesignEnd::Bound:
      return "meets the lower bound";
    case DesignEnd::Complete:
      return "every pair is linked";
    case DesignEnd::Patience:
      return std::to_string(options.Patience > 0 ? options.Patience : kDefaultPatience) +
             " rounds without a better design";
    case DesignEnd::Time:
      return "the time limit (" + FormatReal(options.TimeLimit) + " s) ran out";
  }
  return "";
}

long double DesignResult::Gap() const {
  if (UnreliabilityLow <= 0) return std::numeric_limits<long double>::infinity();
  return Unreliability / UnreliabilityLow;
}

DesignResult SearchDesign(const CheckedPopulationSettings& settings, const DesignOptions& options,
                          DesignObserver* observer) {
  CheckDesignable(settings);
  Search search(settings, options, observer);
  return search.Run();
}

}  // namespace netrel
