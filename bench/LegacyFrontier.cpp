// The frontier method as it was before the planned link orders, the reductions and keys of any
// width: breadth-first orders only, 16 slots of 4 bits, each link failing with 1 - p. Kept
// here so that one benchmark run measures the old and the new side by side.
#include "bench/LegacyFrontier.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "graph/Connectivity.h"
#include "graph/TypesUnit.h"
#include "reliability/AllTReliabCalculation.h"
#include "support/Errors.h"
#include "support/Stop.h"

namespace netrel::legacy {

namespace {

// Nodes in breadth-first order from start, neighbours of lower degree first; nodes that
// cannot be reached follow in number order.
std::vector<int> BreadthFirstOrder(const Graph& G, int start) {
  const int n = NodeCount(G);
  std::vector<int> order{start};
  std::vector<char> seen(n + 1, 0);
  seen[start] = 1;
  std::vector<int> next;
  int unseen = 1;  // every node below it is seen, so the search for a component never goes back
  for (std::size_t head = 0; order.size() < static_cast<std::size_t>(n); ++head) {
    if (head == order.size()) {  // another component
      while (seen[unseen]) ++unseen;
      seen[unseen] = 1;
      order.push_back(unseen);
    }
    const int v = order[head];
    next.clear();
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      if (!seen[G.Adj[k]]) {
        seen[G.Adj[k]] = 1;
        next.push_back(G.Adj[k]);
      }
    }
    std::stable_sort(next.begin(), next.end(),
                     [&G](int a, int b) { return Degree(G, a) < Degree(G, b); });
    order.insert(order.end(), next.begin(), next.end());
  }
  return order;
}

std::vector<FrontierLink> LinksInNodeOrder(const Graph& G, const std::vector<int>& order) {
  const int n = NodeCount(G);
  std::vector<int> position(n + 1);
  for (int i = 0; i < n; ++i) position[order[i]] = i;
  std::vector<FrontierLink> links;
  std::vector<FrontierLink> earlier;
  for (int v : order) {
    earlier.clear();
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const int w = G.Adj[k];
      if (position[w] < position[v]) earlier.push_back({w, v, G.Pr[k]});
    }
    std::sort(earlier.begin(), earlier.end(),
              [&position](const auto& x, const auto& y) { return position[x.a] < position[y.a]; });
    links.insert(links.end(), earlier.begin(), earlier.end());
  }
  return links;
}

// First and last link of every node in an order.
struct Lifetimes {
  std::vector<int> first, last;
};

Lifetimes LifetimesOf(int n, const std::vector<FrontierLink>& order) {
  Lifetimes life{std::vector<int>(n + 1, -1), std::vector<int>(n + 1, -1)};
  for (int i = 0; i < static_cast<int>(order.size()); ++i) {
    for (int v : {order[i].a, order[i].b}) {
      if (life.first[v] < 0) life.first[v] = i;
      life.last[v] = i;
    }
  }
  return life;
}

// Largest frontier and the sum of 2^width over the links: the second breaks ties between
// orders of equal width in favour of the one that stays narrow longer.
std::pair<int, double> FrontierProfile(int n, const std::vector<FrontierLink>& order) {
  const Lifetimes life = LifetimesOf(n, order);
  int active = 0, width = 0;
  double cost = 0;
  for (int i = 0; i < static_cast<int>(order.size()); ++i) {
    for (int v : {order[i].a, order[i].b}) active += life.first[v] == i;
    width = std::max(width, active);
    cost += static_cast<double>(1ULL << std::min(active, 60));
    for (int v : {order[i].a, order[i].b}) active -= life.last[v] == i;
  }
  return {width, cost};
}

// Open-addressing table from packed partitions to probability mass.
class StateTable {
 public:
  static constexpr std::uint64_t kEmpty = std::numeric_limits<std::uint64_t>::max();

  StateTable() { Reset(16); }

  void Clear() {
    if (size_ == 0) return;
    std::fill(keys_.begin(), keys_.end(), kEmpty);
    size_ = 0;
  }

