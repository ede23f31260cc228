#include "reliability/internal/Frontier.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "graph/Connectivity.h"
#include "reliability/AllTReliabCalculation.h"
#include "reliability/internal/BlockReduction.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "support/WorkerPool.h"

namespace netrel {

namespace {

// ---- Node orders ----------------------------------------------------------------------------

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

// Nodes added one by one from start, each time the one that leaves the fewest placed nodes
// with neighbours still to come (ties: the one with the fewest neighbours to come). Only
// neighbours of placed nodes are candidates, so the order stays connected. Given up (empty)
// once more than mostOpen placed nodes have neighbours to come: the frontier of its links is
// then wider than mostOpen (in a connected network each of them has entered it and not left).
std::vector<int> GreedyOrder(const Graph& G, int start,
                             int mostOpen = std::numeric_limits<int>::max()) {
  const int n = NodeCount(G);
  std::vector<int> order;
  int open = 0;                    // placed nodes with neighbours to come
  std::vector<int> toCome(n + 1);  // neighbours not yet placed
  std::vector<char> placed(n + 1, 0), candidate(n + 1, 0);
  std::vector<int> candidates;
  std::vector<int> between(n + 1, 0);  // links from the candidate scored to each placed node
  for (int v = 1; v <= n; ++v) toCome[v] = Degree(G, v);
  const auto place = [&](int v) {
    placed[v] = 1;
    order.push_back(v);
    open += toCome[v] > 0;
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const int w = G.Adj[k];
      --toCome[w];
      open -= placed[w] && w != v && toCome[w] == 0;
      if (!placed[w] && !candidate[w]) {
        candidate[w] = 1;
        candidates.push_back(w);
      }
    }
  };
  place(start);
  int unplaced = 1;
  while (static_cast<int>(order.size()) < n) {
    if ((order.size() & 63) == 0) PollStop();
    if (candidates.empty()) {  // another component
      while (placed[unplaced]) ++unplaced;
      place(unplaced);
      continue;
    }
    std::size_t best = 0;
    std::pair<int, int> bestScore{std::numeric_limits<int>::max(), 0};
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const int v = candidates[i];
      int change = toCome[v] > 0 ? 1 : 0;
      // A placed neighbour leaves when its links to come are all links to v (several where
      // links run in parallel).
      for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) between[G.Adj[k]] += placed[G.Adj[k]];
      for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
        const int u = G.Adj[k];
        if (between[u] == 0) continue;
        change -= toCome[u] == between[u];
        between[u] = 0;
      }
      const std::pair<int, int> score{change, toCome[v]};
      if (score < bestScore) {
        bestScore = score;
        best = i;
      }
    }
    const int v = candidates[best];
    candidates[best] = candidates.back();
    candidates.pop_back();
    place(v);
    if (open > mostOpen) return {};
  }
  return order;
}

// A minimum-fill elimination order: each time the node whose neighbours need the fewest new
// links to become a clique (ties: the lowest degree), then those links are added. Its bags
// are those of a tree decomposition; swept forward or backward the order keeps a frontier
// close to the width of that decomposition on networks shaped like trees of small meshes.
std::vector<int> MinimumFillOrder(const Graph& G) {
  const int n = NodeCount(G);
  std::vector<std::vector<char>> linked(n + 1, std::vector<char>(n + 1, 0));
  std::vector<std::vector<int>> neighbours(n + 1);
  for (int v = 1; v <= n; ++v) {
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      // Parallel links are one neighbour.
      if (linked[v][G.Adj[k]]) continue;
      linked[v][G.Adj[k]] = 1;
      neighbours[v].push_back(G.Adj[k]);
    }
  }
  std::vector<char> gone(n + 1, 0);
  std::vector<int> order;
  const auto fill = [&](int v) {
    const auto& nb = neighbours[v];
    int missing = 0;
    for (std::size_t i = 0; i < nb.size(); ++i)
      for (std::size_t j = i + 1; j < nb.size(); ++j) missing += !linked[nb[i]][nb[j]];
    return missing;
  };
  for (int step = 0; step < n; ++step) {
    PollStop();
    int best = 0;
    std::pair<int, int> bestScore{std::numeric_limits<int>::max(), 0};
    for (int v = 1; v <= n; ++v) {
      if (gone[v]) continue;
      const std::pair<int, int> score{fill(v), static_cast<int>(neighbours[v].size())};
      if (score < bestScore) {
        bestScore = score;
        best = v;
      }
    }
    gone[best] = 1;
    order.push_back(best);
    const std::vector<int> nb = neighbours[best];
    for (int w : nb) {
      auto& list = neighbours[w];
      list.erase(std::find(list.begin(), list.end(), best));
    }
    for (std::size_t i = 0; i < nb.size(); ++i) {
      for (std::size_t j = i + 1; j < nb.size(); ++j) {
        if (linked[nb[i]][nb[j]]) continue;
        linked[nb[i]][nb[j]] = linked[nb[j]][nb[i]] = 1;
        neighbours[nb[i]].push_back(nb[j]);
        neighbours[nb[j]].push_back(nb[i]);
      }
    }
  }
  return order;
}

// The links in the order of their later end in a node order, each node's links to earlier
// nodes in the order of those nodes.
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
      if (position[w] < position[v])
        earlier.push_back({w, v, G.Pr[k], LinkFailure(G, static_cast<std::size_t>(k))});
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

// Bell numbers (partitions of a set) up to size, by the Bell triangle; infinity past the
// range of double.
std::vector<double> BellNumbers(int size) {
  std::vector<double> bell{1};
  std::vector<double> row{1};
  for (int i = 1; i <= size; ++i) {
    if (std::isinf(row.back())) {  // every later one too (no frontier that wide is swept)
      bell.resize(static_cast<std::size_t>(size) + 1, row.back());
      break;
    }
    std::vector<double> next{row.back()};
    for (double value : row) next.push_back(next.back() + value);
    bell.push_back(next.front());
    row = std::move(next);
  }
  return bell;
}

// Bits of one label of a frontier of the given width: labels 1..width, 0 for a free slot.
int LabelBits(int width) {
  return std::max(1, static_cast<int>(std::bit_width(static_cast<unsigned>(width))));
}

// 64-bit words of the key of a state at that width.
int KeyWords(int width) { return std::max(1, (width * LabelBits(width) + 63) / 64); }

}  // namespace

FrontierPlan PlanOf(int n, std::vector<FrontierLink> order) {
  FrontierPlan plan;
  const Lifetimes life = LifetimesOf(n, order);
  int active = 0;
  std::vector<int> widths;  // after each link, before and after its ends may leave
  for (int i = 0; i < static_cast<int>(order.size()); ++i) {
    for (int v : {order[i].a, order[i].b}) active += life.first[v] == i;
    plan.width = std::max(plan.width, active);
    for (int v : {order[i].a, order[i].b}) active -= life.last[v] == i;
    widths.push_back(active);
  }
  const std::vector<double> bell = BellNumbers(plan.width);
  // A frontier of up to 15 nodes is swept two links at a time: the second link of a pair takes
  // every open outcome of the first, without merging equal ones, so at most twice the states
  // stored before the pair.
  const bool paired = plan.width <= kMaxWordWidth;
  double states = 1, pairStart = 1;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const bool second = paired && i % 2 == 1;
    if (!second) pairStart = states;
    plan.predictedWork += second ? 2 * pairStart : states;
    states = std::min(2 * states, bell[widths[i]]);
    plan.predictedStates = std::max(plan.predictedStates, states);
  }
  // Two tables (the states before and after a link), each with an index of up to four 8-byte
  // places per state and room for up to twice its states; a state holds its key, aligned for
  // the long double mass that follows.
  const int keyBytes = 8 * KeyWords(plan.width);
  const double entry = (keyBytes + 15) / 16 * 16 + static_cast<double>(sizeof(long double));
  plan.predictedBytes = 2 * plan.predictedStates * (4 * 8 + 2 * entry);
  plan.order = std::move(order);
  return plan;
}

FrontierPlan PlanFrontier(const Graph& G) {
  return PlanFrontier(G, std::numeric_limits<int>::max());
}

