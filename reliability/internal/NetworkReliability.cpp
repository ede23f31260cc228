// The reliability of a network as the product over its blocks. A network is connected exactly
// when each of its blocks is, and blocks share no link, so their states are independent and
// R = R1 R2 ..; 1 - R follows from non-negative terms as well: 1 - R1 R2 = (1 - R1) + R1 (1 - R2).
#include "reliability/internal/NetworkReliability.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>

#include "graph/Connectivity.h"
#include "reliability/AllTReliabCalculation.h"
#include "reliability/internal/BlockReduction.h"
#include "reliability/internal/Turnip.h"
#include "support/Random.h"
#include "support/Stop.h"

namespace netrel {

namespace {

// Link ids of the entries of G: entry k of the run of v stands for link linkOf[k], the links
// numbered in the order of their lower ends' runs. Linear in the size of G, also for a node
// with thousands of links.
std::vector<int> LinkIds(const Graph& G) {
  const int n = NodeCount(G);
  std::vector<int> linkOf(G.Adj.size(), -1);
  // fromBelow[w]: the (lower end, id) of the links of w numbered from their lower end.
  std::vector<std::vector<std::pair<int, int>>> fromBelow(n + 1);
  std::vector<int> idOfLower(n + 1, -1);
  int links = 0;
  for (int v = 1; v <= n; ++v) {
    for (const auto& [u, id] : fromBelow[v]) idOfLower[u] = id;
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      const int w = G.Adj[k];
      if (w < v) {
        linkOf[k] = idOfLower[w];
        continue;
      }
      linkOf[k] = links++;
      fromBelow[w].push_back({v, linkOf[k]});
    }
    std::vector<std::pair<int, int>>().swap(fromBelow[v]);
  }
  return linkOf;
}

// The block of every link, by a depth-first search without recursion (a path of 30,000 nodes
// is as deep): a link is pushed when it is first met, and the links above a node u whose
// subtree reaches no node above u form a block. Returns the number of blocks.
int BlocksOfLinks(const Graph& G, const std::vector<int>& linkOf, std::vector<int>& blockOf) {
  const int n = NodeCount(G);
  std::vector<int> order(n + 1, 0), low(n + 1, 0), parentLink(n + 1, -1), next(n + 1, 0);
  std::vector<int> nodes, linkStack;
  blockOf.assign(linkOf.empty() ? 0 : *std::max_element(linkOf.begin(), linkOf.end()) + 1, -1);
  int time = 0, blocks = 0;
  for (int root = 1; root <= n; ++root) {
    if (order[root] != 0) continue;
    order[root] = low[root] = ++time;
    next[root] = G.Start[root - 1];
    nodes.push_back(root);
    while (!nodes.empty()) {
      const int v = nodes.back();
      if (next[v] < G.Start[v]) {
        const int k = next[v]++;
        const int w = G.Adj[k], link = linkOf[k];
        if (link == parentLink[v]) continue;
        if (order[w] == 0) {
          linkStack.push_back(link);
          parentLink[w] = link;
          order[w] = low[w] = ++time;
          next[w] = G.Start[w - 1];
          nodes.push_back(w);
        } else if (order[w] < order[v]) {
          linkStack.push_back(link);
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      nodes.pop_back();
      if (nodes.empty()) break;
      const int u = nodes.back();
      low[u] = std::min(low[u], low[v]);
      if (low[v] < order[u]) continue;
      for (;;) {  // the links of one block, down to the link u-v
        const int link = linkStack.back();
        linkStack.pop_back();
        blockOf[link] = blocks;
        if (link == parentLink[v]) break;
      }
      ++blocks;
    }
  }
  return blocks;
}

// The blocks as networks, nodes numbered in the order of their ids and runs in the order of
// G, so a network that is one block comes back as it is. Linear in the size of G.
// entryLinks, when given, receives per block the link id of each of its entries.
std::vector<Graph> BlockNetworks(const Graph& G, const std::vector<int>& linkOf,
                                 const std::vector<int>& blockOf, int blocks,
                                 std::vector<std::vector<int>>* entryLinks = nullptr) {
  struct Entry {
    int v, w;
    double p, q;
    int link;
  };
  std::vector<std::vector<Entry>> entries(blocks);
  for (int v = 1; v <= NodeCount(G); ++v) {
    for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
      entries[blockOf[linkOf[k]]].push_back(
          {v, G.Adj[k], G.Pr[k], G.Q.empty() ? 0 : G.Q[k], linkOf[k]});
    }
  }
  std::vector<Graph> networks(blocks);
  std::vector<int> number(NodeCount(G) + 1, 0);  // of the block at hand
  if (entryLinks) entryLinks->assign(blocks, {});
  for (int b = 0; b < blocks; ++b) {
    Graph& g = networks[b];
    g.Start.assign(1, 0);
    int last = 0;
    for (const Entry& e : entries[b]) {  // by ascending v
      if (e.v != last) {
        last = e.v;
        g.Start.push_back(g.Start.back());
        number[e.v] = static_cast<int>(g.Start.size()) - 1;
      }
      ++g.Start.back();
    }
    g.Adj.reserve(entries[b].size());
    g.Pr.reserve(entries[b].size());
    for (const Entry& e : entries[b]) {
      g.Adj.push_back(static_cast<std::uint16_t>(number[e.w]));
      g.Pr.push_back(e.p);
      if (!G.Q.empty()) g.Q.push_back(e.q);  // failure probabilities stated beside p stay
      if (entryLinks) (*entryLinks)[b].push_back(e.link);
    }
    std::vector<Entry>().swap(entries[b]);
  }
  return networks;
}

// Connected pieces of G, nodes without links included.
int Components(const Graph& G) {
  const int n = NodeCount(G);
  std::vector<char> seen(n + 1, 0);
  std::vector<int> stack;
  int pieces = 0;
  for (int root = 1; root <= n; ++root) {
    if (seen[root]) continue;
    ++pieces;
    seen[root] = 1;
    stack.push_back(root);
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
        if (!seen[G.Adj[k]]) {
          seen[G.Adj[k]] = 1;
          stack.push_back(G.Adj[k]);
        }
      }
    }
  }
  return pieces;
}

