#include "cli/Options.h"

#include <algorithm>
#include <charconv>
#include <iostream>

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
      throw UsageError("unknown option --" + name);
    }
  }
  return parsed;
}

std::uint64_t ParseSeed(const std::string& text) {
  std::uint64_t seed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    throw UsageError("--seed: '" + text + "' is not a whole number in 0..18446744073709551615");
  }
  return seed;
}

int RunGuarded(const std::string& name, const char* usage, const std::vector<std::string>& args,
               const std::function<int()>& body) {
  if (std::find(args.begin(), args.end(), "--help") != args.end()) {
    std::cout << usage;
    return 0;
  }
  try {
    return body();
  } catch (const UsageError& e) {
    std::cerr << "netrel " << name << ": " << e.what() << " (see netrel " << name << " --help)\n";
  } catch (const NetrelError& e) {
    std::cerr << "netrel " << name << ": " << e.what() << "\n";
  }
  return 2;
}

}  // namespace netrel::cli