FrontierPlan PlanFrontier(const Graph& G, int mostWidth) {
  const int n = NodeCount(G);
  if (n < 1) return {};
  FrontierPlan best;
  bool any = false;
  const auto consider = [&](const std::vector<int>& nodes) {
    if (nodes.empty()) return;  // a greedy order given up
    FrontierPlan plan = PlanOf(n, LinksInNodeOrder(G, nodes));
    // Within the width first, then the least work.
    const auto key = [mostWidth](const FrontierPlan& p) {
      return std::tuple(p.width > mostWidth, p.predictedWork, p.width);
    };
    if (!any || key(plan) < key(best)) best = std::move(plan);
    any = true;
  };
  // Breadth-first from every start node for small networks, an even spread for large ones.
  const int stride = std::max(1, n / 64);
  for (int start = 1; start <= n; start += stride) {
    PollStop();
    consider(BreadthFirstOrder(G, start));
  }
  // Greedy orders from every start on networks of up to 256 nodes (the reduced blocks of real
  // backbones), else from a spread of a dozen starts, and from a node of least degree. A greedy
  // order scans its candidates for every node: not where a hub makes thousands of them.
  int lowest = 1, highest = 1;
  for (int v = 2; v <= n; ++v) {
    lowest = Degree(G, v) < Degree(G, lowest) ? v : lowest;
    highest = Degree(G, v) > Degree(G, highest) ? v : highest;
  }
  if (static_cast<double>(n) * Degree(G, highest) <= 5e7) {
    const int greedyStride = n <= 256 ? 1 : n / 12;
    for (int start = 1; start <= n; start += greedyStride) {
      consider(GreedyOrder(G, start, mostWidth));
    }
    consider(GreedyOrder(G, lowest, mostWidth));
  }
  // The fill order costs about n^2 (degree)^2 steps and n^2 bytes: only on smaller, sparse
  // networks.
  if (n <= 250 && LinkCount(G) <= 4 * n) {
    std::vector<int> nodes = MinimumFillOrder(G);
    consider(nodes);
    std::reverse(nodes.begin(), nodes.end());
    consider(nodes);
  }
  return best;
}

std::vector<FrontierLink> FrontierLinkOrder(const Graph& G) { return PlanFrontier(G).order; }

int FrontierWidth(int n, const std::vector<FrontierLink>& order) { return PlanOf(n, order).width; }

int FrontierWidth(const Graph& G) { return PlanFrontier(G).width; }

namespace {

// ---- The sweep ------------------------------------------------------------------------------

// A partition of the frontier slots packed into K words, bits labels per slot: label 0 marks a
// free slot, equal labels share a component. Labels are renumbered 1, 2, .. in order of first
// appearance, so one partition has one key.
template <int K>
using Key = std::array<std::uint64_t, K>;

// Memory for the state tables: large ones on 2 MB pages where the system offers them, since
// every probe lands on a random page and small pages would cost a page-table walk for most.
template <typename T>
struct TableAllocator {
  using value_type = T;
  TableAllocator() = default;
  template <typename U>
  TableAllocator(const TableAllocator<U>&) {}  // NOLINT: converting, as allocators are

  static constexpr std::size_t kHugePage = std::size_t{1} << 21;

  static bool Huge(std::size_t count) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    return count * sizeof(T) >= kHugePage;
#else
    static_cast<void>(count);
    return false;  // elsewhere the system's own pages
#endif
  }

  T* allocate(std::size_t count) {
    if (!Huge(count)) return std::allocator<T>{}.allocate(count);
    const std::size_t bytes = (count * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, bytes);
    if (memory == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(memory, bytes, MADV_HUGEPAGE);  // advice only: small pages still work
#endif
    return static_cast<T*>(memory);
  }

  void deallocate(T* memory, std::size_t count) {
    if (!Huge(count)) return std::allocator<T>{}.deallocate(memory, count);
    std::free(memory);
  }

  template <typename U>
  bool operator==(const TableAllocator<U>&) const {
    return true;
  }
};

// The hash of a state's key, which places it in a table (low bits) and in a part of a sweep in
// parts (top bits).
template <int K>
std::uint64_t KeyHash(const Key<K>& key) {
  std::uint64_t x = key[0];
  for (int i = 1; i < K; ++i) x = (x ^ (x >> 29)) * 0x9e3779b97f4a7c15ULL + key[i];
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return x;
}

// The states after a link: their keys and masses side by side in a dense array, in the order
// they came, and an open-addressing index into it. The index (8 bytes a place) is a fraction of
// the size of the states, so most probes stay in the cache, a new state is written at the end
// of the array, and the next link reads the array straight through. A place belongs to the
// index while it carries the index's generation, so emptying it between links writes nothing;
// the index is reallocated only when it must grow or has become far larger than needed.
template <int K, typename Mass = long double>
class StateTable {
 public:
  struct Entry {
    Key<K> key;
    Mass mass;
  };

  StateTable() { Reserve(8); }

  // Empties the table, ready for about `states` states before it grows.
  void Reserve(std::size_t states) {
    std::size_t capacity = 16;
    while (capacity < 2 * states) capacity *= 2;
    entries_.clear();
    if (capacity > places_.size() || 8 * capacity < places_.size() || generation_ == ~0U) {
      Allocate(capacity, states);
      return;
    }
    ++generation_;
  }

  void Add(const Key<K>& key, Mass mass) { Add(key, Hash(key), mass); }

  // The hash of a key, its place in the index fetched into the cache ahead of Add.
  std::uint64_t Prefetch(const Key<K>& key) const {
    const std::uint64_t hash = Hash(key);
    __builtin_prefetch(&places_[hash & mask_]);
    return hash;
  }

  // The state its place in the index names, if any, fetched into the cache ahead of Add.
  void PrefetchState(std::uint64_t hash) const {
    const Place& place = places_[hash & mask_];
    if (place.generation == generation_) __builtin_prefetch(&entries_[place.index], 1);
  }

  void Add(const Key<K>& key, std::uint64_t hash, Mass mass) {
    if (2 * (entries_.size() + 1) > places_.size()) Grow();
    std::size_t h = hash & mask_;
    for (;; h = (h + 1) & mask_) {
      Place& place = places_[h];
      if (place.generation != generation_) {
        if (entries_.size() == entries_.capacity())
          Hold(std::max<std::size_t>(16, 2 * entries_.size()));
        place = {static_cast<std::uint32_t>(entries_.size()), generation_};
        entries_.push_back({key, mass});
        return;
      }
      Entry& e = entries_[place.index];
      if (Same(e.key, key)) {
        e.mass += mass;
        return;
      }
    }
  }

  std::size_t Size() const { return entries_.size(); }
  const auto& States() const { return entries_; }
  // What the table holds in memory.
  std::size_t Bytes() const {
    return places_.size() * sizeof(Place) + entries_.capacity() * sizeof(Entry);
  }

 private:
  struct Place {
    std::uint32_t index;       // into the states
    std::uint32_t generation;  // the place is taken when it is the index's
  };

