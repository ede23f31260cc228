// The factoring of CheckRel without a fresh network per step. Each depth of the factoring
// tree owns one network buffer, kept from check to check on the same thread. A step reduces
// its own network in place (FactoringNet) and writes the contraction into the buffer of the
// next depth; once that branch is done, it deletes the link in place and goes on as the
// deletion branch, at the same depth. Once a network is down to eight nodes, its whole subtree
// is factored on a table (FactoringTable). Networks and link choices are those of the
// step-by-step factoring (AllTReliabCalculation.cpp), in the same order.
//
// Every link carries its failure probability q beside its reliability p, each formed from
// non-negative terms when links merge (q = q1 q2) or a node is bypassed, so a link that is
// nearly perfect keeps an accurate q. The mass of the closed branches that connect and the
// mass lost are summed apart: R and 1 - R are both accurate, where 1 minus the lost mass would
// keep only about 19 digits relative to 1.
//
// Nodes keep the ids of the network the check started with: the step-by-step factoring
// renumbers them after every reduction and contraction, but always in the same order, so the
// nodes left, in id order, are its nodes 1, 2, .. and every choice that compares node numbers
// compares ids the same way. A run that loses entries keeps its stretch of Adj.
#include "reliability/internal/FastFactoring.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graph/Connectivity.h"
#include "reliability/internal/ClosedForms.h"
#include "reliability/internal/FactoringNet.h"
#include "reliability/internal/FactoringTable.h"
#include "support/Stop.h"

namespace netrel {

namespace {

using namespace factoring;

// ---- The factoring ---------------------------------------------------------------------

// One recursion depth: its network, and the deletion branch it still owes while its
// contraction branch is explored.
struct Frame {
  Net net;
  bool pending = false;
  Link link;                // the link factored on
  bool inTriangle = false;  // its ends have a common neighbour: deleting it keeps them linked
  Real weight = 0;          // the step's weight after its series reduction

  // Storage of the network, for networks of up to `ids` node ids and `entries` entries.
  std::unique_ptr<Index[]> indexStorage;
  std::unique_ptr<double[]> prStorage;
  int ids = -1, entries = -1;

  // Makes room for a network of the given size; a series reduction adds at most two
  // candidates per node it takes out.
  void Fit(int needIds, int needEntries) {
    if (needIds <= ids && needEntries <= entries) return;
    ids = std::max(needIds, ids);
    entries = std::max(needEntries, entries);
    const int candidates = 3 * (ids + 1);
    // One entry more than the network holds: a contraction may write one entry past its
    // last and then drop it.
    indexStorage.reset(new Index[ids + 2 * (ids + 1) + candidates + entries + 1]());
    prStorage.reset(new double[2 * (entries + 1)]);
    net.nodes = indexStorage.get();
    net.begin = net.nodes + ids;
    net.degree = net.begin + ids + 1;
    net.candidates = net.degree + ids + 1;
    net.adj = net.candidates + candidates;
    net.pr = prStorage.get();
    net.qr = net.pr + entries + 1;
  }
  // Bytes held for a network of the given size.
  static std::size_t BytesFor(std::size_t ids, std::size_t entries) {
    return (6 * (ids + 1) + entries) * sizeof(Index) + 2 * entries * sizeof(double);
  }
};

// Buffers that outlive a check: the checks on one thread reuse them, so a check allocates
// only when it meets a network larger than any before it on that thread.
struct Workspace {
  std::vector<Frame> frames;
  Scratch scratch;
  massiv degrees;     // after the pendant removal, 0 for a node removed
  bool clean = true;  // the last check ended normally: no mark set, no branch owed

  // Makes the buffers ready for a check of a network with node ids 1..ids.
  void Begin(int ids) {
    scratch.Fit(ids);
    if (!clean) {
      scratch.Clear();
      for (Frame& frame : frames) frame.pending = false;
    }
    clean = false;
  }
  // Drops the buffers when a very large network has grown them.
  void End(std::size_t frameBytes) {
    if (frames.size() * frameBytes > (std::size_t{32} << 20)) frames = std::vector<Frame>();
    clean = true;
  }
};

thread_local Workspace workspace;

// The network that RemovePendants leaves, kept under the ids of G: the nodes with remaining
// degree d > 0, their runs without the removed nodes, in run order.
void BuildRoot(const Graph& G, const massiv& d, Net& root) {
  root.n = 0;
  root.gapless = true;
  root.candidateCount = 0;
  int w = 0;
  for (int v = 1; v <= NodeCount(G); ++v) {
    root.begin[v] = static_cast<Index>(w);
    root.degree[v] = 0;
    if (d[v] == 0) continue;
    root.nodes[root.n++] = static_cast<Index>(v);
    for (int k = G.Start[v - 1], end = G.Start[v]; k < end; ++k) {
      if (d[G.Adj[k]] == 0) continue;
      root.adj[w] = G.Adj[k];
      root.pr[w] = G.Pr[k];
      root.qr[w++] = G.Q.empty() ? closed_forms::FailureOf(G.Pr[k]) : G.Q[k];
    }
    root.degree[v] = static_cast<Index>(w - root.begin[v]);
    if (root.degree[v] == 2) root.AddCandidate(v);
  }
}

// State of one check, shared by all its factoring steps.
class Factoring {
 public:
  // Factors the network of G without the nodes that d marks as removed.
  Factoring(Workspace& ws, const Graph& G, const massiv& d, double t);
  // Returns whether the check ran to the end; value then holds R and 1 - R of the network
  // factored.
  bool Run(RelValue& value, std::uint64_t& steps);

