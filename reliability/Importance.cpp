// Link importance from the blocks: a link lies in one block, and the blocks fail independently,
// so R = R_b x (the product of the other blocks), and the derivative of R by the link's p is
// that of R_b times the product of the others. Inside a block the links fall into chains
// (paths through nodes of no other link), and a chain counts only by how many of its links
// fail, so each chain's block is needed twice: the chain joining its ends, and broken once.
// A sweep forward and one backward over the block with its chains folded give both for every
// chain together; otherwise each is one evaluation. R_b and every link's derivative follow from
// these two values and the chain's own failure probabilities, each a sum of non-negative terms.
#include "reliability/Importance.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "reliability/internal/Frontier.h"
#include "reliability/internal/NetworkReliability.h"
#include "reliability/internal/SubsetRecurrence.h"
#include "support/Errors.h"
#include "support/WorkerPool.h"

namespace netrel {

namespace {

struct Value {
  long double R = 1, U = 0;
};

// Two independent factors: 1 - a b = (1 - a) + a (1 - b), non-negative terms.
Value Times(const Value& a, const Value& b) { return {a.R * b.R, a.U + a.R * b.U}; }

// The failures among a set of links: the probabilities that none, exactly one, or more than
// one of them fails, each a sum of non-negative terms.
struct Failures {
  long double none = 1, one = 0, more = 0;
  Failures With(long double p, long double q) const {
    return {none * p, one * p + none * q, more + one * q};
  }
  // Two disjoint sets together.
  Failures And(const Failures& o) const {
    return {none * o.none, one * o.none + none * o.one,
            more * (o.none + o.one + o.more) + one * (o.one + o.more) + none * o.more};
  }
};

// The links of each block in chains: maximal paths whose inner nodes have no other link in
// the block (a block that is a cycle is one chain; a link between two nodes of higher degree
// is a chain of one). All-terminal reliability sees a chain only through how many of its
// links fail: none (its ends joined), one (ends apart, its nodes attached), or more (a node
// cut off).
std::vector<std::vector<int>> Chains(const BlockSplit& split, std::size_t linkCount) {
  std::vector<int> chainOf(linkCount, -1);
  std::vector<std::vector<int>> chains;
  for (std::size_t b = 0; b < split.blocks.size(); ++b) {
    const Graph& g = split.blocks[b];
    const std::vector<int>& linkAt = split.entryLinks[b];
    // From node x, reached by link from, along the chain while x has degree 2.
    const auto extend = [&](int x, int from, std::vector<int>& chain) {
      const int c = chainOf[from];
      while (Degree(g, x) == 2) {
        int k = g.Start[x - 1];
        if (linkAt[k] == from) ++k;
        const int next = linkAt[k];
        if (chainOf[next] == c) return;  // round a cycle
        chainOf[next] = c;
        chain.push_back(next);
        x = g.Adj[k];
        from = next;
      }
    };
    for (int x = 1; x <= NodeCount(g); ++x) {
      for (int k = g.Start[x - 1]; k < g.Start[x]; ++k) {
        const int id = linkAt[k];
        if (chainOf[id] != -1) continue;
        chainOf[id] = static_cast<int>(chains.size());
        std::vector<int> chain{id};
        extend(g.Adj[k], id, chain);
        extend(x, id, chain);
        chains.push_back(std::move(chain));
      }
    }
  }
  return chains;
}

// The block with the links of a chain working for sure, its first one failed instead when
// first is set; every other link keeps its values, its failure probability now stated
// beside p.
Graph WithChainValues(const Graph& block, const std::vector<int>& entryLinks,
                      const std::vector<int>& chain, bool first) {
  Graph g = block;
  if (g.Q.empty()) {
    g.Q.resize(g.Pr.size());
    for (std::size_t k = 0; k < g.Pr.size(); ++k) g.Q[k] = 1 - g.Pr[k];
  }
  // 0: not in the chain, 1: works, 2: fails.
  std::vector<std::uint8_t> role(
      entryLinks.empty() ? 0 : *std::max_element(entryLinks.begin(), entryLinks.end()) + 1, 0);
  for (const int id : chain) role[static_cast<std::size_t>(id)] = 1;
  if (first) role[static_cast<std::size_t>(chain.front())] = 2;
  for (std::size_t k = 0; k < g.Pr.size(); ++k) {
    const std::uint8_t r = role[static_cast<std::size_t>(entryLinks[k])];
    if (r == 0) continue;
    g.Pr[k] = r == 2 ? 0 : 1;
    g.Q[k] = r == 2 ? 1 : 0;
  }
  return g;
}

Value ValueOf(const Evaluation& e) { return {e.reliability, e.unreliability}; }

// Per chain: its block with the chain joining its ends, and broken once (its first link
// failed, the others working); where a sweep pair took the block, also the difference of the
// two, summed from non-negative terms.
struct ChainValues {
  explicit ChainValues(std::size_t chains) : joined(chains), broken(chains), gap(chains, 0) {}
  std::vector<Value> joined, broken;
  std::vector<long double> gap;
};

// The chain values of every chain of block b from one sweep forward and one backward over the
// block with each chain folded into one link between its ends (working when the whole chain
// works, failed when exactly one of its links has, the block lost when more have). A bridge and
// a ring need no sweep. False where the sweep cannot take the block: a method other than auto
// or the frontier was asked for, auto would take the subsets, the frontier is too wide or its
// layers too large; the chains are then evaluated one by one.
bool SweepBlock(const BlockSplit& split, std::size_t b, const std::vector<std::vector<int>>& chains,
                const std::vector<int>& chainsOfBlock, const std::vector<LinkImportance>& links,
                RelMethod method, std::vector<std::pair<int, int>>& branchEnds,
                ChainValues& values) {
  if (method != RelMethod::Auto && method != RelMethod::Frontier) return false;
  const Graph& g = split.blocks[b];
  const std::vector<int>& linkAt = split.entryLinks[b];
  if (LinkCount(g) == 1) {  // a bridge: the block is the link
    const std::size_t c = static_cast<std::size_t>(chainsOfBlock.front());
    values.joined[c] = {1, 0};
    values.broken[c] = {0, 1};
    values.gap[c] = 1;
    return true;
  }
  // The branch nodes (more than two links), numbered 1.. as the folded network's nodes.
  std::vector<int> number(static_cast<std::size_t>(NodeCount(g)) + 1, 0);
  int branches = 0;
  for (int x = 1; x <= NodeCount(g); ++x) {
    if (Degree(g, x) > 2) number[static_cast<std::size_t>(x)] = ++branches;
  }
  if (branches == 0) {  // a ring, one chain: the rest of it keeps every node attached
    const std::size_t c = static_cast<std::size_t>(chainsOfBlock.front());
    values.joined[c] = values.broken[c] = {1, 0};
    values.gap[c] = 0;
    return true;
  }
  // The branch ends of every link of the block (0: none).
  for (int x = 1; x <= NodeCount(g); ++x) {
    const int branch = number[static_cast<std::size_t>(x)];
    if (branch == 0) continue;
    for (int k = g.Start[x - 1]; k < g.Start[x]; ++k) {
      auto& [first, second] = branchEnds[static_cast<std::size_t>(linkAt[k])];
      (first == 0 ? first : second) = branch;
    }
  }
  std::vector<ConditionedLink> folded;
  for (const int c : chainsOfBlock) {
    std::vector<int> ends;
    Failures all;
    for (const int id : chains[static_cast<std::size_t>(c)]) {
      for (const int end : {branchEnds[static_cast<std::size_t>(id)].first,
                            branchEnds[static_cast<std::size_t>(id)].second}) {
        if (end != 0) ends.push_back(end);
      }
      all = all.With(links[id].p, links[id].q);
    }
    if (ends.size() != 2 || ends[0] == ends[1]) return false;  // not a chain between branches
    folded.push_back({ends[0], ends[1], all.none, all.one, all.more});
  }
  if (method == RelMethod::Auto && branches <= kMaxSubsetNodes) {
    // Auto's choice on the folded network, its parallel links as one (beyond the nodes the
    // subsets take, the sweep is the choice).
    const Graph simple = DistinctPairs(branches, folded);
    if (RankByCost(PredictCosts(simple)).front() == RelMethod::Subsets) return false;
  }
  std::vector<LinkConditionals> conditionals;
  if (!FrontierConditionals(branches, folded, conditionals)) return false;
  for (std::size_t i = 0; i < chainsOfBlock.size(); ++i) {
    const std::size_t c = static_cast<std::size_t>(chainsOfBlock[i]);
    values.joined[c] = {conditionals[i].up.R, conditionals[i].up.Unreliability};
    values.broken[c] = {conditionals[i].down.R, conditionals[i].down.Unreliability};
    values.gap[c] = conditionals[i].gap;
  }
  return true;
}

bool MoreImportant(const LinkImportance& a, const LinkImportance& b) {
  if (a.birnbaum != b.birnbaum) return a.birnbaum > b.birnbaum;
  return std::tie(a.u, a.v) < std::tie(b.u, b.v);
}

void CheckNode(int node, int n, int u, int v) {
  if (node < 1 || node > n) {
    throw RangeError("link " + std::to_string(u) + "-" + std::to_string(v) + ": node " +
                     std::to_string(node) + " is not in the network (1.." + std::to_string(n) +
                     ")");
  }
}

}  // namespace

ImportanceReport LinkImportances(const Graph& G, RelMethod method, int threads) {
  ImportanceReport report;
  report.evaluation = Evaluate(G, {.Method = method});
  const BlockSplit split = SplitIntoBlocks(G);
  const int n = NodeCount(G);
  std::vector<LinkImportance>& links = report.links;
  links.resize(split.blockOf.size());
  for (int v = 1; v <= n; ++v) {
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      if (G.Adj[k] <= v) continue;
      LinkImportance& link = links[split.linkOf[k]];
      link.u = v;
      link.v = G.Adj[k];
      link.p = G.Pr[k];
      link.q = LinkFailure(G, k);
    }
  }
  if (report.evaluation.components == 1) {
    const std::vector<std::vector<int>> chains = Chains(split, links.size());
    ChainValues values(chains.size());
    std::vector<int> blockOfChain(chains.size());
    for (std::size_t c = 0; c < chains.size(); ++c) blockOfChain[c] = split.blockOf[chains[c][0]];
    // The blocks that one sweep pair takes whole; the others chain by chain.
    std::vector<std::vector<int>> chainsOfBlock(split.blocks.size());
    for (std::size_t c = 0; c < chains.size(); ++c) {
      chainsOfBlock[static_cast<std::size_t>(blockOfChain[c])].push_back(static_cast<int>(c));
    }
    std::vector<bool> swept(split.blocks.size(), false);
    std::vector<std::pair<int, int>> branchEnds(links.size(), {0, 0});  // filled block by block
    for (std::size_t b = 0; b < split.blocks.size(); ++b) {
      swept[b] = SweepBlock(split, b, chains, chainsOfBlock[b], links, method, branchEnds, values);
    }
    std::vector<std::size_t> left;  // chains still to evaluate
    for (std::size_t c = 0; c < chains.size(); ++c) {
      if (!swept[static_cast<std::size_t>(blockOfChain[c])]) left.push_back(c);
    }
    // Per chain left its block with every link of the chain working (even tasks), and with its
    // first link failed and the others working (odd ones).
    if (!left.empty()) {
      WorkerPool pool(threads);
      pool.Run(
          2 * left.size(),
          [&](std::size_t task) {
            const std::size_t c = left[task / 2];
            const bool first = task % 2 == 1;
            const int b = blockOfChain[c];
            const Graph g = WithChainValues(split.blocks[b], split.entryLinks[b], chains[c], first);
            (first ? values.broken : values.joined)[c] = ValueOf(Evaluate(g, {.Method = method}));
          },
          [](std::size_t) {});
    }
    // Each block's value from its first chain, and the products of the blocks before and
    // after each block.
    const std::size_t blocks = split.blocks.size();
    std::vector<Value> block(blocks);
    std::vector<bool> known(blocks, false);
    for (std::size_t c = 0; c < chains.size(); ++c) {
      const auto b = static_cast<std::size_t>(blockOfChain[c]);
      if (known[b]) continue;
      known[b] = true;
      Failures all;
      for (const int id : chains[c]) all = all.With(links[id].p, links[id].q);
      block[b] = {values.joined[c].R * all.none + values.broken[c].R * all.one,
                  values.joined[c].U * all.none + values.broken[c].U * all.one + all.more};
    }
    std::vector<Value> before(blocks + 1), after(blocks + 1);
    for (std::size_t b = 0; b < blocks; ++b) before[b + 1] = Times(before[b], block[b]);
    for (std::size_t b = blocks; b-- > 0;) after[b] = Times(block[b], after[b + 1]);
    for (std::size_t c = 0; c < chains.size(); ++c) {
      const std::vector<int>& chain = chains[c];
      const auto b = static_cast<std::size_t>(blockOfChain[c]);
      const Value others = Times(before[b], after[b + 1]);
      const Value& joined = values.joined[c];
      const Value& broken = values.broken[c];
      // R(chain joins its ends) - R(chain broken once): the sweep's own, state by state; else
      // on the side of the smaller numbers, 1 - R where the block is reliable. R only grows
      // with p: a negative value is rounding.
      const long double gap =
          swept[b] ? values.gap[c]
                   : std::max(0.0L, block[b].R > 0.5L ? broken.U - joined.U : joined.R - broken.R);
      // The failures of the chain's links before and after each link.
      std::vector<Failures> ahead(chain.size() + 1), behind(chain.size() + 1);
      for (std::size_t i = 0; i < chain.size(); ++i) {
        ahead[i + 1] = ahead[i].With(links[chain[i]].p, links[chain[i]].q);
      }
      for (std::size_t i = chain.size(); i-- > 0;) {
        behind[i] = behind[i + 1].With(links[chain[i]].p, links[chain[i]].q);
      }
      for (std::size_t i = 0; i < chain.size(); ++i) {
        const Failures rest = ahead[i].And(behind[i + 1]);  // the chain's other links
        // The link matters when the others all work (the chain then joins its ends or not
        // with it) or when exactly one other has failed (then the link keeps the nodes of
        // the chain attached, or not).
        const long double inBlock = rest.none * gap + broken.R * rest.one;
        LinkImportance& link = links[chain[i]];
        // Each a probability: rounding of the sums is kept from carrying it past 0..1.
        link.birnbaum = std::clamp(inBlock * others.R, 0.0L, 1.0L);
        link.gain = static_cast<long double>(link.q) * link.birnbaum;
        // With the link failed the block holds only when every other link of the chain works.
        const Value failed{broken.R * rest.none, broken.U * rest.none + rest.one + rest.more};
        link.unreliabilityWithout = std::clamp(Times(others, failed).U, 0.0L, 1.0L);
      }
    }
  }
  std::sort(links.begin(), links.end(), MoreImportant);
  return report;
}