  // Word by word: the comparison of std::array calls memcmp.
  static bool Same(const Key<K>& a, const Key<K>& b) {
    for (int i = 0; i < K; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  static std::uint64_t Hash(const Key<K>& key) { return KeyHash<K>(key); }

  static std::string What(std::size_t states) {
    return "frontier method with " + std::to_string(states) + " states (" + std::to_string(K) +
           "-word keys)";
  }

  // This table and the other one of the sweep, about as large, count against the memory limit.
  void Check(std::size_t places, std::size_t states) const {
    CheckMemory(2 * (places * sizeof(Place) + states * sizeof(Entry)), What(entries_.size()));
    if (states >= std::numeric_limits<std::uint32_t>::max()) {
      throw RangeError(What(states) + ": more states than one table indexes");
    }
  }

  // Room for `states` states, their order kept.
  void Hold(std::size_t states) {
    Check(places_.size(), states);
    entries_.reserve(states);
  }

  // A fresh index of empty places, and room for `states` states.
  void Allocate(std::size_t capacity, std::size_t states) {
    Check(capacity, std::max(states, entries_.capacity()));
    places_.assign(capacity, Place{0, 0});
    generation_ = 1;
    mask_ = capacity - 1;
    if (entries_.capacity() < states) entries_.reserve(states);
  }

  // Twice the places, the states where they are.
  void Grow() {
    Allocate(2 * places_.size(), entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::size_t h = Hash(entries_[i].key) & mask_;
      while (places_[h].generation == generation_) h = (h + 1) & mask_;
      places_[h] = {static_cast<std::uint32_t>(i), generation_};
    }
  }

  std::vector<Entry, TableAllocator<Entry>> entries_;
  std::vector<Place, TableAllocator<Place>> places_;
  std::uint32_t generation_ = 0;
  std::size_t mask_ = 0;
};

// States on their way into a table: each one's place in the index is fetched into the cache
// when it comes, the state that place names half a batch later, and it is added a batch later,
// so the misses of the table overlap instead of following one another.
template <int K, typename Mass = long double>
class Batch {
 public:
  explicit Batch(StateTable<K, Mass>& table) : table_(&table) {}

  void Into(StateTable<K, Mass>& table) { table_ = &table; }

  void Put(const Key<K>& key, Mass mass) {
    Item& item = items_[next_];
    if (count_ == kSize) {
      table_->Add(item.key, item.hash, item.mass);
    } else {
      ++count_;
    }
    item = {key, table_->Prefetch(key), mass};
    if (count_ > kSize / 2) table_->PrefetchState(items_[(next_ + kSize / 2) % kSize].hash);
    next_ = (next_ + 1) % kSize;
  }

  void Flush() {
    for (int i = 0; i < count_; ++i) {
      const Item& item = items_[(next_ + kSize - count_ + i) % kSize];
      table_->Add(item.key, item.hash, item.mass);
    }
    count_ = 0;
    next_ = 0;
  }

 private:
  static constexpr int kSize = 16;
  struct Item {
    Key<K> key;
    std::uint64_t hash;
    Mass mass;
  };
  StateTable<K, Mass>* table_;
  std::array<Item, kSize> items_{};
  int count_ = 0, next_ = 0;
};

// Slots and labels of a state while a link is applied to it. Two temporary labels above the
// width mark nodes that enter with the link.
struct Layout {
  int slots = 0;  // the width
  int bits = 0;   // per label
};

template <int K>
void Unpack(const Key<K>& key, const Layout& layout, std::uint8_t* labels) {
  const std::uint64_t mask = (std::uint64_t{1} << layout.bits) - 1;
  int bit = 0;
  for (int s = 0; s < layout.slots; ++s, bit += layout.bits) {
    const int word = bit >> 6, offset = bit & 63;
    std::uint64_t value = key[word] >> offset;
    if (offset + layout.bits > 64) value |= key[word + 1] << (64 - offset);
    labels[s] = static_cast<std::uint8_t>(value & mask);
  }
}

template <int K>
Key<K> Pack(const std::uint8_t* labels, const Layout& layout, std::uint8_t* renumber) {
  std::memset(renumber, 0, static_cast<std::size_t>(layout.slots) + 3);
  std::uint8_t next = 0;
  Key<K> key{};
  int bit = 0;
  for (int s = 0; s < layout.slots; ++s, bit += layout.bits) {
    const std::uint8_t label = labels[s];
    if (label == 0) continue;
    if (renumber[label] == 0) renumber[label] = ++next;
    const std::uint64_t value = renumber[label];
    const int word = bit >> 6, offset = bit & 63;
    key[word] |= value << offset;
    if (offset + layout.bits > 64) key[word + 1] |= value >> (64 - offset);
  }
  return key;
}

// Everything the sweep needs about one link, worked out once.
struct Step {
  int slotA, slotB;
  bool entersA, entersB, leavesA, leavesB;
  long double p, q;  // reliability and failure probability
  bool lastLink;
};

std::vector<Step> PlanSteps(int n, int width, const std::vector<FrontierLink>& order) {
  const Lifetimes life = LifetimesOf(n, order);
  std::vector<int> slot(n + 1, -1);
  std::vector<char> used(static_cast<std::size_t>(width), 0);
  // The lowest free slot; the plan's width guarantees one.
  auto take = [&used] {
    const auto s = std::find(used.begin(), used.end(), 0);
    *s = 1;
    return static_cast<int>(s - used.begin());
  };
  std::vector<Step> steps;
  const int count = static_cast<int>(order.size());
  for (int i = 0; i < count; ++i) {
    const auto& link = order[i];
    Step step{};
    step.entersA = life.first[link.a] == i;
    step.entersB = life.first[link.b] == i;
    if (step.entersA) slot[link.a] = take();
    if (step.entersB) slot[link.b] = take();
    step.slotA = slot[link.a];
    step.slotB = slot[link.b];
    step.leavesA = life.last[link.a] == i;
    step.leavesB = life.last[link.b] == i;
    if (step.leavesA) used[step.slotA] = 0;
    if (step.leavesB) used[step.slotB] = 0;
    step.p = link.p;
    step.q = link.q;
    step.lastLink = i == count - 1;
    steps.push_back(step);
  }
  return steps;
}

// Removes the node in slot s from the frontier. False when its component is closed off:
// the state then either connects every node (it was the last one) or has failed.
bool Leave(std::uint8_t* labels, int slots, int s) {
  const std::uint8_t label = labels[s];
  labels[s] = 0;
  for (int t = 0; t < slots; ++t) {
    if (labels[t] == label) return true;
  }
  return false;
}

bool AnyOccupied(const std::uint8_t* labels, int slots) {
  for (int s = 0; s < slots; ++s) {
    if (labels[s]) return true;
  }
  return false;
}

// Keys of up to 16 words: 127 slots of 7 bits. A frontier that wide has more partitions than
// any memory holds unless the network is nearly a tree, which the reductions remove first.
constexpr int kMaxKeyWords = 16;
constexpr int kMaxKeyedWidth = 127;
constexpr int kMaxSlots = kMaxKeyedWidth;

template <int K>
bool Sweep(const std::vector<Step>& steps, const Layout& layout, RelValue& value, double x,
           FrontierStats& stats) {
  StateTable<K> current, next;
  current.Add(Key<K>{}, 1.0L);
  std::array<std::uint8_t, kMaxSlots> down{}, up{};
  std::array<std::uint8_t, kMaxSlots + 3> renumber{};
  const int slots = layout.slots;
  const auto fresh = static_cast<std::uint8_t>(slots + 1);
  // The three masses are each sums of non-negative terms: connected and failed keep their
  // relative precision however small they are, and connected + open bounds R from above.
  long double failed = 0, connected = 0, open = 1;
  std::uint64_t transitions = 0, peak = 1;
  Batch<K> pending(next);
  for (const Step& step : steps) {
    pending.Into(next);
    // Next holds about as many states as current; it grows where it needs more.
    next.Reserve(current.Size());
    open = 0;
    for (const auto& entry : current.States()) {
      if ((++transitions & 4095) == 0) PollStop();
      Unpack<K>(entry.key, layout, down.data());
      if (step.entersA) down[step.slotA] = fresh;
      if (step.entersB) down[step.slotB] = static_cast<std::uint8_t>(fresh + 1);
      std::memcpy(
          up.data(), down.data(),
          static_cast<std::size_t>(slots));  // the link works: its two components become one
      const std::uint8_t from = up[step.slotB], to = up[step.slotA];
      if (from != to) {
        for (int s = 0; s < slots; ++s) up[s] = up[s] == from ? to : up[s];
      }
      const long double mass = entry.mass;
      const long double outcomes[2] = {mass * step.q, mass * step.p};
      std::uint8_t* states[2] = {down.data(), up.data()};
      for (int o = 0; o < 2; ++o) {
        std::uint8_t* labels = states[o];
        bool stillOpen = true;
        if (step.leavesA) stillOpen = Leave(labels, slots, step.slotA);
        if (stillOpen && step.leavesB) stillOpen = Leave(labels, slots, step.slotB);
        if (stillOpen) {
          pending.Put(Pack<K>(labels, layout, renumber.data()), outcomes[o]);
          open += outcomes[o];
        } else if (step.lastLink && !AnyOccupied(labels, slots)) {
          connected += outcomes[o];
        } else {
          failed += outcomes[o];
        }
      }
    }
    pending.Flush();
    std::swap(current, next);
    peak = std::max<std::uint64_t>(peak, current.Size());
    // Even every open state connecting could not reach x. The sums err by far less than
    // 2^-40 of themselves, so a stop never comes from rounding; x = 0 never stops.
    if ((connected + open) * (1 + 0x1p-40L) < x) break;
  }
  stats.PeakStates = peak;
  stats.Transitions = transitions;
  if (!(connected >= x)) return false;
  value = {connected, failed};
  return true;
}

// ---- The sweep of a frontier of up to 15 nodes, in one word -------------------------------

// Slot s of the word is its 4 bits from bit 4 s: 0 when free, else 1 + the lowest slot of the
// node's component. The labels are thereby canonical without renumbering, and joining,
// entering and leaving are a few operations on the whole word.
namespace word {

constexpr int kMaxWidth = kMaxWordWidth;
constexpr std::uint64_t kLow = 0x1111111111111111ULL;   // the lowest bit of every slot
constexpr std::uint64_t kHigh = 0x8888888888888888ULL;  // the highest bit of every slot
constexpr std::uint64_t kRest = 0x7777777777777777ULL;  // the three lower bits of every slot

inline std::uint64_t LabelAt(std::uint64_t key, int s) { return (key >> (4 * s)) & 0xF; }

// Every slot holding `label` (not 0) as a mask of its four bits.
inline std::uint64_t SlotsOf(std::uint64_t key, std::uint64_t label) {
  const std::uint64_t t = key ^ (kLow * label);  // 0 in the slots that hold the label
  const std::uint64_t zero = ~(((t & kRest) + kRest) | t | kRest) & kHigh;
  return (zero >> 3) * 0xF;
}

inline std::uint64_t Relabel(std::uint64_t key, std::uint64_t slots, std::uint64_t label) {
  return (key & ~slots) | (kLow * label & slots);
}

// Removes the node in slot s. False when its component is closed off (as Leave above).
inline bool Leave(std::uint64_t& key, int s) {
  const std::uint64_t label = LabelAt(key, s);
  key &= ~(std::uint64_t{0xF} << (4 * s));
  if (label != static_cast<std::uint64_t>(s) + 1) return true;  // its first slot stays
  const std::uint64_t rest = SlotsOf(key, label);
  if (rest == 0) return false;
  // The next slot of the component becomes its first.
  key = Relabel(key, rest, static_cast<std::uint64_t>(std::countr_zero(rest) / 4 + 1));
  return true;
}

}  // namespace word

// Where an outcome of a link leads: a state of the next layer, or an end.
constexpr std::uint32_t kEndsConnected = 0xFFFFFFFFu;
constexpr std::uint32_t kEndsFailed = 0xFFFFFFFEu;

// The outcomes of a link on a state of the word sweep, failed then working: each a key of an
// open state, or an end. Where the link's ends are already joined both outcomes are one state
// (count 1; the second is left unset, see BothOutcomes).
struct WordOutcomes {
  std::uint64_t keys[2];
  std::uint32_t ends[2];  // 0 while open
  int count;
};

inline WordOutcomes Outcomes(const Step& step, std::uint64_t key) {
  if (step.entersA) key |= std::uint64_t(step.slotA + 1) << (4 * step.slotA);
  if (step.entersB) key |= std::uint64_t(step.slotB + 1) << (4 * step.slotB);
  const std::uint64_t a = word::LabelAt(key, step.slotA), b = word::LabelAt(key, step.slotB);
  WordOutcomes out{{key, key}, {0, 0}, a == b ? 1 : 2};
  if (a != b) out.keys[1] = word::Relabel(key, word::SlotsOf(key, std::max(a, b)), std::min(a, b));
  for (int o = 0; o < out.count; ++o) {
    std::uint64_t& state = out.keys[o];
    bool stillOpen = true;
    if (step.leavesA) stillOpen = word::Leave(state, step.slotA);
    if (stillOpen && step.leavesB) stillOpen = word::Leave(state, step.slotB);
    if (!stillOpen) out.ends[o] = step.lastLink && state == 0 ? kEndsConnected : kEndsFailed;
  }
  return out;
}

// Both outcomes, also where they are one state.
inline WordOutcomes BothOutcomes(const Step& step, std::uint64_t key) {
  WordOutcomes out = Outcomes(step, key);
  out.keys[1] = out.keys[out.count - 1];
  out.ends[1] = out.ends[out.count - 1];
  return out;
}

// One link applied to one state: `open(key, mass)` for each outcome that stays open, the
// others summed into connected or failed.
struct WordSums {
  long double failed = 0, connected = 0, open = 0;
  std::uint64_t transitions = 0;
};

template <typename Mass, typename Open>
inline void ApplyWord(const Step& step, std::uint64_t key, Mass mass, WordSums& sums, Open&& open) {
  if ((++sums.transitions & 4095) == 0) PollStop();
  const WordOutcomes out = Outcomes(step, key);
  const Mass p = static_cast<Mass>(step.p), q = static_cast<Mass>(step.q);
  // Ends already joined: working or not, the link leaves one state.
  const Mass outcomes[2] = {out.count == 1 ? mass * q + mass * p : mass * q, mass * p};
  for (int o = 0; o < out.count; ++o) {
    if (out.ends[o] == 0) {
      open(out.keys[o], outcomes[o]);
    } else if (out.ends[o] == kEndsConnected) {
      sums.connected += outcomes[o];
    } else {
      sums.failed += outcomes[o];
    }
  }
}

// The end of a sweep of one-word states: its figures, and R and 1 - R when R reaches x.
bool Finish(const WordSums& sums, std::uint64_t peak, double x, RelValue& value,
            FrontierStats& stats) {
  stats.PeakStates = peak;
  stats.Transitions = sums.transitions;
  if (!(sums.connected >= x)) return false;
  value = {sums.connected, sums.failed};
  return true;
}

// Whether the states' masses can be doubles: every mass is a sum of products of one p or q per
// link swept, each product (when not 0) at least the product of the smaller non-zero one of
// each link, which must stay far above the least double so that no term loses digits. Doubles
// halve the tables that the sweep streams through. A mass is a sum of non-negative terms, each
// rounded once per link, so its relative error grows with the links swept by a few units of
// 2^-53 each: sweeps of up to kDoubleSweepLinks links stay well inside 1e-13 relative; longer
// ones keep long doubles.
constexpr std::size_t kDoubleSweepLinks = 400;

bool DoubleMassesSuffice(const std::vector<Step>& steps) {
  if (steps.size() > kDoubleSweepLinks) return false;
  long double log2Least = 0;
  for (const Step& step : steps) {
    long double least = std::min(step.p, step.q);
    if (least == 0) least = std::max(step.p, step.q);
    if (least == 0) return false;
    log2Least += std::log2(least);
  }
  return log2Least > -900;
}

// Links are taken two at a time: the states between the two are never stored, which saves a
// pass over a table for every other link (on a grid, the two links that bring a node in).
template <typename Mass>
bool SweepWord(const std::vector<Step>& steps, RelValue& value, double x, FrontierStats& stats) {
  StateTable<1, Mass> current, next;
  current.Add(Key<1>{}, Mass{1});
  WordSums sums;
  sums.open = 1;
  std::uint64_t peak = 1;
  Batch<1, Mass> pending(next);
  // The open mass only serves the early stop: without a required value it is not summed.
  const bool early = x > 0;
  for (std::size_t s = 0; s < steps.size(); s += 2) {
    pending.Into(next);
    next.Reserve(current.Size());
    sums.open = 0;
    const auto store = [&](std::uint64_t key, Mass mass) {
      pending.Put(Key<1>{key}, mass);
      if (early) sums.open += mass;
    };
    for (const auto& entry : current.States()) {
      if (s + 1 == steps.size()) {
        ApplyWord(steps[s], entry.key[0], entry.mass, sums, store);
        continue;
      }
      ApplyWord(steps[s], entry.key[0], entry.mass, sums, [&](std::uint64_t key, Mass mass) {
        ApplyWord(steps[s + 1], key, mass, sums, store);
      });
    }
    pending.Flush();
    std::swap(current, next);
    peak = std::max<std::uint64_t>(peak, current.Size());
    if (early && (sums.connected + sums.open) * (1 + 0x1p-40L) < x) break;
  }
  return Finish(sums, peak, x, value, stats);
}

// The sweep of SweepWord for a large number of states, split into parts by the top bits of
// their keys' hash, each part its own table. A pair of links is applied in two phases: each
// part of the states before it is swept on its own, its outcomes appended to one run per part
// of the states after it; then each part after it takes its runs in the order of the parts
// they came from. The tasks of a phase are independent, so the threads of the evaluation share
// them, and every sum is made in the same order whatever their number: the answer does not
// depend on it. Single-threaded the parts help too, each table being small enough to stay
// in the cache while it is filled.
template <typename Mass>
bool SweepWordParts(const std::vector<Step>& steps, RelValue& value, double x,
                    FrontierStats& stats) {
  constexpr std::size_t kParts = 16;
  const auto partOf = [](std::uint64_t key) {
    return static_cast<std::size_t>(KeyHash<1>(Key<1>{key}) >> 60);
  };
  using Run = std::vector<std::pair<std::uint64_t, Mass>>;
  std::vector<StateTable<1, Mass>> current(kParts), next(kParts);
  std::vector<Run> runs(kParts * kParts);  // runs[from * kParts + to]
  std::vector<WordSums> partSums(kParts);
  current[partOf(0)].Add(Key<1>{}, Mass{1});
  WordSums sums;
  sums.open = 1;
  std::uint64_t peak = 1;
  const bool early = x > 0;  // the open mass only serves the early stop
  WorkerPool pool(EvaluationThreads());
  const auto nothing = [](std::size_t) {};
  for (std::size_t s = 0; s < steps.size(); s += 2) {
    const bool single = s + 1 == steps.size();
    pool.Run(
        kParts,
        [&](std::size_t from) {
          WordSums local;
          Run* out = &runs[from * kParts];
          for (std::size_t to = 0; to < kParts; ++to) out[to].clear();
          const auto store = [&](std::uint64_t key, Mass mass) {
            out[partOf(key)].emplace_back(key, mass);
            if (early) local.open += mass;
          };
          for (const auto& entry : current[from].States()) {
            if (single) {
              ApplyWord(steps[s], entry.key[0], entry.mass, local, store);
              continue;
            }
            ApplyWord(steps[s], entry.key[0], entry.mass, local, [&](std::uint64_t key, Mass mass) {
              ApplyWord(steps[s + 1], key, mass, local, store);
            });
          }
          partSums[from] = local;
        },
        nothing);
    sums.open = 0;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < kParts; ++i) {
      sums.connected += partSums[i].connected;
      sums.failed += partSums[i].failed;
      sums.open += partSums[i].open;
      sums.transitions += partSums[i].transitions;
      bytes += current[i].Bytes() + next[i].Bytes();
    }
    for (const Run& run : runs) bytes += run.capacity() * sizeof(typename Run::value_type);
    CheckMemory(bytes, "frontier method with " + std::to_string(peak) + " states");
    pool.Run(
        kParts,
        [&](std::size_t to) {
          next[to].Reserve(current[to].Size());
          Batch<1, Mass> pending(next[to]);
          for (std::size_t from = 0; from < kParts; ++from) {
            for (const auto& [key, mass] : runs[from * kParts + to]) pending.Put(Key<1>{key}, mass);
          }
          pending.Flush();
        },
        nothing);
    std::swap(current, next);
    std::uint64_t size = 0;
    for (const auto& part : current) size += part.Size();
    peak = std::max<std::uint64_t>(peak, size);
    if (early && (sums.connected + sums.open) * (1 + 0x1p-40L) < x) break;
  }
  return Finish(sums, peak, x, value, stats);
}

}  // namespace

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
  CheckFailures(G);
  const int n = NodeCount(G);
  if (n <= 1 || !IsConnected(G)) return FrontierRel(G, FrontierPlan{}, value, x, stats);
  return FrontierRel(G, PlanFrontier(G), value, x, stats);
}