  void Add(std::uint64_t key, long double mass) {
    if (2 * (size_ + 1) > keys_.size()) Grow();
    std::size_t h = Hash(key) & mask_;
    while (keys_[h] != kEmpty && keys_[h] != key) h = (h + 1) & mask_;
    if (keys_[h] == kEmpty) {
      keys_[h] = key;
      values_[h] = mass;
      ++size_;
    } else {
      values_[h] += mass;
    }
  }

  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return keys_.size(); }
  std::uint64_t Key(std::size_t i) const { return keys_[i]; }
  long double Value(std::size_t i) const { return values_[i]; }

 private:
  static std::size_t Hash(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<std::size_t>(x);
  }

  void Reset(std::size_t capacity) {
    keys_.assign(capacity, kEmpty);
    values_.assign(capacity, 0.0L);
    mask_ = capacity - 1;
    size_ = 0;
  }

  void Grow() {
    // The table doubles while the one it was filled from stays: three times its new size.
    CheckMemory(3 * keys_.size() * 2 * (sizeof(std::uint64_t) + sizeof(long double)),
                "frontier method with " + std::to_string(size_) + " states");
    std::vector<std::uint64_t> keys = std::move(keys_);
    std::vector<long double> values = std::move(values_);
    Reset(keys.size() * 2);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != kEmpty) Add(keys[i], values[i]);
    }
  }

  std::vector<std::uint64_t> keys_;
  std::vector<long double> values_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

// A partition of the frontier slots: label 0 marks a free slot, equal labels share a
// component. Labels are renumbered 1, 2, .. in order of first appearance, so one partition
// has one key.
using Labels = std::array<std::uint8_t, 16>;

std::uint64_t Pack(const Labels& labels) {
  std::array<std::uint8_t, 32> renumber{};
  std::uint8_t next = 0;
  std::uint64_t key = 0;
  for (int s = 0; s < 16; ++s) {
    const std::uint8_t label = labels[s];
    if (label == 0) continue;
    if (renumber[label] == 0) renumber[label] = ++next;
    key |= static_cast<std::uint64_t>(renumber[label]) << (4 * s);
  }
  return key;
}

Labels Unpack(std::uint64_t key) {
  Labels labels;
  for (int s = 0; s < 16; ++s) labels[s] = static_cast<std::uint8_t>(key >> (4 * s) & 15);
  return labels;
}

// Everything the sweep needs about one link, worked out once.
struct Step {
  int slotA, slotB;
  bool entersA, entersB, leavesA, leavesB;
  long double p, q;  // reliability and failure probability
  bool lastLink;
};

std::vector<Step> PlanSteps(int n, const std::vector<FrontierLink>& order) {
  const Lifetimes life = LifetimesOf(n, order);
  std::vector<int> slot(n + 1, -1);
  std::array<bool, 16> used{};
  auto take = [&used](int v) {
    for (int s = 0; s < 16; ++s) {
      if (!used[s]) {
        used[s] = true;
        return s;
      }
    }
    throw RangeError("frontier method: node " + std::to_string(v) + " finds no free slot");
  };
  std::vector<Step> steps;
  const int count = static_cast<int>(order.size());
  for (int i = 0; i < count; ++i) {
    const auto& link = order[i];
    Step step{};
    step.entersA = life.first[link.a] == i;
    step.entersB = life.first[link.b] == i;
    if (step.entersA) slot[link.a] = take(link.a);
    if (step.entersB) slot[link.b] = take(link.b);
    step.slotA = slot[link.a];
    step.slotB = slot[link.b];
    step.leavesA = life.last[link.a] == i;
    step.leavesB = life.last[link.b] == i;
    if (step.leavesA) used[step.slotA] = false;
    if (step.leavesB) used[step.slotB] = false;
    step.p = link.p;
    step.q = 1 - static_cast<long double>(link.p);
    step.lastLink = i == count - 1;
    steps.push_back(step);
  }
  return steps;
}

// Removes the node in slot s from the frontier. False when its component is closed off:
// the state then either connects every node (it was the last one) or has failed.
bool Leave(Labels& labels, int s) {
  const std::uint8_t label = labels[s];
  labels[s] = 0;
  for (int t = 0; t < 16; ++t) {
    if (labels[t] == label) return true;
  }
  return false;
}

bool AnyOccupied(const Labels& labels) {
  for (std::uint8_t label : labels) {
    if (label) return true;
  }
  return false;
}

}  // namespace

