#include "reliability/internal/TerminalSweep.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "support/Errors.h"
#include "support/Stop.h"

namespace netrel {

namespace {

// The order of the sweep: from a node of the lowest degree, each next node the one with the
// most neighbours placed already (then the fewest still to come, then the lowest number), so
// that open nodes close soon. O(m log n).
std::vector<int> SweepOrder(const Graph& G) {
  const int n = NodeCount(G);
  std::vector<int> placedNeighbours(n + 1, 0), toCome(n + 1, 0);
  std::vector<bool> placed(n + 1, false);
  using Key = std::tuple<int, int, int>;  // (-placed neighbours, to come, node)
  std::set<Key> waiting;
  for (int v = 1; v <= n; ++v) {
    toCome[v] = Degree(G, v);
    waiting.insert({0, toCome[v], v});
  }
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(n));
  while (!waiting.empty()) {
    const int v = std::get<2>(*waiting.begin());
    waiting.erase(waiting.begin());
    placed[v] = true;
    order.push_back(v);
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const int w = G.Adj[k];
      if (placed[w]) continue;
      waiting.erase({-placedNeighbours[w], toCome[w], w});
      ++placedNeighbours[w];
      --toCome[w];
      waiting.insert({-placedNeighbours[w], toCome[w], w});
    }
  }
  return order;
}

// A state: the component of each open node (by position) and, per component, whether it
// holds a terminal, as bytes: labels in order of first appearance, then the marks.
struct State {
  std::vector<std::uint8_t> label;
  std::vector<std::uint8_t> mark;
};

State Decode(const std::string& key, std::size_t open) {
  State s;
  s.label.assign(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(open));
  s.mark.assign(key.begin() + static_cast<std::ptrdiff_t>(open), key.end());
  return s;
}

std::string Encode(const State& s) {
  std::uint8_t renamed[256];
  std::fill(std::begin(renamed), std::end(renamed), std::uint8_t{255});
  std::string key(s.label.size(), '\0');
  std::string marks;
  for (std::size_t i = 0; i < s.label.size(); ++i) {
    std::uint8_t& name = renamed[s.label[i]];
    if (name == 255) {
      name = static_cast<std::uint8_t>(marks.size());
      marks.push_back(static_cast<char>(s.mark[s.label[i]]));
    }
    key[i] = static_cast<char>(name);
  }
  return key + marks;
}

// The memory malloc takes for a block of `bytes`: a header of 8 bytes, sizes in steps of 16,
// at least 32.
std::size_t Block(std::size_t bytes) {
  return std::max<std::size_t>(32, (bytes + 8 + 15) / 16 * 16);
}

// The probability of each state; the ends add to R and 1 - R.
struct MassPolicy {
  using Value = long double;
  long double R = 0, U = 0;
  Value Works(const Value& v, double p) const { return v * p; }
  Value Fails(const Value& v, double q) const { return v * q; }
  // Adds v into `into`; the memory that `into` holds more than before (none here).
  std::ptrdiff_t Add(Value& into, const Value& v) const {
    into += v;
    return 0;
  }
  void Success(const Value& v) { R += v; }
  void Failure(const Value& v) { U += v; }
  // The memory a value holds beyond its own size, and the work of carrying it through a step.
  std::size_t Bytes(const Value&) const { return 0; }
  std::size_t Work(const Value&) const { return 1; }
};

// The number of ways to each state by working links: counts[i] ways with lowest + i links.
struct Counts {
  int lowest = 0;
  std::vector<mpz_class> counts;
};

// The memory of a count's limbs.
std::size_t LimbBytes(const mpz_class& c) {
  const int limbs = c.get_mpz_t()->_mp_alloc;
  return limbs > 0 ? Block(static_cast<std::size_t>(limbs) * sizeof(mp_limb_t)) : 0;
}