bool PlannedFrontierRel(const Graph& G, const FrontierPlan& plan, RelValue& value, double x) {
  value = RelValue{};
  CheckNetwork(G);
  CheckFailures(G);
  // A plan made for a network without links or in pieces has no order: the sweep needs none.
  if (plan.order.empty()) return FrontierRel(G, value, x);
  return FrontierRel(G, plan, value, x);
}

bool FrontierRel(const Graph& G, const FrontierPlan& plan, RelValue& value, double x,
                 FrontierStats* stats, FrontierKeys keys) {
  value = RelValue{};
  const int n = NodeCount(G);
  if (n <= 1 || !IsConnected(G)) {
    const RelValue whole = n <= 1 ? RelValue{1, 0} : RelValue{0, 1};
    if (!(whole.R >= x)) return false;
    value = whole;
    return true;
  }
  const Layout layout{plan.width, LabelBits(plan.width)};
  const int words = KeyWords(plan.width);
  if (plan.width > kMaxKeyedWidth || words > kMaxKeyWords) {
    throw RangeError("frontier method: the network's frontier is " + std::to_string(plan.width) +
                     " nodes wide, above the " + std::to_string(kMaxKeyedWidth) +
                     " its states can be keyed with");
  }
  const std::vector<Step> steps = PlanSteps(n, plan.width, plan.order);
  FrontierStats local;
  local.Width = plan.width;
  bool reached = false;
  if (keys == FrontierKeys::Fastest && plan.width <= word::kMaxWidth) {
    const bool parts = plan.predictedWork >= kFrontierPartsFromWork;
    if (DoubleMassesSuffice(steps)) {
      reached = parts ? SweepWordParts<double>(steps, value, x, local)
                      : SweepWord<double>(steps, value, x, local);
    } else {
      reached = parts ? SweepWordParts<long double>(steps, value, x, local)
                      : SweepWord<long double>(steps, value, x, local);
    }
    if (stats) *stats = local;
    return reached;
  }
  switch (words) {
    case 1:
      reached = Sweep<1>(steps, layout, value, x, local);
      break;
    case 2:
      reached = Sweep<2>(steps, layout, value, x, local);
      break;
    case 3:
      reached = Sweep<3>(steps, layout, value, x, local);
      break;
    case 4:
      reached = Sweep<4>(steps, layout, value, x, local);
      break;
    case 5:
    case 6:
      reached = Sweep<6>(steps, layout, value, x, local);
      break;
    case 7:
    case 8:
      reached = Sweep<8>(steps, layout, value, x, local);
      break;
    default:
      reached = Sweep<16>(steps, layout, value, x, local);
      break;
  }
  if (stats) *stats = local;
  return reached;
}

