#include "genetic/RunSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "generate/GenerateKGraphUnit.h"
#include "genetic/Budget.h"
#include "genetic/Evolution.h"
#include "graph/NetworkFile.h"
#include "support/Checked.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace netrel {

namespace {

constexpr std::uint64_t kMaxSeed = std::numeric_limits<std::uint64_t>::max();

std::string_view Trim(std::string_view text) { return TrimBlanks(text); }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

[[noreturn]] void Outside(const std::string& field, std::string_view text, const std::string& range,
                          const std::string& why = "") {
  throw RangeError(field + ": " + std::string(text) + " is outside " + range +
                   (why.empty() ? "" : " (" + why + ")"));
}

std::uint16_t ReadU16Field(std::string_view text, RunField field) {
  return static_cast<std::uint16_t>(ReadWholeNumber(text, RunFieldCaption(field), 0, kMaxU16));
}

double ReadProbability(std::string_view text, RunField field) {
  return ReadRealNumber(text, RunFieldCaption(field), 0, 1);
}

bool ReadSwitch(std::string_view text, RunField field) {
  const std::string word = Lower(Trim(text));
  for (const char* on : {"on", "yes", "true", "1"}) {
    if (word == on) return true;
  }
  for (const char* off : {"off", "no", "false", "0"}) {
    if (word == off) return false;
  }
  throw ConversionError(std::string(RunFieldCaption(field)) + ": '" + std::string(Trim(text)) +
                        "' is neither on nor off");
}

RelMethod ReadMethod(std::string_view text) {
  if (const std::optional<RelMethod> method = FindRelMethod(Lower(Trim(text)))) return *method;
  return ParseRelMethod(Trim(text), RunFieldCaption(RunField::Method));  // the error
}

std::optional<std::uint64_t> ReadSeed(std::string_view text) {
  if (Trim(text).empty()) return std::nullopt;  // a new seed from the clock
  return ReadWholeNumber(text, RunFieldCaption(RunField::Seed), 0, kMaxSeed);
}

void ReadField(RunField field, std::string_view text, RunSettings& s) {
  switch (field) {
    case RunField::VertexCount:
      s.VertexCount = ReadU16Field(text, field);
      break;
    case RunField::EdgeCount:
      s.EdgeCount = ReadU16Field(text, field);
      break;
    case RunField::PopSize:
      s.PopSize = ReadU16Field(text, field);
      break;
    case RunField::MutProb:
      s.MutProb = ReadProbability(text, field);
      break;
    case RunField::Cost:
      s.Cost = ReadRealNumber(text, RunFieldCaption(field), -std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::max());
      break;
    case RunField::MaxDiam:
      s.MaxDiam = ReadU16Field(text, field);
      break;
    case RunField::TourSize:
      s.TourSize = ReadU16Field(text, field);
      break;
    case RunField::IterCount:
      s.IterCount = ReadU16Field(text, field);
      break;
    case RunField::Seed:
      s.Seed = ReadSeed(text);
      break;
    case RunField::Threads:
      s.Threads = static_cast<int>(ReadWholeNumber(text, RunFieldCaption(field), 0, kMaxThreads));
      break;
    case RunField::Compare:
      s.Compare = ReadSwitch(text, field);
      break;
    case RunField::Method:
      s.Method = ReadMethod(text);
      break;
    case RunField::LinkP:
      s.LinkP = ReadProbability(text, field);
      break;
  }
}

// Writes the parameters of s and its budget into state; returns the budget's warning.
std::string WriteParameters(const RunSettings& s, RunState& state) {
  state.VertexCount = s.VertexCount;
  state.EdgeCount = s.EdgeCount;
  state.PopSize = s.PopSize;
  state.MutProb = s.MutProb;
  state.MaxDiam = s.MaxDiam;
  state.TourSize = s.TourSize;
  state.IterCount = s.IterCount;
  state.Threads = s.Threads;
  state.Compare = s.Compare;
  state.Method = s.Method;
  state.LinkP = s.LinkP;
  RunBudget budget = ComputeRunBudget(s);
  state.LinkBudget = budget.LinkBudget;
  return std::move(budget.Warning);
}

RunState StateOf(const RunSettings& s) {
  RunState state;
  WriteParameters(s, state);
  return state;
}

}  // namespace

