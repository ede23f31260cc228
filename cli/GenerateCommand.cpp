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

// A seed is any 64-bit unsigned whole number.
std::uint64_t ParseSeed(const std::string& text) {
  std::uint64_t seed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    throw UsageError("--seed: '" + text + "' is not a whole number in 0..18446744073709551615");
  }
  return seed;
}

}  // namespace

int GenerateCommand(const std::vector<std::string>& args) {
  if (std::find(args.begin(), args.end(), "--help") != args.end()) {
    std::cout << kGenerateUsage;
    return 0;
  }
  try {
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
  } catch (const UsageError& e) {
    std::cerr << "netrel generate: " << e.what() << " (see netrel generate --help)\n";
  } catch (const NetrelError& e) {
    std::cerr << "netrel generate: " << e.what() << "\n";
  }
  return 2;
}

}  // namespace netrel::cli