struct CountPolicy {
  using Value = Counts;
  std::vector<mpz_class> total;
  Value Works(const Value& v, double) const {
    Value w = v;
    ++w.lowest;
    return w;
  }
  Value Fails(const Value& v, double) const { return v; }
  std::ptrdiff_t Add(Value& into, const Value& v) const {
    if (into.counts.empty()) {
      const std::size_t before = Bytes(into);
      into = v;
      return static_cast<std::ptrdiff_t>(Bytes(into)) - static_cast<std::ptrdiff_t>(before);
    }
    std::ptrdiff_t more = 0;
    const int lowest = std::min(into.lowest, v.lowest);
    const int end = std::max(into.lowest + static_cast<int>(into.counts.size()),
                             v.lowest + static_cast<int>(v.counts.size()));
    if (lowest < into.lowest || end > into.lowest + static_cast<int>(into.counts.size())) {
      std::vector<mpz_class> wider(static_cast<std::size_t>(end - lowest));
      for (std::size_t i = 0; i < into.counts.size(); ++i) {
        wider[i + static_cast<std::size_t>(into.lowest - lowest)] = std::move(into.counts[i]);
      }
      more -= static_cast<std::ptrdiff_t>(Block(into.counts.capacity() * sizeof(mpz_class)));
      more += static_cast<std::ptrdiff_t>(Block(wider.capacity() * sizeof(mpz_class)));
      into.counts = std::move(wider);
      into.lowest = lowest;
    }
    for (std::size_t i = 0; i < v.counts.size(); ++i) {
      mpz_class& count = into.counts[i + static_cast<std::size_t>(v.lowest - into.lowest)];
      const std::size_t before = LimbBytes(count);
      count += v.counts[i];
      more += static_cast<std::ptrdiff_t>(LimbBytes(count)) - static_cast<std::ptrdiff_t>(before);
    }
    return more;
  }
  void Success(const Value& v) {
    for (std::size_t i = 0; i < v.counts.size(); ++i) {
      total[i + static_cast<std::size_t>(v.lowest)] += v.counts[i];
    }
  }
  void Failure(const Value&) {}
  // The block of the counts and each count's limbs.
  std::size_t Bytes(const Value& v) const {
    if (v.counts.capacity() == 0) return 0;
    std::size_t bytes = Block(v.counts.capacity() * sizeof(mpz_class));
    for (const mpz_class& c : v.counts) bytes += LimbBytes(c);
    return bytes;
  }
  std::size_t Work(const Value& v) const { return 1 + v.counts.size(); }
};

// Work (values carried, a count each) between two polls of the stop signal: a few
// milliseconds.
constexpr std::size_t kSweepWorkPerPoll = std::size_t{1} << 16;

// The states of the sweep by key, with what they hold in memory: each entry's node (its key,
// its value, the link to the next node and the key's hash) in a block of its own, a key longer
// than a string holds in place in another, what the value holds beyond itself, and the
// buckets (twice over: the old array is held while a larger one is filled).
template <class Policy>
class StateMap {
 public:
  using Value = typename Policy::Value;

  explicit StateMap(const Policy& policy) : policy_(&policy) {}

  // Adds v to the state of key; the memory it then holds.
  std::size_t Add(std::string key, const Value& v) {
    const auto [at, added] = map_.try_emplace(std::move(key), v);
    if (added) {
      entries_ += EntryBytes(at->first) + policy_->Bytes(at->second);
    } else {
      entries_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(entries_) +
                                          policy_->Add(at->second, v));
    }
    return Bytes();
  }

  std::size_t Bytes() const { return entries_ + 3 * map_.bucket_count() * sizeof(void*); }
  std::size_t Size() const { return map_.size(); }
  // Entry by entry, the stop signal polled now and then: freeing many counts takes a while.
  void Clear() {
    std::size_t work = 0;
    for (auto at = map_.begin(); at != map_.end();) {
      work += 16 + policy_->Work(at->second);
      at = map_.erase(at);
      if (work >= kSweepWorkPerPoll) {
        work = 0;
        PollStop();
      }
    }
    entries_ = 0;
  }
  void Swap(StateMap& other) {
    map_.swap(other.map_);
    std::swap(entries_, other.entries_);
  }
  auto begin() { return map_.begin(); }
  auto end() { return map_.end(); }

 private:
  static std::size_t EntryBytes(const std::string& key) {
    constexpr std::size_t kInPlace = 15;  // the longest key a string holds without a block
    const std::size_t node = 2 * sizeof(void*) + sizeof(std::string) + sizeof(Value);
    return Block(node) + (key.size() > kInPlace ? Block(key.capacity() + 1) : 0);
  }

  std::unordered_map<std::string, Value> map_;
  std::size_t entries_ = 0;
  const Policy* policy_;
};