Graph WithLink(const Graph& G, int u, int v, double p, double q) {
  const int n = NodeCount(G);
  CheckNode(u, n, u, v);
  CheckNode(v, n, u, v);
  if (u == v)
    throw RangeError("link " + std::to_string(u) + "-" + std::to_string(v) +
                     ": a link joins two different nodes");
  for (int k = G.Start[u - 1]; k < G.Start[u]; ++k) {
    if (G.Adj[k] == v) {
      throw RangeError("link " + std::to_string(u) + "-" + std::to_string(v) +
                       ": the network has it already");
    }
  }
  if (LinkCount(G) >= kMaxLinks) {
    throw RangeError("link " + std::to_string(u) + "-" + std::to_string(v) + ": a network holds " +
                     "at most " + std::to_string(kMaxLinks) + " links");
  }
  const bool stateQ = !G.Q.empty() || q != 1 - p;
  Graph g;
  g.Start.assign(1, 0);
  for (int x = 1; x <= n; ++x) {
    for (int k = G.Start[x - 1]; k < G.Start[x]; ++k) {
      g.Adj.push_back(G.Adj[k]);
      g.Pr.push_back(G.Pr[k]);
      if (stateQ) g.Q.push_back(LinkFailure(G, k));
    }
    if (x == u || x == v) {
      g.Adj.push_back(static_cast<std::uint16_t>(x == u ? v : u));
      g.Pr.push_back(p);
      if (stateQ) g.Q.push_back(q);
    }
    g.Start.push_back(static_cast<std::uint16_t>(g.Adj.size()));
  }
  return g;
}

