#include <cstdio>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>

#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/NetworkFileOptions.h"
#include "cli/Outputs.h"
#include "cli/RunControl.h"
#include "reliability/Polynomial.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace netrel::cli {

namespace {

constexpr const char* kPolyUsage =
    "usage: netrel poly FILE [--at X] [--json] [--timeout S] [--memory SIZE]\n"
    "                        [--format NAME] [--directed-as reciprocal|undirected]\n"
    "\n"
    "The reliability polynomial of the network in FILE when all its links work with one\n"
    "reliability p: R(p) = sum of N_k p^k (1-p)^(m-k) over k = 0 .. m, N_k the number of\n"
    "sets of k links that connect every node (exact integers, however large). The counts\n"
    "do not depend on p: one computation gives R for every p. The links' own reliabilities\n"
    "in FILE play no part. Parallel links count as links of their own (m is every link of\n"
    "FILE); a link from a node to itself is left out, and said so.\n"
    "\n"
    "A network whose sweep is predicted to take more than about ten minutes is refused at\n"
    "once, naming why; one whose sweep would pass --memory is refused when it would.\n"
    "\n"
    "options:\n"
    "  --at X       also R(X) and 1 - R(X) from the counts, X a reliability in 0..1\n"
    "  --json       one JSON object: \"counts\" holds N_0 .. N_m as decimal strings\n"
    "  --timeout S  stop after S seconds (status 124)\n"
    "  --memory SIZE  the most memory the computation may take, as 512M or 2G (default: a\n"
    "               quarter of the memory)\n"
    "  --format, --directed-as  read FILE as netrel rel does\n"
    "  --help       this text\n";

}  // namespace

int PolyCommand(const std::vector<std::string>& args) {
  return RunGuarded("poly", kPolyUsage, args, [&args] {
    std::set<std::string> valued = {"at", "timeout", "memory"};
    const NetworkCommandArgs command = ParseNetworkCommand(args, valued, {"json"});
    const ParsedArgs& parsed = command.parsed;
    const std::string& file = command.file;
    NetworkFileOptions reading = ReadNetworkFileOptions(parsed);
    // The polynomial counts the sets of the file's links: parallel links stay apart.
    reading.reliability.keepParallel = true;
    std::optional<Probability> at;
    if (const auto text = parsed.Value("at")) at = ReadProbability(*text, "--at");
    ApplyRunLimits(parsed);
    const LoadedNetwork network = ReadNetwork(file, reading.format, reading.reliability);
    const ReliabilityPolynomial polynomial = [&] {
      try {
        return SpanningPolynomial(network.G, PolynomialReach::Command);
      } catch (const RangeError& e) {
        throw RangeError(EscapedText(file) + ": " + e.what());
      }
    }();
    const int selfLoops = network.details.selfLoops;
    std::optional<PolynomialValue> value;
    if (at) value = EvaluatePolynomial(polynomial, at->value, at->complement);
    std::ostringstream out;
    if (parsed.Has("json")) {
      out << "{\"file\": " << JsonString(file) << ", \"nodes\": " << NodeCount(network.G)
          << ", \"links\": " << polynomial.links << ", \"self_loops\": " << selfLoops
          << ", \"counts\": [";
      for (std::size_t k = 0; k < polynomial.counts.size(); ++k) {
        out << (k == 0 ? "" : ", ") << "\"" << polynomial.counts[k] << "\"";
      }
      out << "]";
      if (value) {
        out << ", \"p\": " << JsonReal(at->value)
            << ", \"reliability\": " << JsonReliability(value->reliability)
            << ", \"unreliability\": " << JsonReliability(value->unreliability);
      }
      out << "}\n";
    } else {
      out << EscapedText(file) << ": " << NodeCount(network.G) << " nodes, " << polynomial.links
          << " links";
      if (selfLoops > 0) {
        out << " (" << selfLoops << (selfLoops == 1 ? " self-loop" : " self-loops") << " left out)";
      }
      out << "\n"
          << "R(p) = sum of N_k p^k (1-p)^(" << polynomial.links << "-k); the N_k not 0:\n";
      for (std::size_t k = 0; k < polynomial.counts.size(); ++k) {
        if (polynomial.counts[k] != "0")
          out << "  N_" << k << " = " << polynomial.counts[k] << "\n";
      }
      if (value) {
        char text[128];
        std::snprintf(text, sizeof text, "R(%s) = %.17Lg, 1 - R = %.17Lg\n",
                      FormatReal(at->value).c_str(), value->reliability, value->unreliability);
        out << text;
      }
    }
    WriteStandardOutput(out.str());
    return 0;
  });
}

}  // namespace netrel::cli
