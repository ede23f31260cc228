#include "reliability/Evaluate.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "graph/Terminals.h"
#include "reliability/internal/NetworkReliability.h"
#include "reliability/internal/TerminalSweep.h"
#include "support/Clock.h"
#include "support/Errors.h"
#include "support/WorkerPool.h"

namespace netrel {

namespace {

// The method named for a whole evaluation: the one its blocks agree on, Auto when they
// differ. A network without blocks (in pieces, or of one node) was evaluated by no method: it
// is named by the request, Auto standing for factoring, which takes every small network (and
// no order of links is planned just to name it).
RelMethod MethodOfBlocks(const Evaluation& e, RelMethod requested) {
  if (e.blocks.empty()) return requested == RelMethod::Auto ? RelMethod::Factoring : requested;
  const RelMethod first = e.blocks.front().method;
  const bool agree = std::all_of(e.blocks.begin(), e.blocks.end(),
                                 [first](const BlockReport& b) { return b.method == first; });
  return agree ? first : RelMethod::Auto;
}

Evaluation EvaluateWhole(const Graph& G, const EvaluationRequest& request) {
  Evaluation e;
  RelValue value;
  e.reached = CheckRelChoosing(request.Method, G, value, request.Required, e.method, &e.frontier);
  if (e.reached) {
    e.reliability = value.R;
    e.unreliability = value.Unreliability;
  }
  return e;
}

// The terminals of a k-terminal request, checked; empty when the request asks for every node.
std::vector<int> KTerminals(const Graph& G, const EvaluationRequest& request) {
  CheckTerminalNodes(request.Terminals, NodeCount(G));
  if (static_cast<int>(request.Terminals.size()) == NodeCount(G)) return {};
  if (!MethodInfoOf(request.Method).KTerminal) {
    throw RangeError(std::string("method ") + RelMethodName(request.Method) +
                     " computes all-terminal reliability only: k-terminal reliability takes "
                     "frontier, estimate or auto");
  }
  return request.Terminals;
}

Evaluation EvaluateTerminals(const Graph& G, const std::vector<int>& terminals, double x) {
  Evaluation e;
  e.method = RelMethod::Frontier;
  e.terminals = static_cast<int>(terminals.size());
  long double R = 1, U = 0;  // one terminal is joined to itself
  if (terminals.size() > 1) {
    const TerminalValue value = TerminalSweep(G, terminals);
    R = value.R;
    U = value.U;
  }
  e.reached = R >= x;
  if (e.reached) {
    e.reliability = R;
    e.unreliability = U;
  }
  return e;
}

// True when the bounds settle a cumulative check alone: the upper bound on R is below the
// required value, so the method would find R < x too.
bool SettledByBounds(const std::optional<Bounds>& bounds, double required) {
  return bounds && required > 0 && bounds->reliabilityHigh < required;
}

// An estimate's interval and point value kept within the bounds on the same network: a
// sampled interval may reach past a certain bound, and a value there is known to be wrong.
void ClipToBounds(EstimateReport& r, const Bounds& b) {
  for (long double* value : {&r.unreliabilityLow, &r.unreliabilityHigh, &r.unreliability}) {
    if (*value < b.unreliabilityLow || *value > b.unreliabilityHigh) {
      *value = std::clamp(*value, b.unreliabilityLow, b.unreliabilityHigh);
      r.clippedToBounds = true;
    }
  }
  if (r.reliability < b.reliabilityLow || r.reliability > b.reliabilityHigh) {
    r.reliability = std::clamp(r.reliability, b.reliabilityLow, b.reliabilityHigh);
    r.clippedToBounds = true;
  }
  SettleComplements(r.reliability, r.unreliability);
}

}  // namespace

void SettleComplements(long double& reliability, long double& unreliability) {
  if (std::isnan(reliability) || std::isnan(unreliability)) return;
  reliability = std::clamp(reliability, 0.0L, 1.0L);
  unreliability = std::clamp(unreliability, 0.0L, 1.0L);
  if (unreliability <= reliability) {
    reliability = 1 - unreliability;
  } else {
    unreliability = 1 - reliability;
  }
}

int Evaluation::BlocksBy(RelMethod m) const {
  return static_cast<int>(std::count_if(blocks.begin(), blocks.end(),
                                        [m](const BlockReport& b) { return b.method == m; }));
}

Evaluation Evaluate(const Graph& G, const EvaluationRequest& request) {
  const double start = Now();
  const EvaluationThreadsScope threads(request.Threads);
  Evaluation e;
  const std::vector<int> terminals =
      request.Terminals.empty() ? std::vector<int>() : KTerminals(G, request);
  bool designCheck = false;  // the whole network by an exact method: its R kept as it is
  std::optional<Bounds> bounds;
  if (request.WithBounds) bounds = ReliabilityBounds(G, terminals, request.BoundsWork);
  if (!terminals.empty() && request.Method == RelMethod::Estimate && terminals.size() > 1) {
    e = EstimateTerminals(G, terminals, request);
  } else if (!terminals.empty()) {
    e = EvaluateTerminals(G, terminals, request.Required);
  } else if (SettledByBounds(bounds, request.Required)) {
    e.decidedByBounds = true;
    e.method = MethodOfBlocks(e, request.Method);
  } else if (request.Split == EvaluationSplit::Whole && MethodInfoOf(request.Method).Exact) {
    e = EvaluateWhole(G, request);
    designCheck = true;
  } else {
    e = EvaluateNetwork(G, request);
    e.method = MethodOfBlocks(e, request.Method);
    for (const BlockReport& b : e.blocks) {
      if (b.frontier.width > e.frontier.width) e.frontier = b.frontier;
    }
  }
  if (e.estimate) {
    // The interval is made within 0..1 (its sampled ends are cut there); its point values are
    // settled like every answer.
    EstimateReport& r = *e.estimate;
    SettleComplements(r.reliability, r.unreliability);
    if (bounds) ClipToBounds(r, *bounds);
    e.reliability = r.reliability;
    e.unreliability = r.unreliability;
    e.reached = r.reliability >= request.Required;
  }
  if (designCheck) {
    // The design run's check keeps the method's own R bit for bit (runs repeat as they always
    // have); only a value rounded past 0..1 is brought back.
    e.reliability = std::clamp(e.reliability, 0.0L, 1.0L);
    e.unreliability = std::clamp(e.unreliability, 0.0L, 1.0L);
  } else {
    SettleComplements(e.reliability, e.unreliability);
  }
  for (BlockReport& b : e.blocks) SettleComplements(b.reliability, b.unreliability);
  e.bounds = bounds;
  e.seconds = Now() - start;
  return e;
}

EvaluationRequest DesignCheck(RelMethod method, double required) {
  return {method, required,
          method == RelMethod::Factoring ? EvaluationSplit::Whole : EvaluationSplit::Blocks};
}

}  // namespace netrel
