#include "reliability/ReliabilityMethod.h"

#include <stdexcept>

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
// Beyond this width factoring has been the faster method on the networks measured.
constexpr int kSparseFrontierWidth = 15;

bool ByFactoring(const Graph& G, RelValue& value, double x) { return CheckRel(G, value, x); }
bool ByFrontier(const Graph& G, RelValue& value, double x) { return FrontierRel(G, value, x); }

}  // namespace

const std::vector<MethodInfo>& RelMethods() {
  static const std::vector<MethodInfo> methods = {
      {RelMethod::Factoring, "factoring",
       "factoring on links with pendant and series reductions and closed forms for five nodes",
       true, true, ByFactoring},
      {RelMethod::Frontier, "frontier",
       "a dynamic program over the links, for large sparse networks with a narrow frontier", true,
       false, ByFrontier},
      {RelMethod::Auto, "auto",
       "the frontier method where the frontier is narrow and the network sparse, else factoring",
       true, true, nullptr},
  };
  return methods;
}

const MethodInfo& MethodInfoOf(RelMethod method) {
  for (const MethodInfo& info : RelMethods()) {
    if (info.Id == method) return info;
  }
  throw std::logic_error("reliability method without a row in the table");
}

RelMethod ParseRelMethod(std::string_view text) {
  std::string names;
  for (const MethodInfo& info : RelMethods()) {
    if (text == info.Name) return info.Id;
    names += names.empty() ? "" : ", ";
    names += info.Name;
  }
  throw ConversionError("method: '" + std::string(text) + "' is not one of " + names);
}

const char* RelMethodName(RelMethod method) { return MethodInfoOf(method).Name; }

RelMethod ResolveRelMethod(RelMethod method, const Graph& G) {
  if (method != RelMethod::Auto) return method;
  const int n = NodeCount(G);
  if (n < 2 || LinkCount(G) <= kSmallNetworkLinks) return RelMethod::Factoring;
  const int width = FrontierWidth(G);
  if (width <= kAlwaysFrontierWidth) return RelMethod::Frontier;
  const bool sparse = LinkCount(G) <= kSparseLinksPerNode * n;
  return sparse && width <= kSparseFrontierWidth ? RelMethod::Frontier : RelMethod::Factoring;
}

bool CheckRelBy(RelMethod method, const Graph& G, RelValue& value, double x) {
  return MethodInfoOf(ResolveRelMethod(method, G)).Check(G, value, x);
}

bool CheckRelBy(RelMethod method, const Graph& G, long double& R, double x) {
  R = 0;
  RelValue value;
  const bool reached = CheckRelBy(method, G, value, x);
  R = value.R;
  return reached;
}

}  // namespace netrel
