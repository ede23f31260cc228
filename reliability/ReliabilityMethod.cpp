#include "reliability/ReliabilityMethod.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "graph/Connectivity.h"
#include "reliability/AllTReliabCalculation.h"
#include "reliability/internal/Frontier.h"
#include "reliability/internal/SubsetRecurrence.h"
#include "support/Clock.h"
#include "support/Errors.h"
#include "support/Stop.h"

namespace netrel {

namespace {

// Up to this many links factoring takes microseconds and needs no link order.
constexpr int kSmallNetworkLinks = 32;
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr double kYearSeconds = 365.25 * 24 * 3600;

// Factoring: ln t = a + b (m - n + 1) + c n, t in seconds, fitted on complete networks (K10 to
// K12) and random ones of 14 to 30 nodes with 40 to 70 links; within about 20 times of the
// measured time, which is enough to tell it from methods that differ by orders of magnitude.
double FactoringCost(int n, int m) {
  if (m <= kSmallNetworkLinks) return 0;
  return 1e9 * std::exp(-17.33 + 0.2426 * (m - n + 1) + 0.3436 * n);
}

// The frontier method: the states its plan predicts it to process, at about 40 ns each (measured
// on complete networks, where the prediction is nearly what the sweep meets; on grids and
// other planar networks it processes far fewer, so the prediction errs on the side of caution).
double FrontierCost(const FrontierPlan& plan) { return 40.0 * plan.predictedWork; }

// The subsets: 3^(n-1) terms at about 22 ns each.
double SubsetsCost(int n) {
  if (n > kMaxSubsetNodes || SubsetMemory(n) > MemoryLimit()) return kNever;
  return 22.0 * SubsetTerms(n);
}

bool ByFactoring(const Graph& G, RelValue& value, double x) { return CheckRel(G, value, x); }
bool ByFrontier(const Graph& G, RelValue& value, double x) { return FrontierRel(G, value, x); }
bool BySubsets(const Graph& G, RelValue& value, double x) { return SubsetRel(G, value, x); }

}  // namespace

const std::vector<MethodInfo>& RelMethods() {
  static const std::vector<MethodInfo> methods = {
      {RelMethod::Factoring, "factoring",
       "factoring on links with pendant and series reductions and closed forms for five nodes",
       true, true, true, ByFactoring, true, false},
      {RelMethod::Frontier, "frontier",
       "a dynamic program over the links, for large sparse networks with a narrow frontier", true,
       false, true, ByFrontier, true, true},
      {RelMethod::Subsets, "subsets",
       "a recurrence over the node sets, for dense networks of up to 24 nodes where R is not small",
       false, false, false, BySubsets, true, false},
      {RelMethod::Estimate, "estimate",
       "not exact: an unbiased estimate of R and 1 - R with a 95 % interval (permutation Monte "
       "Carlo with merges), for networks beyond the exact methods' reach",
       false, true, true, nullptr, false, true},
      {RelMethod::Auto, "auto", "per network, the exact method of the lowest predicted cost", true,
       true, true, nullptr, true, true},
  };
  return methods;
}

const MethodInfo& MethodInfoOf(RelMethod method) {
  for (const MethodInfo& info : RelMethods()) {
    if (info.Id == method) return info;
  }
  throw std::logic_error("reliability method without a row in the table");
}

std::optional<RelMethod> FindRelMethod(std::string_view name) {
  for (const MethodInfo& info : RelMethods()) {
    if (name == info.Name) return info.Id;
  }
  return std::nullopt;
}

RelMethod ParseRelMethod(std::string_view text, std::string_view field) {
  if (const std::optional<RelMethod> method = FindRelMethod(text)) return *method;
  throw ConversionError(std::string(field) + ": '" + std::string(text) + "' is not one of " +
                        RelMethodNames());
}

const char* RelMethodName(RelMethod method) { return MethodInfoOf(method).Name; }

std::string RelMethodNames(std::string_view separator) {
  std::string names;
  for (const MethodInfo& info : RelMethods()) {
    if (!names.empty()) names += separator;
    names += info.Name;
  }
  return names;
}

std::string RelMethodHelp(int indent, int width) {
  const std::string margin(static_cast<std::size_t>(indent), ' ');
  const std::size_t limit = static_cast<std::size_t>(std::max(width, indent + 20));
  std::string help;
  for (const MethodInfo& info : RelMethods()) {
    std::string line = margin + info.Name + ":";
    std::string_view rest = info.Description;
    while (!rest.empty()) {
      const std::size_t blank = rest.find(' ');
      const std::string_view word = rest.substr(0, blank);
      if (line.size() + 1 + word.size() > limit && line.size() > margin.size() + 2) {
        help += line + "\n";
        line = margin + "  " + std::string(word);
      } else {
        line += " " + std::string(word);
      }
      rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    }
    help += line + "\n";
  }
  return help;
}

namespace {

// Small networks need no link order: factoring takes them in microseconds.
bool NeedsPlan(const Graph& G) { return NodeCount(G) >= 2 && LinkCount(G) > kSmallNetworkLinks; }

MethodCosts CostsWith(const Graph& G, const FrontierPlan& plan) {
  const int n = NodeCount(G), m = LinkCount(G);
  if (!NeedsPlan(G)) return {0, kNever, kNever};
  return {FactoringCost(n, m), FrontierCost(plan), SubsetsCost(n)};
}

}  // namespace

MethodCosts PredictCosts(const Graph& G) {
  return CostsWith(G, NeedsPlan(G) ? PlanFrontier(G) : FrontierPlan{});
}

std::vector<RelMethod> RankByCost(const MethodCosts& costs) {
  std::vector<std::pair<double, RelMethod>> ranked = {{costs.Factoring, RelMethod::Factoring},
                                                      {costs.Frontier, RelMethod::Frontier},
                                                      {costs.Subsets, RelMethod::Subsets}};
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<RelMethod> methods;
  for (const auto& [cost, method] : ranked) {
    if (cost < kNever || method == RelMethod::Factoring) methods.push_back(method);
  }
  return methods;
}

RelMethod ResolveRelMethod(RelMethod method, const Graph& G) {
  if (method != RelMethod::Auto) return method;
  return RankByCost(PredictCosts(G)).front();
}

std::vector<RelMethod> ExactRelMethods() {
  std::vector<RelMethod> methods;
  for (const MethodInfo& info : RelMethods()) {
    if (info.Exact) methods.push_back(info.Id);
  }
  return methods;
}

namespace {

// Why the cheapest of costs is beyond reach: beyond the time left when patient is false and the
// thread has a deadline, else beyond a year, which stands for the limit of anyone's patience.
// Empty when it is within reach.
std::string BeyondReach(const MethodCosts& costs, bool patient) {
  const RelMethod cheapest = RankByCost(costs).front();
  const double nanoseconds = cheapest == RelMethod::Frontier  ? costs.Frontier
                             : cheapest == RelMethod::Subsets ? costs.Subsets
                                                              : costs.Factoring;
  const StopSignal* signal = CurrentStopSignal();
  const double left = patient || signal == nullptr ? kNever : signal->deadline - Now();
  if (!(nanoseconds < kNever) || nanoseconds * 1e-9 > std::min(left, kYearSeconds)) {
    char text[160];
    std::snprintf(text, sizeof text, "%s is predicted to take %.3g s%s", RelMethodName(cheapest),
                  nanoseconds * 1e-9, left < kYearSeconds ? ", beyond the time left" : "");
    return text;
  }
  return {};
}

}  // namespace

std::string ExactOutOfReach(const Graph& G) {
  if (!NeedsPlan(G)) return {};
  return BeyondReach(CostsWith(G, PlanFrontier(G)), false);
}

bool CheckRelChoosing(RelMethod method, const Graph& G, RelValue& value, double x, RelMethod& used,
                      FrontierSummary* frontier) {
  const auto sweep = [&](const FrontierPlan& plan) {
    if (frontier) *frontier = {plan.width, plan.predictedStates};
    return PlannedFrontierRel(G, plan, value, x);
  };
  if (!MethodInfoOf(method).Exact) {
    throw RangeError(std::string(RelMethodName(method)) +
                     ": not an exact method, so it cannot give this check its verdict");
  }
  if (method != RelMethod::Auto) {
    used = method;
    if (method != RelMethod::Frontier || frontier == nullptr) {
      return MethodInfoOf(method).Check(G, value, x);
    }
    CheckNetwork(G);  // before the plan reads it
    return sweep(NodeCount(G) >= 2 && IsConnected(G) ? PlanFrontier(G) : FrontierPlan{});
  }
  // The link order that predicts the frontier's cost is the one its sweep takes: planned once.
  const FrontierPlan plan = NeedsPlan(G) ? PlanFrontier(G) : FrontierPlan{};
  const MethodCosts costs = CostsWith(G, plan);
  // A network that every method would take more than a year on is refused at once, not after
  // hours of work that end at the memory limit. The predictions bound the work from above, so
  // only the hopeless are refused; a time limit is left to stop the rest.
  if (const std::string why = BeyondReach(costs, true); !why.empty()) {
    throw RangeError("no exact method within reach of a block of " + std::to_string(NodeCount(G)) +
                     " nodes and " + std::to_string(LinkCount(G)) + " links: " + why +
                     "; only an estimate can take it");
  }
  for (const RelMethod candidate : RankByCost(costs)) {
    used = candidate;
    if (candidate == RelMethod::Frontier) return sweep(plan);
    if (candidate != RelMethod::Subsets) return MethodInfoOf(candidate).Check(G, value, x);
    RelValue v;
    if (!TrySubsetRel(G, v)) continue;  // R too small for its precision: the next method
    value = v.R >= x ? v : RelValue{0, 1};
    return v.R >= x;
  }
  throw std::logic_error("no method left for a network");
}

bool CheckRelBy(RelMethod method, const Graph& G, RelValue& value, double x) {
  RelMethod used = method;
  return CheckRelChoosing(method, G, value, x, used);
}

bool CheckRelBy(RelMethod method, const Graph& G, long double& R, double x) {
  R = 0;
  RelValue value;
  const bool reached = CheckRelBy(method, G, value, x);
  R = value.R;
  return reached;
}

}  // namespace netrel
