#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>

#include "cli/Commands.h"
#include "cli/ImportanceReport.h"
#include "cli/Jobs.h"
#include "cli/JsonText.h"
#include "cli/NetworkFileOptions.h"
#include "cli/Options.h"
#include "cli/Outputs.h"
#include "cli/RunControl.h"
#include "genetic/RunSettings.h"
#include "graph/NetworkFile.h"
#include "graph/Terminals.h"
#include "reliability/Evaluate.h"
#include "reliability/ReliabilityMethod.h"
#include "support/Clock.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace netrel::cli {

namespace {

// How the messages about --terminals begin, and how a user asks for every node instead.
const std::string kTerminals = "--terminals";
const std::string kEveryNode = "leave --terminals out";

// What read returns; the range error of a list the user wrote becomes a usage error, so that
// its message points at --help.
template <typename Read>
auto AsUsage(const Read& read) -> decltype(read()) {
  try {
    return read();
  } catch (const RangeError& e) {
    throw UsageError(e.what());
  }
}

std::string RelUsage() {
  return "usage: netrel rel FILE [--format NAME] [--p X | --q X] [--p-attr NAME | --q-attr NAME]\n"
         "                       [--directed-as reciprocal|undirected] [--threshold X]\n"
         "                       [--method " +
         RelMethodNames("|") +
         "] [--json] [--importance] [--bounds]\n"
         "                       [--terminals LIST] [--timeout S] [--memory SIZE]\n"
         "                       [--rel-error E] [--samples N] [--seed S] [--fallback estimate]\n"
         "\n"
         "Reads a network from FILE and computes its all-terminal reliability R, shown in two\n"
         "timed rows:\n"
         "  Original    the exact evaluation (required value 0)\n"
         "  Cumulative  the check against the required value X, which stops as soon as X is out\n"
         "              of reach and then shows 0; without --threshold the exact evaluation\n"
         "              answers both rows\n"
         "A large frontier sweep uses every core. Auto refuses at once a network that every\n"
         "exact method is predicted to take more than a year on (--fallback estimate estimates\n"
         "it instead).\n"
         "FILE '-' is standard input.\n"
         "R and 1 - R are shown with 17 significant digits, 1 - R exact however small; an R below\n"
         "the range of numbers is shown as a power of ten (10^-5118.4). The network\n"
         "is evaluated block by block (2-connected pieces and bridges); a network that is not\n"
         "connected has reliability 0.\n"
         "\n"
         "formats (chosen by the extension of FILE, or by --format):\n"
         "  graph     .txt .graph      line 1 the Start table, line 2 the Adj table; also a file\n"
         "                             without an extension, such as /dev/stdin\n"
         "  gml       .gml             GML (Internet Topology Zoo, networkx, Gephi, yEd)\n"
         "  graphml   .graphml .xml    GraphML\n"
         "  edgelist  .edges .edgelist .el\n"
         "                             one link a line, \"u v\" or \"u v p\"; names are any "
         "tokens\n"
         "                             (\"in quotes\" with blanks), '#' starts a comment\n"
         "  pajek     .net .paj        Pajek; the number after a link is its attribute 'weight'\n"
         "Numbers are plain decimals (0.5, 1e-3): no NaN, infinity or hexadecimal. Parallel\n"
         "links merge into one of reliability 1 - (1-p1)(1-p2)...; links from a node to\n"
         "itself are left out. At most 32766 nodes and 32767 links.\n"
         "\n"
         "options:\n"
         "  --format NAME  read FILE in this format whatever its extension\n"
         "  --p X          reliability of every link the file gives none (default 0.5)\n"
         "  --p-attr NAME  take each link's reliability from its attribute NAME (GML, GraphML,\n"
         "                 Pajek); a link without it takes --p, and without --p the file is\n"
         "                 refused. An edge list's third column is its links' reliability\n"
         "                 whatever NAME, and also when --p-attr is not given\n"
         "  --q X          failure probability of every link the file gives none; with --q an\n"
         "                 edge list's third column is its links' failure probability\n"
         "  --q-attr NAME  as --p-attr, the attribute being each link's failure probability\n"
         "  --directed-as  how arcs of a directed file become links: reciprocal (default), each\n"
         "                 pair u -> v, v -> u one link and a lone arc refused; undirected, every\n"
         "                 arc a link\n"
         "  --threshold X  required reliability of the cumulative evaluation (default 0)\n"
         "  --method M     the exact method (default auto, which chooses per block):\n" +
         RelMethodHelp(17, 92) +
         "  --bounds       also certified lower and upper bounds on R and on 1 - R "
         "(milliseconds);\n"
         "                 where the exact evaluation is refused they still answer, ahead of\n"
         "                 the refusal\n"
         "  --rel-error E  estimate: stop once the 95 % interval of 1 - R is within E of it,\n"
         "                 relatively (default 0.01)\n"
         "  --samples N    estimate: at most N trajectories per estimated block (alone: exactly "
         "N)\n"
         "  --seed S       estimate: the seed that repeats it (default: from the clock, shown)\n"
         "  --fallback estimate\n"
         "                 auto: estimate a block beyond the exact methods' reach instead of\n"
         "                 refusing it\n"
         "  --json         one JSON object instead of text, reliabilities with 21 digits\n"
         "  --terminals L  the nodes that must be joined, by commas (names as in FILE, or\n"
         "                 numbers), two or more: k-terminal reliability (frontier, estimate,\n"
         "                 auto)\n"
         "  --importance   every link's importance, most important first: dR/dp (Birnbaum),\n"
         "                 the gain if it never failed, 1 - R once it has failed (JSON:\n"
         "                 \"importance\"); two evaluations of its block per link\n"
         "  --timeout S    stop after S seconds (status 124)\n"
         "  --memory SIZE  the most memory one evaluation may take, as 512M or 2G (default: a\n"
         "                 quarter of the physical memory); a network that needs more is refused\n"
         "  --help         this text\n"
         "\n"
         "Ctrl-C (SIGINT) or SIGTERM stops the evaluation within a second, with status 130 or\n"
         "143; a second Ctrl-C ends it at once. Any failure is one line on stderr and status 2.\n"
         "\n"
         "Several networks: netrel rel FILE FILE... or FOLDER (its network files by name), or\n"
         "--csv with one FILE, writes one row per network: file, nodes, links, R, 1 - R, method,\n"
         "seconds; as CSV (--csv, the default) or JSON lines (--json), to stdout or --output\n"
         "FILE, once every network is evaluated (a network that fails: one line naming it,\n"
         "status 2, no rows). Takes the network file options, --method, --threads N (0: one per\n"
         "core), --timeout and --memory. Under mpirun the networks are spread over the ranks;\n"
         "a rank that dies ends the batch in one line naming it and no rows, with mpirun's\n"
         "status (137 after kill -9; mpirun -q keeps its own report off stderr).\n";
}

struct RelRequest {
  std::string file;
  std::string format;
  LinkReliabilityChoice reliability;
  std::optional<double> threshold;  // none: the exact evaluation answers both rows
  RelMethod method = RelMethod::Auto;
  bool json = false;
  bool importance = false;             // the table of link importances after the report
  std::vector<std::string> terminals;  // --terminals' entries: names or numbers
  bool fallback = false;
  EstimateOptions estimate;
  bool bounds = false;
};

// --rel-error, --samples, --seed and --fallback: the estimate's options.
void ReadEstimateOptions(const ParsedArgs& parsed, RelRequest& request) {
  EstimateOptions& options = request.estimate;
  const auto relError = parsed.Value("rel-error");
  const auto samples = parsed.Value("samples");
  if (relError) {
    options.RelError = ReadRealNumber(*relError, "--rel-error", 0, 1);
    if (!(options.RelError > 0 && options.RelError < 1))
      throw UsageError("--rel-error " + *relError + " is outside 0..1 (both excluded)");
  }
  if (samples) {
    options.Samples = ReadWholeNumber(*samples, "--samples", 1, UINT64_MAX);
    if (!relError) options.RelError = 0;  // exactly that many
  }
  if (const auto seed = parsed.Value("seed"))
    options.Seed = ReadWholeNumber(*seed, "--seed", 0, UINT64_MAX);
  if (const auto fallback = parsed.Value("fallback")) {
    if (*fallback != "estimate")
      throw UsageError("--fallback: " + QuotedText(*fallback) + " is not estimate");
    request.fallback = true;
  }
  const bool estimating = request.method == RelMethod::Estimate || request.fallback;
  if (!estimating && (relError || samples || parsed.Value("seed"))) {
    throw UsageError(
        "--rel-error, --samples and --seed are for --method estimate or --fallback estimate");
  }
  if (request.fallback && request.method != RelMethod::Auto)
    throw UsageError("--fallback estimate is for --method auto");
  if (request.method == RelMethod::Estimate && request.threshold)
    throw UsageError("--threshold needs an exact method, not estimate");
}

RelRequest ParseRequest(const std::vector<std::string>& args) {
  RefuseRepeatedOptions(args);
  for (const std::string& arg : args) {
    // --output belongs to the rows of a batch: one network given alone gets its report on
    // stdout unless --csv asks for a row.
    if (arg == "--output" || arg.rfind("--output=", 0) == 0) {
      throw UsageError(
          "--output writes the rows of a batch: add --csv for one FILE's row, or give two or "
          "more FILEs or a FOLDER");
    }
  }
  const NetworkCommandArgs command = ParseNetworkCommand(args, RelValueOptions(), RelSwitches());
  const ParsedArgs& parsed = command.parsed;
  RelRequest request;
  request.file = command.file;
  request.json = parsed.Has("json");
  request.importance = parsed.Has("importance");
  request.bounds = parsed.Has("bounds");
  if (const auto text = parsed.Value("threshold")) {
    request.threshold = ReadRealNumber(*text, "--threshold", -std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::max());
    if (*request.threshold < 0) throw UsageError("--threshold " + *text + " is below 0");
    // A required value is a reliability, as in the window and Python.
    if (*request.threshold > 1) {
      throw UsageError("--threshold " + *text + " is above 1: no network reaches it");
    }
  }
  if (const auto text = parsed.Value("method")) request.method = ParseRelMethod(*text);
  const NetworkFileOptions network = ReadNetworkFileOptions(parsed);
  request.format = network.format;
  request.reliability = network.reliability;
  if (const auto text = parsed.Value("terminals")) {
    if (TrimBlanks(*text).empty()) {
      throw UsageError("--terminals needs nodes, by commas (names or numbers)");
    }
    request.terminals = AsUsage([&] { return ReadTerminalList(*text, kTerminals, kEveryNode); });
  }
  ReadEstimateOptions(parsed, request);
  if (request.importance && !request.terminals.empty()) {
    throw UsageError("--importance weighs links for every node: give it without --terminals");
  }
  ApplyRunLimits(parsed);
  return request;
}

// "factoring": 2, "frontier": 1, ...: the blocks each method of the table evaluated.
std::string JsonMethodCounts(const Evaluation& whole) {
  std::string counts;
  for (const MethodInfo& info : RelMethods()) {
    if (info.Check == nullptr) continue;  // auto stands for the other rows
    counts += std::string(counts.empty() ? "" : ", ") + "\"" + info.Name +
              "\": " + std::to_string(whole.BlocksBy(info.Id));
  }
  return "{" + counts + "}";
}

// log10 R of a connected network from its blocks, when R itself is below the range of long
// double and shows as 0 though no block is 0; nullopt otherwise.
std::optional<double> Log10BelowRange(const Evaluation& result) {
  if (result.reliability != 0 || result.components != 1 || result.blocks.empty()) {
    return std::nullopt;
  }
  // Summed in long double: thousands of terms in double would lose the last digits.
  long double log10R = 0;
  for (const BlockReport& block : result.blocks) {
    if (!(block.reliability > 0)) return std::nullopt;
    log10R += std::log10(block.reliability);
  }
  return static_cast<double>(log10R);
}

// "10^-5118.37": a reliability too small for any number type, as a power of ten.
std::string PowerOfTen(double log10R) {
  char text[64];
  std::snprintf(text, sizeof text, "10^%.6g", log10R);
  return text;
}

// R for people: 15 digits of the long double, or the power of ten when R is below the range.
std::string ReliabilityText(const Evaluation& result, int digits) {
  if (const auto log10R = Log10BelowRange(result)) return PowerOfTen(*log10R);
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lg", digits, result.reliability);
  return text;
}

// log10 R for machines: from the value, or from the blocks below the range; null for R = 0.
std::string JsonLog10(const Evaluation& result) {
  if (const auto log10R = Log10BelowRange(result)) return JsonReal(*log10R);
  if (!(result.reliability > 0)) return "null";
  return JsonReal(static_cast<double>(std::log10(result.reliability)));
}

// "bounds": {...} with the four certified bounds, or null when they were not asked for.
std::string JsonBounds(const std::optional<Bounds>& bounds) {
  if (!bounds) return "null";
  const Bounds& b = *bounds;
  return "{\"reliability_low\": " + JsonReliability(b.reliabilityLow) +
         ", \"reliability_high\": " + JsonReliability(b.reliabilityHigh) +
         ", \"unreliability_low\": " + JsonReliability(b.unreliabilityLow) +
         ", \"unreliability_high\": " + JsonReliability(b.unreliabilityHigh) + "}";
}

// Two lines: R and 1 - R each between its bounds, 17 digits.
std::string BoundsLines(const std::optional<Bounds>& bounds) {
  if (!bounds) return "";
  const Bounds& b = *bounds;
  return "Bounds  " + Digits17(b.reliabilityLow) + " <= R <= " + Digits17(b.reliabilityHigh) +
         "\n        " + Digits17(b.unreliabilityLow) +
         " <= 1 - R <= " + Digits17(b.unreliabilityHigh) + "\n";
}

// The frontier method's plans: the widest one, and one per block it swept; null when it swept
// none.
std::string JsonFrontier(const Evaluation& whole) {
  if (whole.frontier.width == 0) return "null";
  const auto plan = [](const FrontierSummary& f) {
    return "\"width\": " + std::to_string(f.width) +
           ", \"predicted_states\": " + JsonReal(f.predictedStates);
  };
  std::string blocks;
  for (const BlockReport& b : whole.blocks) {
    if (b.frontier.width == 0) continue;
    blocks += std::string(blocks.empty() ? "" : ", ") + "{\"nodes\": " + std::to_string(b.nodes) +
              ", \"links\": " + std::to_string(b.links) + ", " + plan(b.frontier) + "}";
  }
  return "{" + plan(whole.frontier) + ", \"blocks\": [" + blocks + "]}";
}

// extra: further members of the object, each with its leading ", ".
std::string JsonReport(const RelRequest& request, const LoadedNetwork& network,
                       const Evaluation& whole, const Evaluation& cumulative,
                       const std::string& extra) {
  const Graph& g = network.G;
  std::ostringstream out;
  out << "{\"file\": " << JsonString(request.file) << ", \"nodes\": " << NodeCount(g)
      << ", \"links\": " << LinkCount(g) << ", \"method\": \"" << RelMethodName(whole.method)
      << "\""
      << ", \"original\": {\"reliability\": " << JsonReliability(whole.reliability)
      << ", \"log10_reliability\": " << JsonLog10(whole)
      << ", \"unreliability\": " << JsonReliability(whole.unreliability)
      << ", \"seconds\": " << JsonReal(whole.seconds) << "}"
      << ", \"cumulative\": {\"required\": " << JsonReal(request.threshold.value_or(0))
      << ", \"passed\": " << (cumulative.reached ? "true" : "false")
      << ", \"reliability\": " << JsonReliability(cumulative.reliability)
      << ", \"log10_reliability\": " << JsonLog10(cumulative)
      << ", \"unreliability\": " << JsonReliability(cumulative.unreliability)
      << ", \"seconds\": " << JsonReal(cumulative.seconds) << "}"
      << ", \"format\": \"" << NetworkFormatName(network.details.format) << "\""
      << ", \"merged_links\": " << network.details.mergedLinks
      << ", \"self_loops\": " << network.details.selfLoops
      << ", \"reciprocal_arcs\": " << network.details.reciprocalPairs
      << ", \"components\": " << whole.components << ", \"blocks\": " << whole.BlockCount()
      << ", \"bridges\": " << whole.bridges
      << ", \"largest_block\": {\"nodes\": " << whole.largestBlockNodes
      << ", \"links\": " << whole.largestBlockLinks << "}"
      << ", \"methods\": " << JsonMethodCounts(whole)
      << ", \"bounds\": " << JsonBounds(whole.bounds) << ", \"frontier\": " << JsonFrontier(whole)
      << extra << "}\n";
  return out.str();
}

std::string Counted(int count, const std::string& what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// The split of the network: its components when it is not connected, else its blocks and
// the method that took each.
std::string StructureLine(const Evaluation& whole) {
  if (whole.terminals > 0) return "";  // a k-terminal sweep takes the network whole
  if (whole.components > 1) {
    return "Not connected: " + Counted(whole.components, "component") + ", so R = 0\n";
  }
  std::string line =
      "Blocks: " + std::to_string(whole.BlockCount()) + ", " + Counted(whole.bridges, "bridge");
  if (whole.largestBlockNodes > 0) {
    line += ", largest " + Counted(whole.largestBlockNodes, "node") + " " +
            Counted(whole.largestBlockLinks, "link");
  } else if (whole.bridges > 0) {
    line += " (every block a bridge)";
  }
  std::string methods;
  for (const MethodInfo& info : RelMethods()) {
    const int count = info.Check == nullptr ? 0 : whole.BlocksBy(info.Id);
    if (count > 0)
      methods += (methods.empty() ? "" : ", ") + (info.Name + (" " + std::to_string(count)));
  }
  if (!methods.empty()) line += "; blocks per method: " + methods;
  if (whole.frontier.width > 0) {
    char states[32];
    std::snprintf(states, sizeof states, "%.3g", whole.frontier.predictedStates);
    line += "\nFrontier: " + Counted(whole.frontier.width, "node") + " wide, " + states +
            " states predicted" +
            (whole.BlocksBy(RelMethod::Frontier) > 1 ? " (widest block)" : "");
  }
  return line + "\n";
}

std::string TextReport(const RelRequest& request, const LoadedNetwork& network,
                       const Evaluation& whole, const Evaluation& cumulative) {
  const Graph& g = network.G;
  const std::string prob[] = {"Prob: " + ReliabilityText(whole, 15),
                              "Prob: " + ReliabilityText(cumulative, 15)};
  const std::size_t width = std::max(prob[0].size(), prob[1].size()) + 4;
  std::ostringstream out;
  out << EscapedText(request.file) << ": " << Counted(NodeCount(g), "node") << ", "
      << Counted(LinkCount(g), "link") << ", method " << RelMethodName(whole.method)
      << (whole.method == RelMethod::Estimate ? ", exact: no link was left to sample" : "") << "\n";
  out << "Original    " << prob[0] << std::string(width - prob[0].size(), ' ')
      << "Time: " << DurationText(whole.seconds) << "\n";
  out << "Cumulative  " << prob[1] << std::string(width - prob[1].size(), ' ')
      << "Time: " << DurationText(cumulative.seconds) << "    required "
      << FormatReal(request.threshold.value_or(0)) << ": "
      << (cumulative.reached ? "reached" : "not reached") << "\n";
  if (const auto log10R = Log10BelowRange(whole)) {
    out << "R       " << PowerOfTen(*log10R)
        << " (below the range of numbers: from the sum of its blocks' log10)\n";
  } else {
    out << "R       " << Digits17(whole.reliability) << "\n";
  }
  out << "1 - R   " << Digits17(whole.unreliability) << "\n";
  out << BoundsLines(whole.bounds);
  out << StructureLine(whole);
  const NetworkDetails& details = network.details;
  if (details.mergedLinks > 0 || details.selfLoops > 0) {
    out << "Read: " << Counted(details.mergedLinks, "parallel link") << " merged, "
        << Counted(details.selfLoops, "self-loop") << " left out\n";
  }
  if (details.reciprocalPairs > 0) {
    out << "Read: " << Counted(details.reciprocalPairs, "pair")
        << " of reciprocal arcs as one link each\n";
  } else if (details.directed &&
             request.reliability.arcs == LinkReliabilityChoice::Arcs::Undirected) {
    out << "Read: every arc of the directed file as a link (--directed-as undirected)\n";
  }
  return out.str();
}

// An estimate shows only the digits its interval can back.
std::string Significant(long double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lg", digits, value);
  return text;
}

// An estimate, labelled as one: the point values, the interval and what it took.
std::string EstimateText(const RelRequest& request, const LoadedNetwork& network,
                         const Evaluation& e) {
  const EstimateReport& r = *e.estimate;
  std::ostringstream out;
  out << EscapedText(request.file) << ": " << Counted(NodeCount(network.G), "node") << ", "
      << Counted(LinkCount(network.G), "link") << ", method estimate (not exact)\n";
  out << "Estimate    R ~ " << Significant(r.reliability, 6) << "    1 - R ~ "
      << Significant(r.unreliability, 6) << "\n";
  out << "95 % interval of 1 - R: [" << Significant(r.unreliabilityLow, 6) << ", "
      << Significant(r.unreliabilityHigh, 6) << "]"
      << (r.clippedToBounds ? " (cut to the bounds below, which are certain)" : "") << "\n";
  out << "Samples: " << r.samples << " over " << Counted(r.blocks, "estimated block") << ", seed "
      << r.seed << "    Time: " << DurationText(e.seconds) << "\n";
  out << BoundsLines(e.bounds);
  out << StructureLine(e);
  return out.str();
}

std::string EstimateJson(const RelRequest& request, const LoadedNetwork& network,
                         const Evaluation& e, const std::string& extra) {
  const EstimateReport& r = *e.estimate;
  std::ostringstream out;
  out << "{\"file\": " << JsonString(request.file) << ", \"nodes\": " << NodeCount(network.G)
      << ", \"links\": " << LinkCount(network.G) << ", \"method\": \"estimate\""
      << ", \"estimate\": {\"reliability\": " << JsonReliability(r.reliability)
      << ", \"unreliability\": " << JsonReliability(r.unreliability)
      << ", \"unreliability_low\": " << JsonReliability(r.unreliabilityLow)
      << ", \"unreliability_high\": " << JsonReliability(r.unreliabilityHigh)
      << ", \"clipped_to_bounds\": " << (r.clippedToBounds ? "true" : "false")
      << ", \"samples\": " << r.samples << ", \"seed\": " << r.seed
      << ", \"estimated_blocks\": " << r.blocks << ", \"seconds\": " << JsonReal(e.seconds)
      << ", \"fallback_reason\": "
      << (r.fallbackReason.empty() ? "null" : JsonString(r.fallbackReason)) << "}"
      << ", \"components\": " << e.components << ", \"blocks\": " << e.BlockCount()
      << ", \"bridges\": " << e.bridges << ", \"bounds\": " << JsonBounds(e.bounds) << extra
      << "}\n";
  return out.str();
}

// The terminals of a k-terminal evaluation: a line for people, a member for the JSON.
std::string TerminalsText(const std::vector<int>& terminals, const NetworkDetails& details) {
  if (terminals.empty()) return "";
  std::string line = "Terminals: ";
  for (std::size_t i = 0; i < terminals.size(); ++i) {
    line += (i == 0 ? "" : ", ") + EscapedText(NodeName(details.names, terminals[i]));
  }
  return line + " (R: the probability that these are joined)\n";
}

std::string TerminalsJson(const std::vector<int>& terminals, const NetworkDetails& details) {
  if (terminals.empty()) return "";
  std::string list;
  for (std::size_t i = 0; i < terminals.size(); ++i) {
    list += (i == 0 ? "" : ", ") + JsonString(NodeName(details.names, terminals[i]));
  }
  return ", \"terminals\": [" + list + "]";
}

// The report of an evaluation that estimated, or of --method estimate where nothing random was
// left (exact after all: the report of the exact value, both rows from it).
std::string EstimateOutput(const RelRequest& request, const LoadedNetwork& network,
                           const std::vector<int>& terminals, const Evaluation& e) {
  const NetworkDetails& details = network.details;
  if (!e.estimate) {
    return request.json ? JsonReport(request, network, e, e, TerminalsJson(terminals, details))
                        : TextReport(request, network, e, e) + TerminalsText(terminals, details);
  }
  if (!e.estimate->fallbackReason.empty()) {
    std::cerr << "netrel rel: no exact method within reach (" << e.estimate->fallbackReason
              << "): estimated instead\n";
  }
  return request.json ? EstimateJson(request, network, e, TerminalsJson(terminals, details))
                      : EstimateText(request, network, e) + TerminalsText(terminals, details);
}

// Where the exact evaluation is refused (beyond every method's reach, or over the memory
// limit), the bounds asked for still answer, ahead of the refusal.
std::string BoundsOnlyReport(const RelRequest& request, const LoadedNetwork& network,
                             const std::vector<int>& terminals, const std::string& why) {
  const Bounds b = ReliabilityBounds(network.G, terminals);
  const int nodes = NodeCount(network.G), links = LinkCount(network.G);
  if (request.json) {
    return "{\"file\": " + JsonString(request.file) + ", \"nodes\": " + std::to_string(nodes) +
           ", \"links\": " + std::to_string(links) +
           ", \"method\": null, \"refused\": " + JsonString(why) +
           ", \"bounds\": " + JsonBounds(b) + TerminalsJson(terminals, network.details) + "}\n";
  }
  return EscapedText(request.file) + ": " + Counted(nodes, "node") + ", " + Counted(links, "link") +
         ", bounds only (the exact evaluation was refused)\n" + BoundsLines(b) +
         TerminalsText(terminals, network.details);
}

}  // namespace

const std::set<std::string>& RelValueOptions() {
  static const std::set<std::string> names = {"threshold", "method",    "timeout",
                                              "memory",    "rel-error", "samples",
                                              "seed",      "fallback",  "terminals"};
  return names;
}

const std::set<std::string>& RelSwitches() {
  static const std::set<std::string> names = {"json", "importance", "bounds"};
  return names;
}

int RelCommand(const std::vector<std::string>& args) {
  if (IsRelBatch(args)) return RelBatch(args);
  return RunGuarded("rel", RelUsage(), args, [&args] {
    const RelRequest request = ParseRequest(args);
    const LoadedNetwork network = ReadNetwork(request.file, request.format, request.reliability);
    for (const std::string& warning : network.details.warnings) {
      std::cerr << "netrel rel: warning: " << warning << "\n";
    }
    const std::vector<int> terminals =
        request.terminals.empty()
            ? std::vector<int>()
            : AsUsage([&] { return ResolveTerminals(request.terminals, network, kTerminals); });
    // The evaluation at required value 0: exact ("Original"), estimated under --method
    // estimate, or with --fallback estimate exact unless a block is beyond reach. Where nothing
    // was estimated it is the exact evaluation itself, so the fallback never evaluates twice.
    const Evaluation original = [&] {
      try {
        return Evaluate(network.G, {.Method = request.method,
                                    .FallbackToEstimate = request.fallback,
                                    .Estimate = request.estimate,
                                    .WithBounds = request.bounds,
                                    .Terminals = terminals,
                                    .Threads = 0});
      } catch (const RangeError& e) {
        if (request.bounds) {
          WriteStandardOutput(BoundsOnlyReport(request, network, terminals, e.what()));
        }
        if (std::string_view(e.what()).starts_with("no exact method within reach")) {
          throw RangeError(std::string(e.what()) +
                           " (--method estimate, or --fallback estimate for such blocks only)");
        }
        throw;
      }
    }();
    if (original.estimate || request.method == RelMethod::Estimate) {
      WriteStandardOutput(EstimateOutput(request, network, terminals, original));
      return 0;
    }
    // Without a threshold the exact evaluation answers both rows.
    const Evaluation cumulative = request.threshold
                                      ? Evaluate(network.G, {.Method = request.method,
                                                             .Required = *request.threshold,
                                                             .Terminals = terminals,
                                                             .Threads = 0})
                                      : original;
    std::string extra = request.json ? TerminalsJson(terminals, network.details)
                                     : TerminalsText(terminals, network.details);
    if (request.importance) {
      const ImportanceReport report = LinkImportances(network.G, request.method);
      extra += request.json ? ", \"importance\": [" + ImportanceJson(report, network.details) + "]"
                            : ImportanceText(report, network.details);
    }
    WriteStandardOutput(request.json ? JsonReport(request, network, original, cumulative, extra)
                                     : TextReport(request, network, original, cumulative) + extra);
    return 0;
  });
}

}  // namespace netrel::cli