std::vector<FrontierLink> FrontierLinkOrder(const Graph& G) {
  const int n = NodeCount(G);
  if (n < 1) return {};
  std::vector<FrontierLink> best;
  std::pair<int, double> bestProfile{std::numeric_limits<int>::max(), 0};
  // Every start node for small networks; an even spread of them for large ones.
  const int stride = std::max(1, n / 64);
  for (int start = 1; start <= n; start += stride) {
    std::vector<FrontierLink> order = LinksInNodeOrder(G, BreadthFirstOrder(G, start));
    const auto profile = FrontierProfile(n, order);
    if (profile < bestProfile) {
      bestProfile = profile;
      best = std::move(order);
    }
  }
  return best;
}

int FrontierWidth(int n, const std::vector<FrontierLink>& order) {
  return FrontierProfile(n, order).first;
}

int FrontierWidth(const Graph& G) { return FrontierWidth(NodeCount(G), FrontierLinkOrder(G)); }

bool FrontierRel(const Graph& G, long double& R, double x, FrontierStats* stats) {
  R = 0;
  RelValue value;
  const bool reached = FrontierRel(G, value, x, stats);
  R = value.R;
  return reached;
}

bool FrontierRel(const Graph& G, RelValue& value, double x, FrontierStats* stats) {
  value = RelValue{};
  CheckNetwork(G);
  const int n = NodeCount(G);
  if (n <= 1 || !IsConnected(G)) {
    const RelValue whole = n <= 1 ? RelValue{1, 0} : RelValue{0, 1};
    if (!(whole.R >= x)) return false;
    value = whole;
    return true;
  }
  const std::vector<FrontierLink> order = FrontierLinkOrder(G);
  const int width = FrontierWidth(n, order);
  if (width > kMaxFrontierWidth) {
    throw RangeError("frontier method: the network's frontier is " + std::to_string(width) +
                     " nodes wide, above the limit of " + std::to_string(kMaxFrontierWidth));
  }
  const std::vector<Step> steps = PlanSteps(n, order);

  StateTable current, next;
  current.Add(0, 1.0L);
  // The three masses are each sums of non-negative terms: connected and failed keep their
  // relative precision however small they are, and connected + open bounds R from above.
  long double failed = 0, connected = 0, open = 1;
  std::uint64_t transitions = 0, peak = 1;
  for (const Step& step : steps) {
    next.Clear();
    open = 0;
    for (std::size_t i = 0; i < current.Capacity(); ++i) {
      const std::uint64_t key = current.Key(i);
      if (key == StateTable::kEmpty) continue;
      if ((++transitions & 4095) == 0) PollStop();
      Labels down = Unpack(key);
      if (step.entersA) down[step.slotA] = 16;
      if (step.entersB) down[step.slotB] = 17;
      Labels up = down;  // the link works: its two components become one
      const std::uint8_t from = up[step.slotB], to = up[step.slotA];
      if (from != to) {
        for (auto& label : up) label = label == from ? to : label;
      }
      const long double mass = current.Value(i);
      const long double outcomes[2] = {mass * step.q, mass * step.p};
      Labels* states[2] = {&down, &up};
      for (int o = 0; o < 2; ++o) {
        Labels& labels = *states[o];
        bool stillOpen = true;
        if (step.leavesA) stillOpen = Leave(labels, step.slotA);
        if (stillOpen && step.leavesB) stillOpen = Leave(labels, step.slotB);
        if (stillOpen) {
          next.Add(Pack(labels), outcomes[o]);
          open += outcomes[o];
        } else if (step.lastLink && !AnyOccupied(labels)) {
          connected += outcomes[o];
        } else {
          failed += outcomes[o];
        }
      }
    }
    std::swap(current, next);
    peak = std::max<std::uint64_t>(peak, current.Size());
    // Even every open state connecting could not reach x. The sums err by far less than
    // 2^-40 of themselves, so a stop never comes from rounding; x = 0 never stops.
    if ((connected + open) * (1 + 0x1p-40L) < x) break;
  }
  if (stats) *stats = {width, peak, transitions};
  if (!(connected >= x)) return false;
  value = {connected, failed};
  return true;
}

}  // namespace netrel::legacy