// Cheap blocks first, so that a cumulative check stops before the large ones where it can.
std::vector<int> EvaluationOrder(const std::vector<Graph>& blocks) {
  std::vector<int> order(blocks.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&blocks](int a, int b) { return blocks[a].Adj.size() < blocks[b].Adj.size(); });
  return order;
}

// The required value of the blocks still to come, given the product of those done: loosened by
// far more than the rounding of the division, so that no block fails by rounding alone (the
// product decides in the end).
double RequiredOfTheRest(double x, long double done) {
  if (x <= 0) return x;
  return static_cast<double>(x / done * (1 - 0x1p-40L));
}

// The estimate's share of an evaluation: what it took.
struct EstimateTally {
  std::uint64_t samples = 0;
  std::uint64_t seed = 0;
  int blocks = 0;
  std::string reason;
};

// Why a block that auto is to take goes to the estimate instead; empty when the exact method
// takes it.
std::string FallbackReason(const Graph& reduced, const EvaluationRequest& request) {
  if (request.Method != RelMethod::Auto || !request.FallbackToEstimate) return {};
  return ExactOutOfReach(reduced);
}

std::uint64_t EstimateSeed(const EstimateOptions& options) {
  if (options.Seed) return *options.Seed;
  RandomSource clock = MakeRandomSource(std::nullopt);
  return clock.engine() >> 1;
}

}  // namespace

