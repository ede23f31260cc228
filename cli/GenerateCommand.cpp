#include <algorithm>
#include <charconv>
#include <iostream>
#include <optional>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "generate/GenerateKGraphUnit.h"
#include "graph/GraphFile.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace netrel::cli {

namespace {

constexpr const char* kGenerateUsage =
    "usage: netrel generate --nodes N --links M [--seed S]\n"
    "\n"
    "Prints a random connected network of N nodes and M links in the graph file format\n"
    "(line 1 the Start table, line 2 the Adj table), readable by netrel rel: a random\n"
    "spanning tree grown from node 1, then random further links between unlinked pairs.\n"
    "\n"
    "options:\n"
    "  --nodes N   number of nodes (Number of Vertex), at least 1\n"
    "  --links M   number of links (Number of Edges), N-1 .. N(N-1)/2, at most 32767\n"
    "  --seed S    a whole number 0 .. 2^64-1: the same seed gives the same network\n"
    "              (without it the generator is seeded from the clock)\n"
    "  --help      this text\n";

std::uint16_t RequiredU16(const ParsedArgs& parsed, const std::string& name) {
  const auto text = parsed.Value(name);
  if (!text) throw UsageError("--" + name + " is required");
  return ParseU16(*text, "--" + name);
}

}  // namespace

int GenerateCommand(const std::vector<std::string>& args) {
  return RunGuarded("generate", kGenerateUsage, args, [&args] {
    const ParsedArgs parsed = ParseArgs(args, {"nodes", "links", "seed"}, {});
    if (!parsed.positional.empty()) throw UsageError("unexpected '" + parsed.positional[0] + "'");
    const std::uint16_t n = RequiredU16(parsed, "nodes");
    const std::uint16_t m = RequiredU16(parsed, "links");
    std::optional<std::uint64_t> seed;
    if (const auto text = parsed.Value("seed")) seed = ParseSeed(*text);
    RandomSource rng = MakeRandomSource(seed);
    Graph g;
    RandomConnectedGraph(n, m, g, rng);
    std::cout << GraphFileText(g);
    return 0;
  });
}

}  // namespace netrel::cli