namespace {

// ---- Both states of every link: a sweep forward and one backward ---------------------------

constexpr std::size_t kMostLayerStates = 0xFFFFFFF0u;

// The states of one layer by key. A key of up to 15 slots leaves the top four bits 0, so a
// key with every bit set marks a free place.
class LayerIndex {
 public:
  // Empty, with room for the next layer of a layer of `states` states (at most twice as many).
  void Reset(std::size_t states) {
    std::size_t capacity = 16;
    while (capacity < 4 * states) capacity *= 2;
    // Filled a part at a time, the stop signal polled in between: a large index takes a while.
    constexpr std::size_t kPart = std::size_t{1} << 20;
    keys_.clear();
    keys_.reserve(capacity);
    index_.reserve(capacity);
    while (keys_.size() < capacity) {
      keys_.insert(keys_.end(), std::min(kPart, capacity - keys_.size()), kFree);
      index_.resize(std::max(index_.size(), keys_.size()));
      PollStop();
    }
    mask_ = capacity - 1;
    size_ = 0;
  }

  // The state's index in the layer; a new key takes the next one (added then set).
  std::uint32_t Find(std::uint64_t key, bool& added) {
    if (2 * (size_ + 1) > keys_.size()) Grow();
    std::size_t h = Mix(key) & mask_;
    while (keys_[h] != kFree) {
      if (keys_[h] == key) {
        added = false;
        return index_[h];
      }
      h = (h + 1) & mask_;
    }
    keys_[h] = key;
    index_[h] = size_;
    added = true;
    return size_++;
  }