NetworkEvaluation EstimateTerminals(const Graph& G, const std::vector<int>& terminals,
                                    const EvaluationRequest& request) {
  CheckModel(G);
  NetworkEvaluation result;
  result.method = RelMethod::Estimate;
  result.terminals = static_cast<int>(terminals.size());
  const std::uint64_t seed = EstimateSeed(request.Estimate);
  const TurnipEstimate e = EstimateByTurnip(G, request.Estimate, seed, 0, 0, {}, terminals);
  result.reached = e.value.R >= request.Required;
  result.reliability = e.value.R;
  result.unreliability = e.value.Unreliability;
  if (e.samples == 0) {  // perfect or missing links left nothing random: the exact value
    if (!result.reached) {
      result.reliability = 0;
      result.unreliability = 1;
    }
    return result;
  }
  const long double half = kZ95 * std::sqrt(e.variance);
  result.estimate = EstimateReport{e.value.R,
                                   e.value.Unreliability,
                                   std::max<long double>(0, e.value.Unreliability - half),
                                   std::min<long double>(1, e.value.Unreliability + half),
                                   e.samples,
                                   seed,
                                   1,
                                   ""};
  return result;
}

BlockSplit SplitIntoBlocks(const Graph& G) {
  BlockSplit split;
  split.linkOf = LinkIds(G);
  const int count = BlocksOfLinks(G, split.linkOf, split.blockOf);
  split.blocks = BlockNetworks(G, split.linkOf, split.blockOf, count, &split.entryLinks);
  return split;
}

std::vector<Graph> BlocksOf(const Graph& G) {
  const std::vector<int> linkOf = LinkIds(G);
  std::vector<int> blockOf;
  const int count = BlocksOfLinks(G, linkOf, blockOf);
  return BlockNetworks(G, linkOf, blockOf, count);
}

int ConnectedPieces(const Graph& G) { return NodeCount(G) <= 0 ? 1 : Components(G); }

NetworkEvaluation EvaluateNetwork(const Graph& G, RelMethod method, double x) {
  return EvaluateNetwork(G, EvaluationRequest{method, x});
}

