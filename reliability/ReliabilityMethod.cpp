#include "reliability/ReliabilityMethod.h"

#include "reliability/AllTReliabCalculation.h"
#include "reliability/Frontier.h"
#include "support/Errors.h"

namespace netrel {

namespace {

// Up to this many links factoring takes microseconds and needs no link order.
constexpr int kSmallNetworkLinks = 32;
// Frontier states are partitions of the frontier, so a narrow frontier is always cheap. On
// denser networks the number of partitions approaches all of them while factoring still
// merges parallel links after every contraction: K12 factors many times faster.
constexpr int kAlwaysFrontierWidth = 6;
constexpr int kSparseLinksPerNode = 3;

}  // namespace

RelMethod ParseRelMethod(std::string_view text) {
  if (text == "factoring") return RelMethod::Factoring;
  if (text == "frontier") return RelMethod::Frontier;
  if (text == "auto") return RelMethod::Auto;
  throw ConversionError("method: '" + std::string(text) +
                        "' is not one of factoring, frontier, auto");
}

const char* RelMethodName(RelMethod method) {
  switch (method) {
    case RelMethod::Factoring:
      return "factoring";
    case RelMethod::Frontier:
      return "frontier";
    case RelMethod::Auto:
      break;
  }
  return "auto";
}

RelMethod ResolveRelMethod(RelMethod method, const Graph& G) {
  if (method != RelMethod::Auto) return method;
  const int n = NodeCount(G);
  if (n < 2 || LinkCount(G) <= kSmallNetworkLinks) return RelMethod::Factoring;
  const int width = FrontierWidth(G);
  if (width <= kAlwaysFrontierWidth) return RelMethod::Frontier;
  const bool sparse = LinkCount(G) <= kSparseLinksPerNode * n;
  return sparse && width <= kMaxFrontierWidth ? RelMethod::Frontier : RelMethod::Factoring;
}

bool CheckRelBy(RelMethod method, const Graph& G, long double& R, double x) {
  if (ResolveRelMethod(method, G) == RelMethod::Frontier) return FrontierRel(G, R, x);
  return CheckRel(G, R, x);
}

bool CheckRelBy(RelMethod method, const Graph& G, RelValue& value, double x) {
  if (ResolveRelMethod(method, G) == RelMethod::Frontier) return FrontierRel(G, value, x);
  return CheckRel(G, value, x);
}

}  // namespace netrel
