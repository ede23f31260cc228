#pragma once

#include <set>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "graph/NetworkFile.h"

namespace netrel::cli {

// How a command reads its network file: --format, --p or --q, --p-attr or --q-attr,
// --directed-as, as `netrel rel --help` describes them.
struct NetworkFileOptions {
  std::string format;
  LinkReliabilityChoice reliability;
};

// The names of those options, for ParseArgs.
const std::set<std::string>& NetworkFileValueOptions();

// A command on one network file: args parsed with the network file options besides the
// command's own valued options and switches, and the one positional argument, its file.
// UsageError for no file or more than one.
struct NetworkCommandArgs {
  ParsedArgs parsed;
  std::string file;
};
NetworkCommandArgs ParseNetworkCommand(const std::vector<std::string>& args,
                                       std::set<std::string> valued,
                                       const std::set<std::string>& switches);

// The options in parsed; a UsageError names the option that is wrong or the pair given
// together.
NetworkFileOptions ReadNetworkFileOptions(const ParsedArgs& parsed);

}  // namespace netrel::cli