const char* RunFieldCaption(RunField field) {
  switch (field) {
    case RunField::VertexCount:
      return "Number of Vertex";
    case RunField::EdgeCount:
      return "Number of Edges";
    case RunField::PopSize:
      return "Size of Population";
    case RunField::MutProb:
      return "Mutation Prob.";
    case RunField::Cost:
      return "Cost (%)";
    case RunField::MaxDiam:
      return "Diameter";
    case RunField::TourSize:
      return "Tournament";
    case RunField::IterCount:
      return "Iterations";
    case RunField::Seed:
      return "Seed";
    case RunField::Threads:
      return "Threads";
    case RunField::Compare:
      return "Compare";
    case RunField::Method:
      return "Method";
    case RunField::LinkP:
      return "Link reliability";
  }
  return "?";
}

std::uint64_t ReadWholeNumber(std::string_view text, const std::string& field, std::uint64_t lo,
                              std::uint64_t hi) {
  const std::string_view t = Trim(text);
  std::string_view digits = t;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '+' || negative)) digits.remove_prefix(1);
  const bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
  if (!allDigits) throw ConversionError(field + ": '" + std::string(t) + "' is not a whole number");
  const std::string range = std::to_string(lo) + ".." + std::to_string(hi);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Too many digits for 64 bits, or a minus before anything but zero: outside every range here.
  if (ec == std::errc::result_out_of_range || (negative && value != 0)) Outside(field, t, range);
  if (value < lo || value > hi) Outside(field, t, range);
  return value;
}

double ReadRealNumber(std::string_view text, const std::string& field, double lo, double hi) {
  const std::string_view t = Trim(text);
  std::string normalised(t);
  std::replace(normalised.begin(), normalised.end(), ',', '.');
  std::string_view number = normalised;
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  const bool whole = !number.empty() && end == number.data() + number.size();
  if (!whole || ec == std::errc::invalid_argument || (ec == std::errc() && !std::isfinite(value))) {
    throw ConversionError(field + ": '" + std::string(t) + "' is not a number");
  }
  if (ec == std::errc::result_out_of_range) {
    // The exponent decides: strtod tells an overflow (HUGE_VAL) from an underflow (near 0).
    const bool tiny = std::fabs(std::strtod(normalised.c_str(), nullptr)) < 1;
    throw RangeError(field + ": " + std::string(t) +
                     (tiny ? " is too close to 0 to hold (a double holds sizes down to 2.2e-308)"
                           : " is too large to hold (a double holds sizes up to 1.8e308)"));
  }
  if (value < lo || value > hi) Outside(field, t, FormatReal(lo) + ".." + FormatReal(hi));
  return value;
}

RunSettings ReadRunSettings(const RunFieldText& text, RunSettings base) {
  for (RunField field : kRunFields) {
    if (const std::optional<std::string> t = text(field)) ReadField(field, *t, base);
  }
  return base;
}

RunSettings ReadRunSettings(const std::map<RunField, std::string>& texts, RunSettings base) {
  return ReadRunSettings(
      [&texts](RunField field) -> std::optional<std::string> {
        const auto it = texts.find(field);
        return it == texts.end() ? std::nullopt : std::optional<std::string>(it->second);
      },
      std::move(base));
}

RunBudget ComputeRunBudget(const RunSettings& s) {
  RunBudget budget;
  if (s.Cost <= 100) {
    budget.LinkBudget = LinkBudgetFormula(s.VertexCount, s.EdgeCount, s.Cost);
    return budget;
  }
  budget.LinkBudget = LinkBudgetFormula(s.VertexCount, s.EdgeCount, 100);
  budget.Warning =
      std::string(RunFieldCaption(RunField::Cost)) + ": " + FormatReal(s.Cost) +
      " is above 100, so the link budget is every node pair: E = " + FormatReal(budget.LinkBudget);
  return budget;
}

void CheckPopulationSettings(const RunSettings& s) { CheckPopulationParameters(StateOf(s)); }

void CheckRunSettings(const RunSettings& s) {
  CheckRunParameters(StateOf(s));
  if (s.TourSize > s.PopSize) {
    Outside(RunFieldCaption(RunField::TourSize), std::to_string(s.TourSize),
            "1.." + std::to_string(s.PopSize),
            "at most the Size of Population: a larger tournament nearly always picks the best "
            "individual, and the second parent must be another");
  }
}

void CheckNetworkSettings(const RunSettings& s) {
  if (s.VertexCount < 1 || s.VertexCount > kMaxNetworkNodes) {
    Outside(RunFieldCaption(RunField::VertexCount), std::to_string(s.VertexCount),
            "1.." + std::to_string(kMaxNetworkNodes), "the most nodes a network file holds");
  }
  CheckRandomGraphRequest(s.VertexCount, s.EdgeCount);
}

std::string ApplyRunSettings(const RunSettings& settings, RunState& state) {
  std::string warning = WriteParameters(settings, state);
  state.Rng = MakeRandomSource(settings.Seed);
  return warning;
}

}  // namespace netrel