  std::size_t Bytes() const {
    return keys_.capacity() * sizeof(std::uint64_t) + index_.capacity() * sizeof(std::uint32_t);
  }
  // What Reset(states) allocates at most (the blocks it may replace still held meanwhile).
  static std::size_t BytesFor(std::size_t states) {
    std::size_t capacity = 16;
    while (capacity < 4 * states) capacity *= 2;
    return capacity * (sizeof(std::uint64_t) + sizeof(std::uint32_t));
  }

 private:
  static constexpr std::uint64_t kFree = ~std::uint64_t{0};

  static std::uint64_t Mix(std::uint64_t key) { return KeyHash<1>(Key<1>{key}); }

  void Grow() {
    std::vector<std::uint64_t> keys(2 * keys_.size(), kFree);
    std::vector<std::uint32_t> index(keys.size());
    const std::size_t mask = keys.size() - 1;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == kFree) continue;
      std::size_t h = Mix(keys_[i]) & mask;
      while (keys[h] != kFree) h = (h + 1) & mask;
      keys[h] = keys_[i];
      index[h] = index_[i];
    }
    keys_ = std::move(keys);
    index_ = std::move(index);
    mask_ = keys_.size() - 1;
  }

  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> index_;
  std::size_t mask_ = 0;
  std::uint32_t size_ = 0;
};

// The states met before one link: each one's probability, and where its two outcomes lead.
struct Layer {
  std::vector<long double> mass;
  std::vector<std::uint32_t> down, up;
};

// The forward sweep: every layer, and the mass that failed (or was lost) before each link.
// False when the layers would pass the memory limit.
bool Forward(const std::vector<Step>& steps, const std::vector<long double>& lost,
             std::vector<Layer>& layers, std::vector<long double>& failedBefore) {
  layers.assign(steps.size() + 1, Layer{});
  failedBefore.assign(steps.size() + 1, 0);
  layers[0].mass = {1.0L};
  std::vector<std::uint64_t> keys{0}, nextKeys;
  LayerIndex index;
  std::size_t bytes = 0;
  std::uint64_t transitions = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    Layer& layer = layers[i];
    std::vector<long double>& next = layers[i + 1].mass;
    const std::size_t count = keys.size();
    layer.down.resize(count);
    layer.up.resize(count);
    index.Reset(count);
    nextKeys.clear();
    long double failed = 0, gone = 0;
    for (std::size_t s = 0; s < count; ++s) {
      if ((++transitions & 4095) == 0) PollStop();
      const WordOutcomes out = BothOutcomes(step, keys[s]);
      const long double mass = layer.mass[s];
      const long double masses[2] = {mass * step.q, mass * step.p};
      std::uint32_t* leads[2] = {&layer.down[s], &layer.up[s]};
      for (int o = 0; o < 2; ++o) {
        if (out.ends[o] != 0) {
          *leads[o] = out.ends[o];
          if (out.ends[o] == kEndsFailed) failed += masses[o];
          continue;
        }
        bool added = false;
        const std::uint32_t at = index.Find(out.keys[o], added);
        if (added) {
          nextKeys.push_back(out.keys[o]);
          next.push_back(0);
        }
        next[at] += masses[o];
        *leads[o] = at;
      }
      gone += mass * lost[i];
    }
    failedBefore[i + 1] = failedBefore[i] + failed + gone;
    keys.swap(nextKeys);
    // Every layer so far, and the backward sweep's two values for the two largest.
    bytes += count * (sizeof(long double) + 2 * sizeof(std::uint32_t));
    const std::size_t held = bytes + next.size() * (sizeof(long double) + sizeof(std::uint64_t)) +
                             index.Bytes() + 4 * std::max(count, next.size()) * sizeof(long double);
    if (held > MemoryLimit() || next.size() > kMostLayerStates) return false;
  }
  return true;
}

// The backward sweep, each link's conditionals found on the way.
void Backward(const std::vector<Step>& steps, const std::vector<long double>& lost,
              const std::vector<Layer>& layers, const std::vector<long double>& failedBefore,
              std::vector<LinkConditionals>& out) {
  out.assign(steps.size(), LinkConditionals{});
  // Per state of the layer after the link: its probability of ending connected, and not.
  std::vector<long double> afterR, afterU, beforeR, beforeU;
  std::uint64_t transitions = 0;
  for (std::size_t i = steps.size(); i-- > 0;) {
    const Step& step = steps[i];
    const Layer& layer = layers[i];
    const std::size_t count = layer.mass.size();
    beforeR.assign(count, 0);
    beforeU.assign(count, 0);
    const auto ends = [&](std::uint32_t lead) -> std::pair<long double, long double> {
      if (lead == kEndsConnected) return {1.0L, 0.0L};
      if (lead == kEndsFailed) return {0.0L, 1.0L};
      return {afterR[lead], afterU[lead]};
    };
    long double upR = 0, upU = 0, downR = 0, downU = 0, gap = 0;
    for (std::size_t s = 0; s < count; ++s) {
      if ((++transitions & 4095) == 0) PollStop();
      const auto [rDown, uDown] = ends(layer.down[s]);
      const auto [rUp, uUp] = ends(layer.up[s]);
      beforeR[s] = step.q * rDown + step.p * rUp;
      beforeU[s] = step.q * uDown + step.p * uUp + lost[i];
      const long double mass = layer.mass[s];
      upR += mass * rUp;
      upU += mass * uUp;
      downR += mass * rDown;
      downU += mass * uDown;
      // The working link can only help: the difference on the side of the smaller values,
      // where it keeps its digits; below 0 it is rounding.
      const long double d = rDown <= 0.5L ? rUp - rDown : uDown - uUp;
      gap += mass * std::max(0.0L, d);
    }
    out[i] = {{upR, failedBefore[i] + upU}, {downR, failedBefore[i] + downU}, gap};
    afterR.swap(beforeR);
    afterU.swap(beforeU);
  }
}

}  // namespace

Graph DistinctPairs(int n, const std::vector<ConditionedLink>& links) {
  std::vector<std::vector<int>> neighbours(static_cast<std::size_t>(n) + 1);
  for (const ConditionedLink& link : links) {
    neighbours[static_cast<std::size_t>(link.a)].push_back(link.b);
    neighbours[static_cast<std::size_t>(link.b)].push_back(link.a);
  }
  Graph simple;
  simple.Start.assign(1, 0);
  for (std::size_t v = 1; v < neighbours.size(); ++v) {
    std::vector<int>& run = neighbours[v];
    std::sort(run.begin(), run.end());
    run.erase(std::unique(run.begin(), run.end()), run.end());
    for (const int w : run) simple.Adj.push_back(static_cast<std::uint16_t>(w));
    simple.Start.push_back(static_cast<std::uint16_t>(simple.Adj.size()));
  }
  simple.Pr.assign(simple.Adj.size(), 0.5);
  return simple;
}

