// Feeds arbitrary bytes to the graph file reader. Whatever it accepts must be a well-formed
// network that survives a round trip through the file text; small ones go on to the
// reliability check, whose exact value is compared with the enumeration of all link states.
// Random bytes rarely make a consistent network, so half of the mutations work on the network
// an input describes (a link added or taken away, a node added, a run shuffled) and write it
// back as a graph file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "graph/GraphFile.h"
#include "reliability/AllTReliabCalculation.h"
#include "support/Errors.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace {

using netrel::Graph;

constexpr int kMaxCheckedLinks = 14;  // 2^14 link states to enumerate
constexpr double kRequired = 0.5;
constexpr long double kTolerance = 1e-12L;

void Fail(const char* what, const Graph& g, long double value = 0) {
  std::fprintf(stderr, "%s (value %.21Lg) for\n%s", what, value, netrel::GraphFileText(g).c_str());
  std::abort();
}

// Connected needs at least n - 1 links: anything sparser has reliability 0 without counting.
long double Expected(const Graph& g) {
  if (netrel::NodeCount(g) > netrel::LinkCount(g) + 1) return 0;
  return netrel::testing::EnumeratedReliability(g);
}

void CheckReliability(const Graph& g) {
  long double exact = -1;
  if (!netrel::CheckRel(g, exact, 0)) Fail("exact evaluation failed", g, exact);
  if (!(exact >= 0 && exact <= 1)) Fail("reliability outside 0..1", g, exact);
  const long double expected = Expected(g);
  if (!(exact >= expected - kTolerance && exact <= expected + kTolerance)) {
    Fail("reliability differs from the enumeration", g, exact);
  }
  long double cumulative = -1;
  if (netrel::CheckRel(g, cumulative, kRequired)) {
    if (cumulative != exact) Fail("passing cumulative check differs from exact", g, cumulative);
    if (exact < kRequired - kTolerance) Fail("cumulative check passed below 0.5", g, exact);
  } else {
    if (cumulative != 0) Fail("failed cumulative check left a value", g, cumulative);
    if (exact > kRequired + kTolerance) Fail("cumulative check failed above 0.5", g, exact);
  }
}

// One change to a network that keeps it well formed.
Graph Mutated(const Graph& g, std::minstd_rand& random) {
  int n = netrel::NodeCount(g);
  netrel::testing::LinkList links = netrel::testing::LinksOf(g);
  const auto pick = [&random](int count) { return static_cast<int>(random() % count) + 1; };
  if (n < 2 || random() % 4 == 0) {
    ++n;
    if (n > 1) links.push_back({pick(n - 1), n});
  } else {
    const int a = pick(n), b = pick(n);
    if (a == b) return g;
    const std::pair<int, int> link{std::min(a, b), std::max(a, b)};
    const auto it = std::find(links.begin(), links.end(), link);
    if (it == links.end()) {
      links.push_back(link);
    } else {
      links.erase(it);
    }
  }
  Graph changed = netrel::testing::FromLinks(n, links);
  const int v = pick(n);  // runs need not be sorted: shuffle one
  std::shuffle(changed.Adj.begin() + changed.Start[v - 1], changed.Adj.begin() + changed.Start[v],
               random);
  return changed;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned seed) {
  std::minstd_rand random(seed);
  if (random() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  Graph g;
  try {
    g = netrel::ParseGraphText(std::string_view(reinterpret_cast<char*>(data), size), "seed");
  } catch (const netrel::IoError&) {
    return LLVMFuzzerMutate(data, size, maxSize);
  }
  const std::string text = netrel::GraphFileText(Mutated(g, random));
  if (text.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, text.data(), text.size());
  return text.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Graph g;
  try {
    g = netrel::ParseGraphText(text, "fuzz.txt");
  } catch (const netrel::IoError&) {
    return 0;
  }
  if (!netrel::testing::IsWellFormed(g)) Fail("accepted a malformed network", g);
  if (netrel::ParseGraphText(netrel::GraphFileText(g), "again") != g) Fail("round trip", g);
  if (netrel::LinkCount(g) <= kMaxCheckedLinks) CheckReliability(g);
  return 0;
}