template <class Policy>
int Run(const Graph& G, const std::vector<bool>& terminal, typename Policy::Value start,
        Policy& policy, const char* what) {
  using Value = typename Policy::Value;
  const int n = NodeCount(G);
  const std::vector<int> order = SweepOrder(G);
  std::vector<int> position(n + 1, -1);
  for (int i = 0; i < n; ++i) position[order[static_cast<std::size_t>(i)]] = i;
  int unseenTerminals = static_cast<int>(std::count(terminal.begin(), terminal.end(), true));
  std::vector<int> open;           // the open nodes, by position in the states
  std::vector<int> toCome(n + 1);  // links of a node not yet swept
  for (int v = 1; v <= n; ++v) toCome[v] = Degree(G, v);
  StateMap<Policy> states(policy), next(policy);
  states.Add(std::string(), start);
  int width = 0;
  const std::string memoryWhat = "the " + std::string(what) + " by the sweep over the nodes";
  std::size_t work = 0;
  // Each state taken through a step: the stop signal now and then, and the memory of both
  // maps against the limit as the next one grows.
  const auto tick = [&](const Value& v) {
    work += 16 + policy.Work(v);
    if (work >= kSweepWorkPerPoll) {
      work = 0;
      PollStop();
    }
  };
  const auto add = [&](std::string key, const Value& v) {
    tick(v);
    const std::size_t bytes = states.Bytes() + next.Add(std::move(key), v);
    if (bytes > MemoryLimit()) {
      CheckMemory(bytes,
                  memoryWhat + " (" + std::to_string(states.Size() + next.Size()) + " states)");
    }
  };
  const auto advance = [&] {
    states.Swap(next);
    next.Clear();
  };
  for (const int v : order) {
    PollStop();
    // v opens as a component of its own.
    open.push_back(v);
    if (terminal[v]) --unseenTerminals;
    width = std::max(width, static_cast<int>(open.size()));
    if (open.size() > 255)
      throw RangeError(std::string(what) + ": more than 255 nodes open at once");
    for (auto& [key, value] : states) {
      State s = Decode(key, open.size() - 1);
      s.label.push_back(static_cast<std::uint8_t>(s.mark.size()));
      s.mark.push_back(terminal[v] ? 1 : 0);
      add(Encode(s), value);
    }
    advance();
    // Its links to the nodes placed before it (each of parallel links on its own).
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const int w = G.Adj[k];
      if (position[w] > position[v]) continue;
      --toCome[v];
      --toCome[w];
      if (w == v) continue;
      const auto a = std::find(open.begin(), open.end(), w) - open.begin();
      const auto b = static_cast<std::ptrdiff_t>(open.size()) - 1;
      for (auto& [key, value] : states) {
        add(key, policy.Fails(value, LinkFailure(G, static_cast<std::size_t>(k))));
        State s = Decode(key, open.size());
        const std::uint8_t from = s.label[static_cast<std::size_t>(b)];
        const std::uint8_t into = s.label[static_cast<std::size_t>(a)];
        if (from != into) {
          for (std::uint8_t& l : s.label) {
            if (l == from) l = into;
          }
          s.mark[into] = static_cast<std::uint8_t>(s.mark[into] | s.mark[from]);
        }
        add(Encode(s), policy.Works(value, G.Pr[static_cast<std::size_t>(k)]));
      }
      advance();
    }
    // The nodes whose links are all swept close.
    for (std::size_t i = open.size(); i-- > 0;) {
      if (toCome[open[i]] > 0) continue;
      for (auto& [key, value] : states) {
        State s = Decode(key, open.size());
        const std::uint8_t label = s.label[i];
        s.label.erase(s.label.begin() + static_cast<std::ptrdiff_t>(i));
        const bool alone = std::find(s.label.begin(), s.label.end(), label) == s.label.end();
        if (alone && s.mark[label]) {
          tick(value);
          bool otherMarked = false;
          for (const std::uint8_t l : s.label) otherMarked = otherMarked || s.mark[l];
          if (otherMarked || unseenTerminals > 0) {
            policy.Failure(value);
          } else {
            policy.Success(value);
          }
          continue;
        }
        add(Encode(s), value);
      }
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      advance();
    }
  }
  return width;
}

}  // namespace

TerminalValue TerminalSweep(const Graph& G, const std::vector<int>& terminals) {
  std::vector<bool> terminal(static_cast<std::size_t>(NodeCount(G)) + 1, false);
  for (const int t : terminals) terminal[static_cast<std::size_t>(t)] = true;
  MassPolicy mass;
  TerminalValue value;
  value.width = Run(G, terminal, 1.0L, mass, "k-terminal reliability");
  value.R = mass.R;
  value.U = mass.U;
  return value;
}

std::vector<mpz_class> SpanningCounts(const Graph& G) {
  const int n = NodeCount(G);
  CountPolicy counts;
  counts.total.assign(static_cast<std::size_t>(LinkCount(G)) + 1, 0);
  if (n <= 1) {
    // One spanning subnetwork for each set of links: none, the network has no link.
    counts.total[0] = 1;
    return counts.total;
  }
  Counts start;
  start.counts.assign(1, 1);
  std::vector<bool> every(static_cast<std::size_t>(n) + 1, true);
  every[0] = false;  // nodes are numbered from 1
  Run(G, every, start, counts, "reliability polynomial");
  return counts.total;
}

int SweepWidth(const Graph& G) {
  const int n = NodeCount(G);
  const std::vector<int> order = SweepOrder(G);
  std::vector<int> position(n + 1, -1);
  for (int i = 0; i < n; ++i) position[order[static_cast<std::size_t>(i)]] = i;
  std::vector<int> toCome(n + 1);
  for (int v = 1; v <= n; ++v) toCome[v] = Degree(G, v);
  // As Run: a node opens when placed, its links to the nodes before it are swept, and every
  // open node with no link left closes.
  std::vector<int> open;
  int width = 0;
  for (const int v : order) {
    open.push_back(v);
    width = std::max(width, static_cast<int>(open.size()));
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const int w = G.Adj[k];
      if (position[w] > position[v]) continue;
      --toCome[v];
      --toCome[w];
    }
    open.erase(
        std::remove_if(open.begin(), open.end(), [&toCome](int u) { return toCome[u] <= 0; }),
        open.end());
  }
  return width;
}

}  // namespace netrel