bool FrontierConditionals(int n, const std::vector<ConditionedLink>& links,
                          std::vector<LinkConditionals>& out) {
  out.clear();
  if (n < 2 || links.empty()) return false;
  // The order is planned on the distinct pairs; parallel links follow one another.
  std::vector<std::vector<int>> between;  // links of each distinct pair
  std::vector<std::pair<int, int>> pairs;
  {
    std::vector<std::pair<std::pair<int, int>, int>> sorted;
    for (std::size_t i = 0; i < links.size(); ++i) {
      const auto [a, b] = std::minmax(links[i].a, links[i].b);
      if (a < 1 || b > n || a == b) return false;
      sorted.push_back({{a, b}, static_cast<int>(i)});
    }
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [pair, i] : sorted) {
      if (pairs.empty() || pairs.back() != pair) {
        pairs.push_back(pair);
        between.emplace_back();
      }
      between.back().push_back(i);
    }
  }
  const Graph simple = DistinctPairs(n, links);
  if (!IsConnected(simple)) return false;
  const FrontierPlan simplePlan = PlanFrontier(simple);
  std::vector<FrontierLink> order;
  std::vector<int> linkAt;  // the link at each place of the order
  for (const FrontierLink& link : simplePlan.order) {
    const auto pair = std::minmax(link.a, link.b);
    const auto at = std::lower_bound(pairs.begin(), pairs.end(), std::pair<int, int>(pair));
    for (const int i : between[static_cast<std::size_t>(at - pairs.begin())]) {
      order.push_back({links[i].a, links[i].b, 0.5, 0.5});
      linkAt.push_back(i);
    }
  }
  const FrontierPlan plan = PlanOf(n, order);
  if (plan.width > word::kMaxWidth || order.size() != links.size()) return false;
  std::vector<Step> steps = PlanSteps(n, plan.width, plan.order);
  std::vector<long double> lost(steps.size());
  for (std::size_t s = 0; s < steps.size(); ++s) {
    const ConditionedLink& link = links[static_cast<std::size_t>(linkAt[s])];
    steps[s].p = link.p;
    steps[s].q = link.q;
    lost[s] = link.lost;
  }
  std::vector<Layer> layers;
  std::vector<long double> failedBefore;
  if (!Forward(steps, lost, layers, failedBefore)) return false;
  std::vector<LinkConditionals> inOrder;
  Backward(steps, lost, layers, failedBefore, inOrder);
  out.resize(links.size());
  for (std::size_t s = 0; s < steps.size(); ++s)
    out[static_cast<std::size_t>(linkAt[s])] = inOrder[s];
  return true;
}

namespace {

// ---- Counting the connected spanning subnetworks ----------------------------------------

// One state of the counting sweep: its counts by failed links lowest..highest, each of a
// layer's limbs, from offset in the layer's pool. An outcome past the failures a connected
// network allows is dropped.
struct CountedState {
  std::uint32_t lowest = 0, highest = 0;
  std::size_t offset = 0;
};

constexpr std::uint32_t kDropped = 0xFFFFFFFDu;

// A count is held in limbs of 56 bits, each in a 64-bit word, and its carries are left for
// later: 255 counts of normalized limbs add up without overflowing a word, so the additions
// of a layer are plain additions of word arrays, and a state's limbs are carried on when the
// next layer reads them (or on its 255th addition).
constexpr int kLimbBits = 56;
constexpr std::uint64_t kLimbMask = (std::uint64_t{1} << kLimbBits) - 1;
constexpr int kAdditionsBeforeCarry = 255;

// Limbs of a count below 2^bits.
int CountLimbs(int bits) { return std::max(1, (bits + kLimbBits - 1) / kLimbBits); }

// A state's counts lie limb by limb: its lowest limbs of every count, then the next limbs,
// and so on, so that carrying and adding run along whole rows of words.

// Carries every limb of `counts` counts over into the next one. The counts fit their limbs:
// they count subsets of the links met.
void Carry(std::uint64_t* at, std::size_t counts, int limbs) {
  for (int l = 0; l + 1 < limbs; ++l, at += counts) {  // one limb is below 2^56 whole
    std::uint64_t* above = at + counts;
    for (std::size_t c = 0; c < counts; ++c) {
      above[c] += at[c] >> kLimbBits;
      at[c] &= kLimbMask;
    }
  }
}

// The first `taken` of the counts at source (sourceCounts counts of limbsIn limbs) added,
// without carrying, into those at target from count `shift` on (targetCounts counts of
// limbsOut >= limbsIn limbs).
void AddCounts(std::uint64_t* target, std::size_t targetCounts, std::size_t shift,
               const std::uint64_t* source, std::size_t sourceCounts, std::size_t taken,
               int limbsIn) {
  for (int l = 0; l < limbsIn; ++l, target += targetCounts, source += sourceCounts) {
    std::uint64_t* into = target + shift;
    for (std::size_t c = 0; c < taken; ++c) into[c] += source[c];
  }
}

// Count `at` of `counts` carried counts as little-endian 64-bit words.
std::vector<std::uint64_t> AsWords(const std::uint64_t* limbs, std::size_t counts, std::size_t at,
                                   int limbCount, int words) {
  std::vector<std::uint64_t> out(static_cast<std::size_t>(words), 0);
  for (int l = 0; l < limbCount; ++l) {
    const std::uint64_t limb = limbs[static_cast<std::size_t>(l) * counts + at];
    const int bit = l * kLimbBits, word = bit / 64, offset = bit % 64;
    if (word < words) out[static_cast<std::size_t>(word)] |= limb << offset;
    if (offset + kLimbBits > 64 && word + 1 < words) {
      out[static_cast<std::size_t>(word) + 1] |= limb >> (64 - offset);
    }
  }
  return out;
}

// Bytes of a vector's block.
template <typename V>
std::size_t BlockBytes(const V& v) {
  return v.capacity() * sizeof(typename V::value_type);
}

// The allocator of the counts' pools: TableAllocator's pages, and words left as they are when
// a pool grows (each state's counts are cleared when its first outcome comes), so that growing
// one writes nothing.
template <typename T>
struct PoolAllocator : TableAllocator<T> {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = PoolAllocator<U>;
  };
  PoolAllocator() = default;
  template <typename U>
  PoolAllocator(const PoolAllocator<U>&) {}  // NOLINT: converting, as allocators are

  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const PoolAllocator<U>&) const {
    return true;
  }
};

// Bytes of a block of the counts' pools as TableAllocator takes them: whole 2 MiB pages from
// one page on.
std::size_t PoolBytes(std::size_t words) {
  constexpr std::size_t kPage = std::size_t{1} << 21;
  const std::size_t bytes = words * sizeof(std::uint64_t);
  return bytes >= kPage ? (bytes + kPage - 1) / kPage * kPage : bytes;
}

// Word operations (limbs added or carried) between two polls of the stop signal: about a
// millisecond.
constexpr std::uint64_t kCountWorkPerPoll = std::uint64_t{1} << 20;

}  // namespace

CountsPrediction PredictCounts(int n, const FrontierPlan& plan) {
  CountsPrediction out;
  const std::vector<FrontierLink>& order = plan.order;
  const int m = static_cast<int>(order.size());
  const Lifetimes life = LifetimesOf(n, order);
  const std::vector<double> bell = BellNumbers(plan.width);
  const int mostFailures = std::max(0, m - n + 1);
  // The words a state carries after `links` links, `met` nodes met and `open` of them in the
  // frontier: a count per number of failures it may have had, each of the limbs 2^links needs.
  // Every node met is in a component with a node still open, so the working links join the
  // nodes met into at most `open` components: met - open of them work at least.
  const auto carried = [mostFailures](int links, int met, int open) {
    const int failures = std::min({links, links - met + open, mostFailures});
    return (std::max(failures, 0) + 1.0) * CountLimbs(links);
  };
  int active = 0, met = 0;
  double states = 1, before = carried(0, 0, 0);
  for (int i = 0; i < m; ++i) {
    for (int v : {order[i].a, order[i].b}) {
      active += life.first[v] == i;
      met += life.first[v] == i;
    }
    for (int v : {order[i].a, order[i].b}) active -= life.last[v] == i;
    const double next = std::min(2 * states, bell[active]);
    const double after = carried(i + 1, met, active);
    out.states += states;
    out.words += states * before;
    out.peakBytes = std::max(out.peakBytes, 8 * (states * before + next * after));
    states = next;
    before = after;
  }
  return out;
}

bool FrontierSpanningCounts(const Graph& G, std::vector<std::vector<std::uint64_t>>& counts,
                            int& width) {
  counts.clear();
  width = 0;
  if (NodeCount(G) < 2 || !IsConnected(G)) return false;
  return FrontierSpanningCounts(G, PlanFrontier(G, word::kMaxWidth), counts, width);
}