std::vector<LinkAddition> BestAdditions(const Graph& G, int k, double p, double q, RelMethod method,
                                        int threads,
                                        const std::vector<std::pair<int, int>>& candidates) {
  const int n = NodeCount(G);
  std::set<std::pair<int, int>> pairs;
  if (candidates.empty()) {
    for (int u = 1; u <= n; ++u) {
      for (int v = u + 1; v <= n; ++v) pairs.insert({u, v});
    }
  }
  for (const auto& [a, b] : candidates) {
    CheckNode(a, n, a, b);
    CheckNode(b, n, a, b);
    if (a != b) pairs.insert({std::min(a, b), std::max(a, b)});
  }
  for (int u = 1; u <= n; ++u) {
    for (int j = G.Start[u - 1]; j < G.Start[u]; ++j) pairs.erase({u, G.Adj[j]});
  }
  Graph current = G;
  std::vector<LinkAddition> added;
  WorkerPool pool(threads);
  for (int round = 0; round < k && !pairs.empty(); ++round) {
    const std::vector<std::pair<int, int>> tried(pairs.begin(), pairs.end());
    std::vector<Value> values(tried.size());
    pool.Run(
        tried.size(),
        [&](std::size_t i) {
          const auto [u, v] = tried[i];
          values[i] = ValueOf(Evaluate(WithLink(current, u, v, p, q), {.Method = method}));
        },
        [](std::size_t) {});
    // Candidates alike by symmetry (the chords of a ring) differ in the last bits of their
    // evaluations only: within 1e-12 they count as equal, and the lowest pair stays.
    std::size_t best = 0;
    for (std::size_t i = 1; i < tried.size(); ++i) {
      if (values[i].U < values[best].U * (1 - 1e-12L)) best = i;
    }
    const auto [u, v] = tried[best];
    current = WithLink(current, u, v, p, q);
    added.push_back({u, v, values[best].R, values[best].U});
    pairs.erase(tried[best]);
  }
  return added;
}

}  // namespace netrel
