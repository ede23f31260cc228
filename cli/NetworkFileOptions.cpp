#include "cli/NetworkFileOptions.h"

#include "graph/LinkValues.h"
#include "support/Text.h"

namespace netrel::cli {

namespace {

std::string FormatNames() {
  std::string names;
  for (const NetworkFormatInfo& info : NetworkFormats()) {
    names += std::string(names.empty() ? "" : ", ") + info.name;
  }
  return names;
}

}  // namespace

const std::set<std::string>& NetworkFileValueOptions() {
  static const std::set<std::string> names = {"format", "p",      "p-attr",
                                              "q",      "q-attr", "directed-as"};
  return names;
}

NetworkCommandArgs ParseNetworkCommand(const std::vector<std::string>& args,
                                       std::set<std::string> valued,
                                       const std::set<std::string>& switches) {
  valued.insert(NetworkFileValueOptions().begin(), NetworkFileValueOptions().end());
  NetworkCommandArgs command{ParseArgs(args, valued, switches), ""};
  const std::vector<std::string>& positional = command.parsed.positional;
  if (positional.size() != 1) {
    throw UsageError(positional.empty()
                         ? "no graph file given"
                         : "one graph file expected, got " + std::to_string(positional.size()));
  }
  command.file = positional[0];
  return command;
}

NetworkFileOptions ReadNetworkFileOptions(const ParsedArgs& parsed) {
  NetworkFileOptions options;
  if (const auto text = parsed.Value("format")) {
    if (!NetworkFormatByName(*text)) {
      throw UsageError("--format: " + QuotedText(*text) + " is not one of " + FormatNames());
    }
    options.format = *text;
  }
  LinkReliabilityChoice& choice = options.reliability;
  try {
    choice = ReadLinkValues(
        {parsed.Value("p"), parsed.Value("q"), parsed.Value("p-attr"), parsed.Value("q-attr")},
        {"--p", "--q", "--p-attr", "--q-attr"});
  } catch (const NetrelError& e) {
    throw UsageError(e.what());
  }
  if (const auto text = parsed.Value("directed-as")) {
    if (*text == "reciprocal") {
      choice.arcs = LinkReliabilityChoice::Arcs::Reciprocal;
    } else if (*text == "undirected") {
      choice.arcs = LinkReliabilityChoice::Arcs::Undirected;
    } else {
      throw UsageError("--directed-as: " + QuotedText(*text) +
                       " is not one of reciprocal, undirected");
    }
  }
  return options;
}

}  // namespace netrel::cli
