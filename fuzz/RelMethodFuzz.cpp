// Networks from arbitrary bytes for the choice of method: the first byte gives the node count,
// every further three bytes a link (its two ends and its reliability). Auto must stand for an
// exact method, the named methods for themselves, and on small networks the method Auto
// chooses, both methods and the block-by-block evaluation must agree with the enumeration of
// all link states.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "reliability/ReliabilityMethod.h"
#include "reliability/internal/NetworkReliability.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace {

using netrel::Graph;
using netrel::RelMethod;

constexpr int kMaxNodes = 40;
constexpr int kMaxCheckedLinks = 14;  // 2^14 link states to enumerate
constexpr long double kTolerance = 1e-12L;

[[noreturn]] void Fail(const char* what, long double value = 0) {
  std::fprintf(stderr, "%s (value %.21Lg)\n", what, value);
  std::abort();
}

Graph Decode(const std::uint8_t* data, std::size_t size) {
  const int n = size == 0 ? 1 : 1 + data[0] % kMaxNodes;
  netrel::testing::LinkList links;
  std::vector<double> reliabilities;
  std::set<std::pair<int, int>> seen;
  for (std::size_t at = 1; at + 2 < size; at += 3) {
    int a = data[at] % n + 1, b = data[at + 1] % n + 1;
    if (a == b) continue;
    if (a > b) std::swap(a, b);
    if (!seen.insert({a, b}).second) continue;
    links.push_back({a, b});
    reliabilities.push_back(data[at + 2] / 255.0);
  }
  return netrel::testing::FromLinks(n, links, reliabilities);
}

void CheckAgainst(long double expected, RelMethod method, const Graph& g) {
  long double R = -1;
  if (!netrel::CheckRelBy(method, g, R, 0)) Fail("an exact evaluation did not pass", R);
  if (!(std::fabs(R - expected) <= kTolerance)) Fail("differs from the enumeration", R);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Graph g = Decode(data, size);
  const RelMethod chosen = netrel::ResolveRelMethod(RelMethod::Auto, g);
  if (chosen != RelMethod::Factoring && chosen != RelMethod::Frontier) Fail("Auto stayed Auto");
  for (RelMethod named : {RelMethod::Factoring, RelMethod::Frontier}) {
    if (netrel::ResolveRelMethod(named, g) != named) Fail("a named method was replaced");
  }
  if (netrel::LinkCount(g) > kMaxCheckedLinks) return 0;
  const long double expected = netrel::testing::EnumeratedReliability(g);
  for (RelMethod method : {RelMethod::Auto, RelMethod::Factoring, RelMethod::Frontier}) {
    CheckAgainst(expected, method, g);
  }
  const netrel::NetworkEvaluation whole = netrel::EvaluateNetwork(g, RelMethod::Auto, 0);
  if (!(std::fabs(whole.reliability - expected) <= kTolerance)) {
    Fail("the blocks' product differs from the enumeration", whole.reliability);
  }
  for (const netrel::BlockReport& block : whole.blocks) {
    if (block.method == RelMethod::Auto) Fail("a block names Auto as its method");
  }
  return 0;
}
