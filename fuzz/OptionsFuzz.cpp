// The command line from arbitrary bytes: the arguments of netrel evolve, split at NUL bytes,
// through the option parser, the run's fields and the limits. Every refusal must be an error
// of the system (a message for the user), never another exception; whatever is accepted must
// lie within the fields' ranges and read back the same from its own text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/RunControl.h"
#include "genetic/RunSettings.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace {

using netrel::RunField;
using netrel::RunSettings;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "accepted settings: %s\n", what);
  std::abort();
}

std::vector<std::string> Arguments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  return args;
}

void CheckAccepted(const RunSettings& s) {
  if (!(s.MutProb >= 0 && s.MutProb <= 1)) Fail("mutation probability");
  if (!(s.LinkP >= 0 && s.LinkP <= 1)) Fail("link reliability");
  if (s.Threads < 0 || s.Threads > netrel::kMaxThreads) Fail("threads");
  // The settings written as text read back as themselves.
  const RunSettings again =
      netrel::ReadRunSettings({{RunField::VertexCount, std::to_string(s.VertexCount)},
                               {RunField::PopSize, std::to_string(s.PopSize)},
                               {RunField::MutProb, netrel::FormatShortest(s.MutProb)},
                               {RunField::Cost, netrel::FormatShortest(s.Cost)},
                               {RunField::Seed, s.Seed ? std::to_string(*s.Seed) : ""},
                               {RunField::Threads, std::to_string(s.Threads)},
                               {RunField::Method, netrel::RelMethodName(s.Method)},
                               {RunField::Compare, s.Compare ? "on" : "off"}});
  if (again.VertexCount != s.VertexCount || again.PopSize != s.PopSize ||
      again.MutProb != s.MutProb || again.Cost != s.Cost || again.Seed != s.Seed ||
      again.Threads != s.Threads || again.Method != s.Method || again.Compare != s.Compare) {
    Fail("round trip through text");
  }
  const netrel::RunBudget budget = netrel::ComputeRunBudget(s);
  const double pairs = s.VertexCount * (s.VertexCount - 1.0) / 2;
  if (s.Cost > 100 && (budget.Warning.empty() || budget.LinkBudget > pairs)) Fail("budget");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::set<std::string> valued = {"log", "best", "plot", "timeout", "memory"};
  for (const netrel::cli::FieldOption& option : netrel::cli::kFieldOptions) {
    valued.insert(option.name);
  }
  try {
    const netrel::cli::ParsedArgs parsed = netrel::cli::ParseArgs(
        Arguments(data, size), valued, {"json", "compare", "no-compare", "progress"});
    const RunSettings settings = netrel::cli::ReadFieldOptions(parsed);
    CheckAccepted(settings);
    if (const auto text = parsed.Value("memory")) {
      if (netrel::cli::ParseMemorySize(*text, "--memory") < 1024) Fail("memory below 1K");
    }
    if (const auto text = parsed.Value("timeout")) {
      if (!(netrel::cli::ParseSeconds(*text, "--timeout") > 0)) Fail("timeout");
    }
    netrel::CheckRunSettings(settings);
    if (settings.TourSize > settings.PopSize) Fail("tournament above the population");
  } catch (const netrel::NetrelError&) {
  }
  return 0;
}