 private:
  Net& NetAt(int depth);
  Real WeightAt(int depth, int origin) const;
  bool Step(int depth, int origin);

  Masses masses_;
  int ids_, size_;  // of G
  std::vector<Frame>& frames_;
  Scratch& scratch_;
};

Factoring::Factoring(Workspace& ws, const Graph& G, const massiv& d, double t)
    : ids_(std::max(NodeCount(G), 0)),
      size_(static_cast<int>(G.Adj.size())),
      frames_(ws.frames),
      scratch_(ws.scratch) {
  int left = 0;
  for (int v = 1; v <= ids_; ++v) left += d[v] > 0;
  // A branch is factored only with six nodes or more and loses a node per contraction.
  const std::size_t depths = std::max(left - 4, 1);
  if (frames_.size() < depths) frames_.resize(depths);
  masses_.t = t;
  BuildRoot(G, d, NetAt(0));
}

// The network of a depth: after d contractions it has at most size - 2d entries. The buffers
// of the depths above are held as well, so the memory limit is checked for all of them before
// a depth gets its buffer.
Net& Factoring::NetAt(int depth) {
  Frame& frame = frames_[depth];
  const int entries = std::max(size_ - 2 * depth, 0);
  if (frame.ids < ids_ || frame.entries < entries) {
    const std::size_t perDepth = Frame::BytesFor(ids_, size_);
    CheckMemory(perDepth * (depth + 1), "factoring a network of " + std::to_string(ids_) +
                                            " nodes and " + std::to_string(size_ / 2) +
                                            " links down to depth " + std::to_string(depth + 1));
  }
  frame.Fit(ids_, entries);
  return frame.net;
}

// The weight of a step: the probability of reaching it, from the weight and the link that
// the frame above (contraction) or its own frame (deletion) keeps.
Real Factoring::WeightAt(int depth, int origin) const {
  if (origin == 0) {
    const Frame& frame = frames_[depth];
    return frame.weight * frame.link.q;
  }
  if (depth == 0) return 1.0L;
  const Frame& parent = frames_[depth - 1];
  return parent.weight * parent.link.p;
}

// One factoring step on the network of the depth; origin 0 is the deletion branch of the
// link chosen at this depth, still to be deleted. Returns true when it has written a
// contraction into the next depth, false when the branch is closed.
bool Factoring::Step(int depth, int origin) {
  if ((++masses_.steps & 4095) == 0) PollStop();
  if (masses_.stop) return false;
  Frame& frame = frames_[depth];
  Net& g = frame.net;
  Real weight = WeightAt(depth, origin);
  if (origin == 0) {
    if (!frame.inTriangle && !StillConnected(g, scratch_, frame.link.u, frame.link.v)) {
      masses_.Lose(weight);
      return false;
    }
    DeleteInPlace(g, frame.link.u, frame.link.v, frame.link.at);
  }
  SeriesFactor s;
  SeriesReduceInPlace(g, s);
  // With s = 1 this would subtract 0 and multiply by 1, which changes no bit.
  if (s.s != 1) {
    masses_.Lose(s.lost * weight);
    weight = weight * s.s;
  }
  if (g.n <= kTableNodes) {
    FactorSmall(g, scratch_, weight, masses_);
    return false;
  }
  frame.link = ChooseLink(g);
  frame.weight = weight;
  frame.pending = true;
  frame.inTriangle = Contract(g, scratch_, frame.link.u, frame.link.v, NetAt(depth + 1));
  return true;
}

// Depth first, the contraction branch before the deletion branch, as the recursion of the
// step-by-step factoring does it; a depth owes its deletion branch while its contraction
// branch is explored.
bool Factoring::Run(RelValue& value, std::uint64_t& steps) {
  int depth = 0, origin = 1;
  for (;;) {
    if (Step(depth, origin)) {
      ++depth;
      origin = 1;
      continue;
    }
    while (depth >= 0 && !frames_[depth].pending) --depth;
    if (depth < 0) break;
    frames_[depth].pending = false;
    origin = 0;
  }
  steps += masses_.steps;
  value = {masses_.connected, masses_.lost};
  return !masses_.stop;
}

}  // namespace

bool CheckValidNetwork(const Graph& G, RelValue& value, double x, CheckStats* stats) {
  value = RelValue{};
  Workspace& ws = workspace;
  ws.Begin(std::max(NodeCount(G), 0));
  // Not part of the factoring: a network in pieces never reaches the required value,
  // except one of 0 or less.
  const bool connected = IsConnected(G);
  double f = 1.0;
  Real fLost = 0;  // 1 - f
  if (connected) PendantDegrees(G, f, ws.degrees, &fLost);
  if (!connected || f == 0) {  // f = 0: a pendant link that never works; x / f is undefined
    ws.End(0);
    return x <= 0;
  }
  const double t = x / f;
  std::uint64_t steps = 0;
  RelValue reduced;
  const bool ranToEnd = Factoring(ws, G, ws.degrees, t).Run(reduced, steps);
  if (stats) stats->FactorSteps += steps;
  ws.End(Frame::BytesFor(std::max(NodeCount(G), 0), G.Adj.size()));
  // R = f R' and 1 - R = (1 - f) + f (1 - R').
  const RelValue whole{f * reduced.R, fLost + f * reduced.Unreliability};
  if (!ranToEnd || !(whole.R >= x)) return false;
  value = whole;
  return true;
}

}  // namespace netrel
