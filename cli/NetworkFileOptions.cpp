#include "cli/NetworkFileOptions.h"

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
  if (parsed.Value("p") && parsed.Value("q")) {
    throw UsageError("--p and --q both fix every link: give one of them");
  }
  if (parsed.Value("p-attr") && parsed.Value("q-attr")) {
    throw UsageError("--p-attr and --q-attr both name where links' values come from: give one");
  }
  // The value and its complement from the same decimal text: --p 0.999999 fails with 1e-6.
  for (const char* option : {"p", "q"}) {
    const auto text = parsed.Value(option);
    if (!text) continue;
    std::string point = *text;
    std::replace(point.begin(), point.end(), ',', '.');
    const Probability given = ReadProbability(point, std::string("--") + option);
    const bool failure = option[0] == 'q';
    choice.p = failure ? given.complement : given.value;
    choice.q = failure ? given.value : given.complement;
  }
  for (const char* option : {"p-attr", "q-attr"}) {
    const auto text = parsed.Value(option);
    if (!text) continue;
    if (text->empty())
      throw UsageError(std::string("--") + option + " needs a link attribute's name");
    choice.attribute = *text;
    choice.failures = option[0] == 'q';
  }
  // With --q, an edge list's third column is read as failure probabilities too.
  if (parsed.Value("q") && !parsed.Value("p-attr")) choice.failures = true;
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
