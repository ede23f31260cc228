#include "cli/Options.h"

#include "support/Text.h"

namespace netrel::cli {

ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& valued,
                     const std::set<std::string>& switches) {
  ParsedArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      parsed.positional.push_back(arg);
      continue;
    }
    std::string name = arg.substr(2);
    std::optional<std::string> inlineValue;
    if (const auto eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    if (switches.count(name)) {
      if (inlineValue) throw UsageError("option --" + name + " takes no value");
      parsed.flags.insert(name);
    } else if (valued.count(name)) {
      if (!inlineValue && i + 1 >= args.size()) {
        throw UsageError("option --" + name + " needs a value");
      }
      parsed.values[name] = inlineValue ? *inlineValue : args[++i];
    } else {
      throw UsageError("unknown option --" + EscapedText(name));
    }
  }
  return parsed;
}

RunSettings ReadFieldOptions(const ParsedArgs& parsed, RunSettings base) {
  if (parsed.flags.count("compare") && parsed.flags.count("no-compare")) {
    throw UsageError("--compare and --no-compare contradict each other");
  }
  RunSettings s = ReadRunSettings(
      [&parsed](RunField field) -> std::optional<std::string> {
        if (field == RunField::Compare) {
          if (parsed.flags.count("compare")) return "on";
          if (parsed.flags.count("no-compare")) return "off";
        }
        for (const FieldOption& option : kFieldOptions) {
          if (option.field == field) return parsed.Value(option.name);
        }
        return std::nullopt;
      },
      std::move(base));
  // The window takes a negative cost as its formula does (a budget at or below m); a command
  // line that asks for one has made a mistake.
  if (s.Cost < 0) {
    throw UsageError("--cost " + parsed.Value("cost").value_or(FormatReal(s.Cost)) +
                     " is below 0: the budget adds a share (0..100 %) of the free node pairs");
  }
  return s;
}

void RefuseRepeatedOptions(const std::vector<std::string>& args) {
  std::set<std::string> seen;
  for (const std::string& arg : args) {
    if (arg.rfind("--", 0) != 0 || arg == "--") continue;
    const std::string name = arg.substr(0, arg.find('='));
    if (!seen.insert(name).second)
      throw UsageError("option " + EscapedText(name) + " is given twice");
  }
}

}  // namespace netrel::cli
