#include "reliability/ReliabilityCurve.h"

#include <algorithm>

#include "graph/Connectivity.h"
#include "reliability/Evaluate.h"

namespace netrel {

long double ReliabilityAt(const Graph& G, double p, RelMethod method) {
  // At the ends every link is certain to fail or to work. Factoring cannot take p = 0 (a
  // series reduction of two failed links divides by zero), and the answer is plain anyway.
  if (p <= 0) return NodeCount(G) <= 1 ? 1.0L : 0.0L;
  if (p >= 1) return IsConnected(G) ? 1.0L : 0.0L;
  Graph same = G;
  std::fill(same.Pr.begin(), same.Pr.end(), p);
  same.Q.clear();  // every link now fails with 1 - p, whatever failure probabilities G stated
  return Evaluate(same, DesignCheck(method, 0)).reliability;
}

std::vector<CurvePoint> ReliabilityCurve(const Graph& G, int samples, RelMethod method) {
  samples = std::max(samples, 1);
  std::vector<CurvePoint> curve;
  curve.reserve(samples + 1);
  for (int i = 0; i <= samples; ++i) {
    const double p = static_cast<double>(i) / samples;
    curve.push_back({p, ReliabilityAt(G, p, method)});
  }
  return curve;
}

}  // namespace netrel
