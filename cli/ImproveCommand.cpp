#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "cli/Commands.h"
#include "cli/ImportanceReport.h"
#include "cli/JsonText.h"
#include "cli/NetworkFileOptions.h"
#include "cli/Outputs.h"
#include "cli/RunControl.h"
#include "reliability/Evaluate.h"
#include "reliability/Importance.h"
#include "reliability/ReliabilityMethod.h"
#include "support/Text.h"
#include "support/WorkerPool.h"

namespace netrel::cli {

namespace {

std::string ImproveUsage() {
  return "usage: netrel improve FILE --links K [--candidates all|PAIRS] [--add-p X | --add-q X]\n"
         "                           [--method " +
         RelMethodNames("|") +
         "] [--threads N] [--json]\n"
         "                           [--timeout S] [--memory SIZE] [reading options of rel]\n"
         "\n"
         "The K links whose addition raises the all-terminal reliability of the network in FILE\n"
         "the most, chosen one at a time: each round every candidate pair not yet linked is\n"
         "tried, exactly, and the one that leaves the lowest 1 - R is kept (equal values: the\n"
         "lowest pair of node numbers).\n"
         "\n"
         "options:\n"
         "  --links K         how many links to add, 1 .. 65535\n"
         "  --candidates C    all (default): every pair of nodes not linked; or PAIRS, an edge\n"
         "                    list file of the pairs allowed, nodes named as in FILE\n"
         "  --add-p X         reliability of each added link (default: the one every link of\n"
         "                    FILE shares; required when they differ)\n"
         "  --add-q X         the same given as its failure probability\n"
         "  --method M        the exact method of every evaluation (default auto)\n"
         "  --threads N       threads trying candidates, 0 (default) one per core\n"
         "  --json            one JSON object instead of text\n"
         "  --timeout S       stop after S seconds (status 124)\n"
         "  --memory SIZE     the most memory one evaluation may take, as 512M or 2G\n"
         "  --format, --p, --q, --p-attr, --q-attr, --directed-as\n"
         "                    read FILE as netrel rel does (see netrel rel --help)\n"
         "  --help            this text\n";
}

std::string Short(long double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6Lg", value);
  return text;
}

struct ImproveRequest {
  std::string file;
  NetworkFileOptions reading;
  int links = 0;
  std::string candidates = "all";
  std::optional<Probability> added;  // value p, complement q
  RelMethod method = RelMethod::Auto;
  int threads = 0;
  bool json = false;
};

ImproveRequest ParseImprove(const std::vector<std::string>& args) {
  std::set<std::string> valued = {"links",  "candidates", "add-p",   "add-q",
                                  "method", "threads",    "timeout", "memory"};
  const NetworkCommandArgs command = ParseNetworkCommand(args, valued, {"json"});
  const ParsedArgs& parsed = command.parsed;
  ImproveRequest r;
  r.file = command.file;
  r.reading = ReadNetworkFileOptions(parsed);
  const auto links = parsed.Value("links");
  if (!links) throw UsageError("--links is required: how many links to add");
  r.links = static_cast<int>(ReadWholeNumber(*links, "--links", 1, 65535));
  if (const auto text = parsed.Value("candidates")) {
    if (text->empty()) throw UsageError("--candidates needs all or a file of pairs");
    r.candidates = *text;
  }
  if (parsed.Value("add-p") && parsed.Value("add-q")) {
    throw UsageError("--add-p and --add-q both fix the added links: give one of them");
  }
  for (const char* option : {"add-p", "add-q"}) {
    const auto text = parsed.Value(option);
    if (!text) continue;
    const Probability given = ReadProbability(*text, std::string("--") + option);
    r.added = option[4] == 'q' ? Probability{given.complement, given.value} : given;
    if (r.added->value == 0) {
      throw UsageError(std::string("--") + option + " " + *text +
                       ": an added link that never works changes nothing");
    }
  }
  if (const auto text = parsed.Value("method")) r.method = ParseRelMethod(*text);
  if (const auto text = parsed.Value("threads")) {
    r.threads = static_cast<int>(ReadWholeNumber(*text, "--threads", 0, kMaxThreads));
  }
  r.json = parsed.Has("json");
  ApplyRunLimits(parsed);
  return r;
}

// The pairs of a candidates file, its nodes found by name in the network.
std::vector<std::pair<int, int>> CandidatePairs(const std::string& path,
                                                const NetworkDetails& details) {
  std::map<std::string, int> number;
  for (std::size_t i = 0; i < details.names.size(); ++i) {
    number.emplace(details.names[i], static_cast<int>(i) + 1);
  }
  const LoadedNetwork pairs = ReadNetwork(path, "edgelist");
  std::vector<std::pair<int, int>> found;
  const Graph& g = pairs.G;
  for (int v = 1; v <= NodeCount(g); ++v) {
    for (int k = g.Start[v - 1]; k < g.Start[v]; ++k) {
      if (g.Adj[k] <= v) continue;
      int ends[2] = {0, 0};
      for (int side = 0; side < 2; ++side) {
        const std::string name = NodeName(pairs.details.names, side == 0 ? v : g.Adj[k]);
        const auto it = number.find(name);
        if (it == number.end()) {
          throw UsageError("--candidates " + EscapedText(path) + ": node " + QuotedText(name) +
                           " is not in the network");
        }
        ends[side] = it->second;
      }
      found.push_back({ends[0], ends[1]});
    }
  }
  if (found.empty()) {
    const int loops = pairs.details.selfLoops;
    throw UsageError("--candidates " + EscapedText(path) + " lists no pair" +
                     (loops > 0
                          ? " of two nodes (" + std::to_string(loops) +
                                (loops == 1 ? " line joins" : " lines join") + " a node to itself)"
                          : ""));
  }
  return found;
}

std::string ImproveText(const ImproveRequest& r, const LoadedNetwork& network,
                        const Evaluation& before, const std::vector<LinkAddition>& added,
                        const Probability& p) {
  std::ostringstream out;
  out << EscapedText(r.file) << ": " << NodeCount(network.G) << " nodes, " << LinkCount(network.G)
      << " links, R " << Digits17(before.reliability) << ", 1 - R "
      << Digits17(before.unreliability) << "\n";
  if (added.empty()) {
    out << "No link to add: every candidate pair is linked already\n";
    return out.str();
  }
  out << "Links to add (reliability " << FormatReal(p.value) << " each), one at a time:\n";
  for (std::size_t i = 0; i < added.size(); ++i) {
    out << "  " << i + 1 << ". " << LinkName(network.details.names, added[i].u, added[i].v)
        << "    R " << Digits17(added[i].reliability) << "    1 - R "
        << Digits17(added[i].unreliability) << "\n";
  }
  if (static_cast<int>(added.size()) < r.links) {
    out << "Only " << added.size() << " of " << r.links << ": no candidate pair is left\n";
  }
  return out.str();
}

std::string ImproveJson(const ImproveRequest& r, const LoadedNetwork& network,
                        const Evaluation& before, const std::vector<LinkAddition>& added,
                        const Probability& p) {
  std::ostringstream out;
  out << "{\"file\": " << JsonString(r.file) << ", \"nodes\": " << NodeCount(network.G)
      << ", \"links\": " << LinkCount(network.G)
      << ", \"reliability\": " << JsonReliability(before.reliability)
      << ", \"unreliability\": " << JsonReliability(before.unreliability)
      << ", \"added_p\": " << JsonReal(p.value) << ", \"added_q\": " << JsonReal(p.complement)
      << ", \"added\": [";
  for (std::size_t i = 0; i < added.size(); ++i) {
    out << (i == 0 ? "" : ", ")
        << "{\"u\": " << JsonString(NodeName(network.details.names, added[i].u))
        << ", \"v\": " << JsonString(NodeName(network.details.names, added[i].v))
        << ", \"reliability\": " << JsonReliability(added[i].reliability)
        << ", \"unreliability\": " << JsonReliability(added[i].unreliability) << "}";
  }
  out << "]}\n";
  return out.str();
}

}  // namespace

std::string ImportanceText(const ImportanceReport& report, const NetworkDetails& details) {
  std::ostringstream out;
  out << "Importance of each link, most important first:\n"
      << "  link                      p             dR/dp         gain if perfect  1 - R "
         "without it\n";
  for (const LinkImportance& link : report.links) {
    std::string name = LinkName(details.names, link.u, link.v);
    if (name.size() < 24) name.resize(24, ' ');
    std::string columns[] = {Short(link.p), Short(link.birnbaum), Short(link.gain),
                             Short(link.unreliabilityWithout)};
    out << "  " << name;
    for (std::string& column : columns) {
      column.resize(std::max<std::size_t>(column.size() + 1, 14), ' ');
      out << "  " << column;
    }
    out << "\n";
  }
  return out.str();
}

std::string ImportanceJson(const ImportanceReport& report, const NetworkDetails& details) {
  std::ostringstream out;
  for (std::size_t i = 0; i < report.links.size(); ++i) {
    const LinkImportance& link = report.links[i];
    out << (i == 0 ? "" : ", ") << "{\"u\": " << JsonString(NodeName(details.names, link.u))
        << ", \"v\": " << JsonString(NodeName(details.names, link.v))
        << ", \"p\": " << JsonReal(link.p) << ", \"q\": " << JsonReal(link.q)
        << ", \"birnbaum\": " << JsonReliability(link.birnbaum)
        << ", \"gain\": " << JsonReliability(link.gain)
        << ", \"unreliability_without\": " << JsonReliability(link.unreliabilityWithout) << "}";
  }
  return out.str();
}

int ImproveCommand(const std::vector<std::string>& args) {
  return RunGuarded("improve", ImproveUsage(), args, [&args] {
    const ImproveRequest r = ParseImprove(args);
    const LoadedNetwork network = ReadNetwork(r.file, r.reading.format, r.reading.reliability);
    for (const std::string& warning : network.details.warnings) {
      std::cerr << "netrel improve: warning: " << warning << "\n";
    }
    std::optional<Probability> p = r.added ? r.added : SharedReliability(network.G);
    if (!p) {
      throw UsageError(
          "--add-p or --add-q is required: the links of the network differ in reliability");
    }
    std::vector<std::pair<int, int>> candidates;
    if (r.candidates != "all") candidates = CandidatePairs(r.candidates, network.details);
    const Evaluation before = Evaluate(network.G, {.Method = r.method});
    const std::vector<LinkAddition> added =
        BestAdditions(network.G, r.links, p->value, p->complement, r.method, r.threads, candidates);
    WriteStandardOutput(r.json ? ImproveJson(r, network, before, added, *p)
                               : ImproveText(r, network, before, added, *p));
    return 0;
  });
}

}  // namespace netrel::cli