bool FrontierSpanningCounts(const Graph& G, const FrontierPlan& plan,
                            std::vector<std::vector<std::uint64_t>>& counts, int& width) {
  counts.clear();
  width = 0;
  const int n = NodeCount(G), m = LinkCount(G);
  if (n < 2 || !IsConnected(G) || static_cast<int>(plan.order.size()) != m) return false;
  width = plan.width;
  if (plan.width > word::kMaxWidth) return false;
  const std::vector<Step> steps = PlanSteps(n, plan.width, plan.order);
  // A connected spanning subnetwork keeps n - 1 links at least: at most m - n + 1 fail.
  const auto mostFailures = static_cast<std::uint32_t>(m - n + 1);
  const int finalLimbs = CountLimbs(m);
  const std::size_t totalCounts = mostFailures + 1;  // by failed links
  std::vector<std::uint64_t> total(totalCounts * static_cast<std::size_t>(finalLimbs), 0);
  std::vector<std::uint64_t> keys{0}, nextKeys;
  std::vector<CountedState> states{CountedState{}}, nextStates;
  // The pools grow with room to spare and keep their memory from layer to layer.
  using Pool = std::vector<std::uint64_t, PoolAllocator<std::uint64_t>>;
  Pool pool{1}, nextPool;
  std::vector<std::uint32_t> down, up;
  // Per next state: 0 before its first outcome, then 1 + the additions since its last carry.
  std::vector<std::uint8_t> additions;
  LayerIndex index;
  // Everything the sweep holds, block by block; it is checked against the memory limit before
  // each block grows, with the block it replaces still counted. A pool counts the words it has
  // used (its size only grows until the block is replaced): the room beyond them is only
  // reserved, the system gives it no memory until it is written.
  const auto held = [&] {
    return BlockBytes(total) + BlockBytes(keys) + BlockBytes(nextKeys) + BlockBytes(states) +
           BlockBytes(nextStates) + PoolBytes(pool.size()) + PoolBytes(nextPool.size()) +
           BlockBytes(down) + BlockBytes(up) + BlockBytes(additions) + index.Bytes();
  };
  const auto check = [](std::size_t bytes, std::size_t stateCount) {
    CheckMemory(bytes, "the reliability polynomial by the frontier (" + std::to_string(stateCount) +
                           " states with their counts)");
  };
  // The more of a growth of v to `want` elements, the old block held while the new one fills.
  const auto growth = [](const auto& v, std::size_t want) {
    return want > v.capacity() ? want * sizeof(v[0]) : std::size_t{0};
  };
  std::uint64_t work = 0;
  const auto worked = [&work](std::uint64_t words) {
    work += words;
    if (work >= kCountWorkPerPoll) {
      work = 0;
      PollStop();
    }
  };
  int limbs = 1;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    PollStop();
    const Step& step = steps[i];
    // After i + 1 links a count is below 2^(i + 1).
    const int nextLimbs = std::min(finalLimbs, CountLimbs(static_cast<int>(i) + 1));
    const std::size_t count = keys.size(), most = 2 * count;  // at most two outcomes each
    check(held() + growth(nextKeys, most) + growth(nextStates, most) + growth(down, count) +
              growth(up, count) + growth(additions, most) + LayerIndex::BytesFor(count),
          count);
    nextKeys.clear();
    nextStates.clear();
    nextKeys.reserve(most);
    nextStates.reserve(most);
    additions.reserve(most);
    down.resize(count);
    up.resize(count);
    index.Reset(count);
    // Where each outcome goes, and the failures each next state can have.
    for (std::size_t s = 0; s < count; ++s) {
      worked(8);
      const WordOutcomes out = BothOutcomes(step, keys[s]);
      const CountedState& state = states[s];
      std::uint32_t* leads[2] = {&down[s], &up[s]};
      for (int o = 0; o < 2; ++o) {
        const std::uint32_t lowest = state.lowest + (o == 0 ? 1 : 0);
        if (out.ends[o] != 0 || lowest > mostFailures) {
          *leads[o] = lowest > mostFailures ? kDropped : out.ends[o];
          continue;
        }
        const std::uint32_t highest = std::min(state.highest + (o == 0 ? 1 : 0), mostFailures);
        bool added = false;
        const std::uint32_t at = index.Find(out.keys[o], added);
        if (added) {
          nextKeys.push_back(out.keys[o]);
          nextStates.push_back({lowest, highest, 0});
        } else {
          CountedState& next = nextStates[at];
          next.lowest = std::min(next.lowest, lowest);
          next.highest = std::max(next.highest, highest);
        }
        *leads[o] = at;
      }
    }
    std::size_t size = 0;
    for (CountedState& next : nextStates) {
      next.offset = size;
      size += static_cast<std::size_t>(next.highest - next.lowest + 1) * nextLimbs;
    }
    // A state's counts are cleared when its first outcome comes, while they are in the cache.
    if (nextPool.capacity() < size) {
      // The old block goes before a larger one, with room to spare, comes.
      Pool().swap(nextPool);
      nextPool.reserve(size + size / 2);
    }
    if (nextPool.size() < size) {
      check(held() - PoolBytes(nextPool.size()) + PoolBytes(size), nextStates.size());
      nextPool.resize(size);
    }
    additions.assign(nextStates.size(), 0);
    for (std::size_t s = 0; s < count; ++s) {
      const CountedState& state = states[s];
      std::uint64_t* source = pool.data() + state.offset;
      const std::size_t sourceCounts = state.highest - state.lowest + 1;
      worked(16 + 3 * sourceCounts * static_cast<std::size_t>(limbs));
      Carry(source, sourceCounts, limbs);  // left over from its own layer
      const std::uint32_t leads[2] = {down[s], up[s]};
      for (int o = 0; o < 2; ++o) {
        const std::uint32_t lead = leads[o];
        if (lead == kDropped || lead == kEndsFailed) continue;
        const std::uint32_t lowest = state.lowest + (o == 0 ? 1 : 0);
        const std::uint32_t highest = std::min(state.highest + (o == 0 ? 1 : 0), mostFailures);
        const std::size_t taken = highest - lowest + 1;
        if (lead == kEndsConnected) {
          AddCounts(total.data(), totalCounts, lowest, source, sourceCounts, taken, limbs);
          Carry(total.data(), totalCounts, finalLimbs);
          worked(totalCounts * static_cast<std::size_t>(finalLimbs));
          continue;
        }
        const CountedState& next = nextStates[lead];
        const std::size_t targetCounts = next.highest - next.lowest + 1;
        std::uint64_t* into = nextPool.data() + next.offset;
        if (additions[lead] == 0) {
          std::fill(into, into + targetCounts * static_cast<std::size_t>(nextLimbs), 0);
        } else if (additions[lead] == kAdditionsBeforeCarry) {
          Carry(into, targetCounts, nextLimbs);
          additions[lead] = 1;
        }
        ++additions[lead];
        AddCounts(into, targetCounts, lowest - next.lowest, source, sourceCounts, taken, limbs);
      }
    }
    keys.swap(nextKeys);
    states.swap(nextStates);
    pool.swap(nextPool);
    limbs = nextLimbs;
  }
  // The sweep's tables go before the counts come.
  Pool().swap(pool);
  Pool().swap(nextPool);
  // N_k: the subnetworks of m - k failed links, each in the words it needs.
  counts.assign(static_cast<std::size_t>(m) + 1, {});
  const int words = std::max(1, (m + 63) / 64);
  CheckMemory(held() + BlockBytes(counts) + totalCounts * static_cast<std::size_t>(words) * 8,
              "the reliability polynomial's counts");
  for (std::uint32_t f = 0; f <= mostFailures; ++f) {
    worked(static_cast<std::uint64_t>(finalLimbs) * 4);
    std::vector<std::uint64_t> value = AsWords(total.data(), totalCounts, f, finalLimbs, words);
    while (!value.empty() && value.back() == 0) value.pop_back();
    value.shrink_to_fit();
    counts[static_cast<std::size_t>(m) - f] = std::move(value);
  }
  return true;
}

}  // namespace netrel