NetworkEvaluation EvaluateNetwork(const Graph& G, const EvaluationRequest& request) {
  const RelMethod method = request.Method;
  const double x = request.Required;
  EstimateTally tally;
  tally.seed = EstimateSeed(request.Estimate);
  long double variance = 0;  // of the whole 1 - R, from the estimated blocks
  NetworkEvaluation result;
  const auto settle = [&result, x](const RelValue& whole) {
    result.reached = whole.R >= x;
    if (!result.reached) return;
    result.reliability = whole.R;
    result.unreliability = whole.Unreliability;
  };
  // Only the blocks meet the limits of the methods: a tree of 32768 nodes is all bridges.
  CheckModel(G);
  const int n = NodeCount(G);
  result.components = n <= 0 ? 1 : Components(G);
  if (n <= 1 || result.components > 1) {
    settle(n <= 1 ? RelValue{1, 0} : RelValue{0, 1});
    return result;
  }
  const std::vector<Graph> blocks = BlocksOf(G);
  // The blocks to estimate wait until every exact part is known: each then stops once the
  // whole network's 1 - R, exact parts included, is known to the precision asked.
  struct Waiting {
    std::size_t report;   // its place in result.blocks
    std::uint64_t index;  // its place in the evaluation order, which seeds its stream
    ReducedNetwork reduced;
  };
  std::vector<Waiting> waiting;
  const auto dropWaiting = [&result, &waiting] {  // blocks never evaluated are not listed
    for (auto w = waiting.rbegin(); w != waiting.rend(); ++w) {
      result.blocks.erase(result.blocks.begin() + static_cast<std::ptrdiff_t>(w->report));
    }
  };
  RelValue whole{1, 0};
  std::uint64_t index = 0;
  for (const int b : EvaluationOrder(blocks)) {
    PollStop();
    const Graph& block = blocks[b];
    BlockReport report;
    report.nodes = NodeCount(block);
    report.links = LinkCount(block);
    report.method = method == RelMethod::Auto ? RelMethod::Factoring : method;
    RelValue value;
    if (report.links == 1) {
      ++result.bridges;
      value = {block.Pr[0],
               block.Q.empty() ? 1 - static_cast<long double>(block.Pr[0]) : block.Q[0]};
    } else {
      result.largestBlockNodes = std::max(result.largestBlockNodes, report.nodes);
      result.largestBlockLinks = std::max(result.largestBlockLinks, report.links);
      // Factoring reduces on its own and keeps its steps on the block as given; the other
      // methods take the block with its parallel links, chains and pendant links folded.
      ReducedNetwork reduced = ReduceNetwork(block);
      const bool asGiven = method == RelMethod::Factoring;
      const RelValue factor = asGiven ? RelValue{1, 0} : reduced.factor;
      const double required = RequiredOfTheRest(x, whole.R * factor.R);
      std::string reason = FallbackReason(reduced.network, request);
      if (method == RelMethod::Estimate || !reason.empty()) {
        if (tally.reason.empty()) tally.reason = reason;
        report.method = RelMethod::Estimate;
        // Its exact factor joins the whole now, its estimate later.
        waiting.push_back({result.blocks.size(), index, std::move(reduced)});
        result.blocks.push_back(report);
        whole = {whole.R * factor.R, whole.Unreliability + whole.R * factor.Unreliability};
        ++index;
        continue;
      }
      if (!CheckRelChoosing(method, asGiven ? block : reduced.network, value, required,
                            report.method, &report.frontier)) {
        dropWaiting();
        result.blocks.push_back(report);  // this block alone keeps the product below x
        return result;
      }
      value = {factor.R * value.R, factor.Unreliability + factor.R * value.Unreliability};
    }
    report.reliability = value.R;
    report.unreliability = value.Unreliability;
    result.blocks.push_back(report);
    whole = {whole.R * value.R, whole.Unreliability + whole.R * value.Unreliability};
    ++index;
    if (waiting.empty() && x > 0 && whole.R < x * (1 - 0x1p-40L)) return result;
  }
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    PollStop();
    Waiting& w = waiting[i];
    // The rest is the exact parts and the blocks estimated so far; those still to come count
    // as perfect, which asks this block for at least the precision it needs. Each block takes
    // an equal share of the whole variance.
    const EstimateSurroundings around{whole, 1.0L / static_cast<long double>(waiting.size())};
    const TurnipEstimate e = EstimateByTurnip(w.reduced.network, request.Estimate, tally.seed,
                                              w.index, tally.samples, around);
    tally.samples += e.samples;
    if (e.samples > 0) ++tally.blocks;  // else perfect or missing links left it exact
    // 1 - R1 R2 varies with each factor through the other's R.
    variance = e.value.R * e.value.R * variance + whole.R * whole.R * e.variance;
    whole = {whole.R * e.value.R, whole.Unreliability + whole.R * e.value.Unreliability};
    const RelValue& factor = w.reduced.factor;
    BlockReport& report = result.blocks[w.report];
    report.reliability = factor.R * e.value.R;
    report.unreliability = factor.Unreliability + factor.R * e.value.Unreliability;
  }
  if (tally.blocks > 0) {
    // The estimate answers whatever it is: its value is reported, its verdict is that of the
    // point estimate.
    const long double half = kZ95 * std::sqrt(variance);
    result.estimate = EstimateReport{whole.R,
                                     whole.Unreliability,
                                     std::max<long double>(0, whole.Unreliability - half),
                                     std::min<long double>(1, whole.Unreliability + half),
                                     tally.samples,
                                     tally.seed,
                                     tally.blocks,
                                     tally.reason};
    result.reached = whole.R >= x;
    result.reliability = whole.R;
    result.unreliability = whole.Unreliability;
    return result;
  }
  settle(whole);
  return result;
}

}  // namespace netrel
