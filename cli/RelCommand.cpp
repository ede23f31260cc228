#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/Options.h"
#include "graph/GraphFile.h"
#include "reliability/ReliabilityMethod.h"
#include "support/Clock.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace netrel::cli {

namespace {

constexpr const char* kRelUsage =
    "usage: netrel rel FILE [--threshold X] [--method factoring|frontier|auto] [--json]\n"
    "\n"
    "Reads a network from a graph file (line 1 the Start table, line 2 the Adj table, every\n"
    "link at reliability 0.5) and computes its all-terminal reliability twice, timing each:\n"
    "  Original    the exact evaluation (required value 0)\n"
    "  Cumulative  the check against the required value X, which stops as soon as X is out\n"
    "              of reach and then shows 0\n"
    "A network that is not connected has reliability 0.\n"
    "\n"
    "options:\n"
    "  --threshold X  required reliability of the cumulative evaluation (default 0)\n"
    "  --method M     factoring: factoring on links with series and pendant reductions;\n"
    "                 frontier: a dynamic program over the links, for large sparse networks;\n"
    "                 auto (default): the frontier method for sparse networks whose frontier\n"
    "                 is narrow, factoring otherwise\n"
    "  --json         one JSON object instead of text, reliabilities with 21 digits\n"
    "  --help         this text\n";

struct RelRequest {
  std::string file;
  double threshold = 0;
  RelMethod method = RelMethod::Auto;
  bool json = false;
};

struct Evaluation {
  bool passed = false;
  long double reliability = 0;
  double seconds = 0;
};

RelRequest ParseRequest(const std::vector<std::string>& args) {
  const ParsedArgs parsed = ParseArgs(args, {"threshold", "method"}, {"json"});
  if (parsed.positional.size() != 1) {
    throw UsageError(parsed.positional.empty() ? "no graph file given"
                                               : "one graph file expected, got " +
                                                     std::to_string(parsed.positional.size()));
  }
  RelRequest request;
  request.file = parsed.positional[0];
  request.json = parsed.Has("json");
  if (const auto text = parsed.Value("threshold")) {
    request.threshold = ParseReal(*text, "--threshold");
    if (request.threshold < 0) throw UsageError("--threshold " + *text + " is below 0");
  }
  if (const auto text = parsed.Value("method")) request.method = ParseRelMethod(*text);
  return request;
}

Evaluation Evaluate(const Graph& g, RelMethod method, double required) {
  Evaluation result;
  const double start = Now();
  result.passed = CheckRelBy(method, g, result.reliability, required);
  result.seconds = Now() - start;
  return result;
}

void PrintJson(const RelRequest& request, const Graph& g, RelMethod method,
               const Evaluation& original, const Evaluation& cumulative) {
  std::cout << "{\"file\": " << JsonString(request.file) << ", \"nodes\": " << NodeCount(g)
            << ", \"links\": " << LinkCount(g) << ", \"method\": \"" << RelMethodName(method)
            << "\""
            << ", \"original\": {\"reliability\": " << JsonReliability(original.reliability)
            << ", \"seconds\": " << JsonReal(original.seconds) << "}"
            << ", \"cumulative\": {\"required\": " << JsonReal(request.threshold)
            << ", \"passed\": " << (cumulative.passed ? "true" : "false")
            << ", \"reliability\": " << JsonReliability(cumulative.reliability)
            << ", \"seconds\": " << JsonReal(cumulative.seconds) << "}}\n";
}

std::string Counted(int count, const std::string& what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

void PrintText(const RelRequest& request, const Graph& g, RelMethod method,
               const Evaluation& original, const Evaluation& cumulative) {
  const std::string prob[] = {"Prob: " + FormatReal(static_cast<double>(original.reliability)),
                              "Prob: " + FormatReal(static_cast<double>(cumulative.reliability))};
  const std::size_t width = std::max(prob[0].size(), prob[1].size()) + 4;
  std::ostringstream out;
  out << request.file << ": " << Counted(NodeCount(g), "node") << ", "
      << Counted(LinkCount(g), "link") << ", method " << RelMethodName(method) << "\n";
  out << "Original    " << prob[0] << std::string(width - prob[0].size(), ' ')
      << "Time: " << DurationText(original.seconds) << "\n";
  out << "Cumulative  " << prob[1] << std::string(width - prob[1].size(), ' ')
      << "Time: " << DurationText(cumulative.seconds) << "    required "
      << FormatReal(request.threshold) << ": " << (cumulative.passed ? "reached" : "not reached")
      << "\n";
  std::cout << out.str();
}

}  // namespace

int RelCommand(const std::vector<std::string>& args) {
  return RunGuarded("rel", kRelUsage, args, [&args] {
    const RelRequest request = ParseRequest(args);
    const Graph g = ReadGraphFile(request.file);
    const RelMethod method = ResolveRelMethod(request.method, g);
    const Evaluation original = Evaluate(g, method, 0);
    const Evaluation cumulative = Evaluate(g, method, request.threshold);
    if (request.json) {
      PrintJson(request, g, method, original, cumulative);
    } else {
      PrintText(request, g, method, original, cumulative);
    }
    return 0;
  });
}

}  // namespace netrel::cli
