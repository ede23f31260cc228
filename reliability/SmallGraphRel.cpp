// Exact reliability of networks of at most five nodes: a link table, then the closed forms of
// ClosedForms.h. Every cell is stored as a 64-bit value.
#include <string>

#include "reliability/AllTReliabCalculation.h"
#include "reliability/internal/ClosedForms.h"
#include "support/Errors.h"

namespace netrel {

namespace {

using Real = long double;

// Link table indexed by node numbers: cell [i][j], i < j, holds the failure probability of
// the link i-j (1 when there is none), or in p-form its reliability (0 when there is none).
struct LinkTable {
  double c[6][6] = {};
};

LinkTable BuildTable(const Graph& G, int n, bool failureForm) {
  LinkTable t;
  const std::uint32_t none = static_cast<std::uint32_t>(G.Adj.size());
  for (int i = 1; i <= n - 1; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      const std::uint32_t k = FindLink(G, i, j);
      if (k < none) {
        t.c[i][j] = failureForm ? closed_forms::FailureOf(G.Pr[k]) : G.Pr[k];
      } else {
        t.c[i][j] = failureForm ? 1.0 : 0.0;
      }
    }
  }
  return t;
}

double FiveNodes(const LinkTable& t) {
  const Real q12 = t.c[1][2], q13 = t.c[1][3], q14 = t.c[1][4], q15 = t.c[1][5];
  const Real q23 = t.c[2][3], q24 = t.c[2][4], q25 = t.c[2][5];
  const Real q34 = t.c[3][4], q35 = t.c[3][5], q45 = t.c[4][5];
  return closed_forms::FromFailure(
      closed_forms::FiveNodesFailure(q12, q13, q14, q15, q23, q24, q25, q34, q35, q45));
}

double FourNodes(const LinkTable& t) {
  const Real q12 = t.c[1][2], q13 = t.c[1][3], q14 = t.c[1][4];
  const Real q23 = t.c[2][3], q24 = t.c[2][4], q34 = t.c[3][4];
  return closed_forms::FromFailure(closed_forms::FourNodesFailure(q12, q13, q14, q23, q24, q34));
}

double ThreeNodes(const LinkTable& t) {
  const Real p12 = t.c[1][2], p13 = t.c[1][3], p23 = t.c[2][3];
  return closed_forms::ThreeNodes(p12, p13, p23);
}

}  // namespace

double SmallGraphRel(const Graph& G) {
  switch (G.Start.size()) {
    case 6:
      return FiveNodes(BuildTable(G, 5, true));
    case 5:
      return FourNodes(BuildTable(G, 4, true));
    case 4:
      return ThreeNodes(BuildTable(G, 3, false));
    case 3:
      if (G.Pr.empty()) {
        throw RangeError("reliability of two nodes: the nodes have no link between them");
      }
      return G.Pr[0];
    case 2:
    case 1:
    case 0:
      return 1.0;  // one node, or none
    default:
      throw RangeError("reliability in closed form: " + std::to_string(NodeCount(G)) +
                       " nodes exceed the limit of 5 nodes");
  }
}

}  // namespace netrel
