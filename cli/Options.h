#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "genetic/RunSettings.h"
#include "support/Errors.h"

namespace netrel::cli {

// A bad command line: the message is shown on one line, the exit status is 2.
class UsageError : public NetrelError {
 public:
  using NetrelError::NetrelError;
};

// "--name value" options, "--flag" switches and positional arguments of one command.
struct ParsedArgs {
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  std::vector<std::string> positional;

  bool Has(const std::string& name) const { return values.count(name) || flags.count(name); }
  std::optional<std::string> Value(const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

// Parses args; names in valued take a value, names in switches take none. Anything else
// that starts with "--" is a UsageError naming it; "--name=value" is accepted too.
ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& valued,
                     const std::set<std::string>& switches);

// A command that reads one thing one way refuses an option given twice: it would silently take
// its last value, and which one the user meant is unclear. UsageError naming it.
void RefuseRepeatedOptions(const std::vector<std::string>& args);

// The options that set a run's fields. Their messages name the field as the window does
// ("Number of Vertex: 70000 is outside 0..65535"), so both front ends say the same.
struct FieldOption {
  const char* name;
  RunField field;
};
inline constexpr FieldOption kFieldOptions[] = {
    {"nodes", RunField::VertexCount},   {"links", RunField::EdgeCount},
    {"population", RunField::PopSize},  {"mutation", RunField::MutProb},
    {"cost", RunField::Cost},           {"diameter", RunField::MaxDiam},
    {"tournament", RunField::TourSize}, {"iterations", RunField::IterCount},
    {"seed", RunField::Seed},           {"threads", RunField::Threads},
    {"method", RunField::Method},       {"p", RunField::LinkP}};

// The run settings the options in parsed give, the others from base. "--compare" and
// "--no-compare" set Compare (both at once is a UsageError).
RunSettings ReadFieldOptions(const ParsedArgs& parsed, RunSettings base = {});

}  // namespace netrel::cli
