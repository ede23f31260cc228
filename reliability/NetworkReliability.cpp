#include "reliability/NetworkReliability.h"

#include "graph/Connectivity.h"

namespace netrel {

// First form: the whole network as one block; the split into blocks follows.
NetworkEvaluation EvaluateNetwork(const Graph& G, RelMethod method, double x) {
  NetworkEvaluation result;
  result.components = IsConnected(G) ? 1 : 2;
  long double R = 0;
  const RelMethod used = ResolveRelMethod(method, G);
  result.reached = CheckRelBy(used, G, R, x);
  result.reliability = R;
  result.unreliability = 1 - R;
  result.blocks.push_back({NodeCount(G), LinkCount(G), used, R, 1 - R});
  result.largestBlockNodes = NodeCount(G);
  result.largestBlockLinks = LinkCount(G);
  return result;
}

}  // namespace netrel
