#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/Outputs.h"
#include "cli/RunControl.h"
#include "generate/GenerateKGraphUnit.h"
#include "genetic/RunSettings.h"
#include "graph/GraphFile.h"
#include "support/Errors.h"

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
    "  --nodes N   number of nodes (Number of Vertex), 1 .. 32766, the most netrel rel reads\n"
    "  --links M   number of links (Number of Edges), N-1 .. N(N-1)/2, at most 32767\n"
    "  --seed S    a whole number 0 .. 2^64-1 (Seed): the same seed gives the same network\n"
    "              (without it the generator is seeded from the clock)\n"
    "  --help      this text\n";

// The fields of a random network: the node and link counts are required, the seed is not.
RunSettings ReadNetworkOptions(const ParsedArgs& parsed) {
  for (const char* required : {"nodes", "links"}) {
    if (!parsed.Value(required)) throw UsageError(std::string("--") + required + " is required");
  }
  RunSettings settings = ReadFieldOptions(parsed);
  CheckNetworkSettings(settings);
  return settings;
}

}  // namespace

int GenerateCommand(const std::vector<std::string>& args) {
  return RunGuarded("generate", kGenerateUsage, args, [&args] {
    const ParsedArgs parsed = ParseArgs(args, {"nodes", "links", "seed"}, {});
    if (!parsed.positional.empty()) throw UsageError("unexpected '" + parsed.positional[0] + "'");
    const RunSettings settings = ReadNetworkOptions(parsed);
    RandomSource rng = MakeRandomSource(settings.Seed);
    Graph g;
    RandomConnectedGraph(settings.VertexCount, settings.EdgeCount, g, rng);
    WriteStandardOutput(GraphFileText(g));
    return 0;
  });
}

}  // namespace netrel::cli
