#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/Commands.h"
#include "cli/Jobs.h"
#include "cli/JsonText.h"
#include "cli/Options.h"
#include "cli/Outputs.h"
#include "cli/RunControl.h"
#include "cli/SiteOptions.h"
#include "cli/SvgPlot.h"
#include "genetic/Evolution.h"
#include "genetic/OperationLog.h"
#include "genetic/RunSettings.h"
#include "genetic/Sites.h"
#include "graph/DesignFile.h"
#include "graph/GraphFile.h"
#include "reliability/ReliabilityMethod.h"
#include "support/Clock.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace netrel::cli {

namespace {

std::string EvolveUsage() {
  return "usage: netrel evolve [options]\n"
         "\n"
         "A genetic design run, as \"START GENALG\" of the window: an initial population of "
         "random\n"
         "connected networks, then generations of tournament selection, crossover and mutation.\n"
         "A child is kept when it stays within the link budget E and the diameter limit and its\n"
         "reliability reaches its parent's. Prints E, the run's times and verdict tallies and the\n"
         "most reliable final network.\n"
         "\n"
         "options (the window's field in parentheses, then the default):\n"
         "  --nodes N        nodes of every network (Number of Vertex), 2..255, 20\n"
         "  --links M        links of the generated networks (Number of Edges), 35\n"
         "  --population P   individuals (Size of Population), 30\n"
         "  --mutation X     probability that a gene flips, 0..1 (Mutation Prob.), 0.005\n"
         "  --cost C         share of the free node pairs the budget may add, in % (Cost (%)), "
         "0.5;\n"
         "                   above 100 the budget is every node pair, and a warning says so\n"
         "  --diameter D     hop diameter limit (Diameter), 5\n"
         "  --tournament T   draws per tournament, 1 .. the population (Tournament), 3\n"
         "  --iterations I   generations, at least one is run (Iterations), 10\n"
         "  --seed S         0 .. 2^64-1 (Seed): the same seed repeats the run (default: the "
         "clock)\n"
         "  --threads N      threads evaluating the candidates (Threads), 0 for one per core, at\n"
         "                   most 256, 0; the results do not depend on it\n"
         "  --compare        evaluate every candidate twice, each timed: exactly (\"Original\") "
         "and\n"
         "                   by the cumulative check that decides whether it is kept, to compare\n"
         "                   the two (the default)\n"
         "  --no-compare     evaluate every candidate once, by the cumulative check; a network "
         "met\n"
         "                   before in the run takes its remembered value. The same populations\n"
         "                   and verdicts, sooner\n"
         "  --method M       exact method of the evaluations (Method), factoring by default:\n" +
         RelMethodHelp(19, 92) +
         "  --p X            reliability of every link of a design, 0..1 (Link reliability), 0.5\n"
         "  --json           one JSON object instead of text (times in seconds)\n"
         "\n"
         "design over real sites:\n"
         "  --sites FILE     the nodes of every design are the sites of FILE (any format netrel\n"
         "                   rel reads) with their names; a link is as long as its sites lie\n"
         "                   apart: great-circle kilometres for longitude and latitude, else\n"
         "                   the distance on the file's drawing. Not with --nodes, --links or\n"
         "                   --cost. The file's links seed the initial population\n"
         "  --budget LENGTH  the most the links of a design may cost together (needed with\n"
         "                   --sites)\n"
         "  --link-cost C    what a link costs: length (the default) or unit (1 each: the\n"
         "                   budget is then a number of links)\n"
         "  --keep-existing  the file's links are in every design and never removed; the run\n"
         "                   adds links within the budget\n"
         "  --log FILE       the operation log as CSV (times in seconds)\n"
         "  --best FILE      the most reliable final network, by the file's extension: .gml or\n"
         "                   .graphml with names, coordinates and each link's 'reliability'\n"
         "                   (and over sites its 'length' and whether it is 'new'), read back\n"
         "                   by netrel rel --p-attr reliability; else a graph file\n"
         "  --plot FILE      the convergence chart (best, mean and worst reliability of the\n"
         "                   population per generation) as an SVG picture\n"
         "  --progress       on stderr, a line per generation and, while the initial population\n"
         "                   is built, how far it is; without it a terminal shows a bar\n"
         "  --timeout S      stop after S seconds (status 124)\n"
         "  --memory SIZE    the most memory one evaluation may take, as 512M or 2G (default: a\n"
         "                   quarter of the physical memory)\n"
         "  --help           this text\n"
         "\n"
         "Ctrl-C (SIGINT) or SIGTERM stops the run within a second, with status 130 or 143; a\n"
         "second Ctrl-C ends it at once. Files are written only when the run is complete, each\n"
         "in full or not at all: a stop or a failure leaves a file as it was. Any failure (a bad\n"
         "option, an output that cannot be written, too little memory) is one line on stderr\n"
         "and status 2.\n";
}

struct EvolveRequest {
  RunSettings settings;
  SiteOptions sites;
  bool json = false;
  bool progress = false;
  std::optional<std::string> logFile, bestFile, plotFile;
};

EvolveRequest ParseRequest(const std::vector<std::string>& args) {
  std::set<std::string> valued = {"log", "best", "plot", "timeout", "memory"};
  valued.insert(kSiteValued.begin(), kSiteValued.end());
  for (const FieldOption& option : kFieldOptions) valued.insert(option.name);
  const ParsedArgs parsed =
      ParseArgs(args, valued, {"json", "compare", "no-compare", "progress", kSiteSwitch});
  if (!parsed.positional.empty()) throw UsageError("unexpected '" + parsed.positional[0] + "'");
  EvolveRequest r;
  r.settings = ReadFieldOptions(parsed);
  r.json = parsed.Has("json");
  r.progress = parsed.Has("progress");
  r.logFile = parsed.Value("log");
  r.bestFile = parsed.Value("best");
  r.plotFile = parsed.Value("plot");
  r.sites = ReadSiteOptions(parsed);
  ApplyRunLimits(parsed);
  return r;
}

// Collects what the run reports. Progress goes to stderr: a bar redrawn in place on a
// terminal, or with --progress a line per generation and, while the initial population is
// built, a line at most every second.
class Watcher : public EvolutionObserver {
 public:
  enum class Progress { None, Bar, Lines };
  Watcher(std::size_t operationCount, Progress progress)
      : total_(operationCount), progress_(progress) {}
  ~Watcher() override { ClearBar(); }

  std::vector<OperationRecord> operations;
  std::vector<GenerationStats> generations;
  PopPrDiam initial;

  void OnPopulationProgress(const PopulationProgress& p) override {
    const bool last = p.Evaluated == p.Size || (p.Evaluated == 0 && p.Built == p.Size);
    if (progress_ == Progress::None || (!last && Now() - lastDrawn_ < 1)) return;
    std::string text = "initial population: individual " + std::to_string(p.Built) + " of " +
                       std::to_string(p.Size) + ", " + std::to_string(p.Tries) + " tries";
    if (p.Constructed > 0) {
      text += ", " + std::to_string(p.Constructed) + " built to meet the diameter";
    }
    if (p.Built == p.Size) {
      text += ", " + std::to_string(p.Evaluated) + " of " + std::to_string(p.Size) + " evaluated";
    }
    Show(text);
  }
  // Said once, on a line of its own, whatever the progress shown.
  void OnNotice(const std::string& text) override {
    ClearBar();
    std::fprintf(stderr, "netrel: %s\n", text.c_str());
    std::fflush(stderr);
  }
  void OnInitialPopulation(const PopPrDiam& p) override { initial = p; }
  void OnOperation(const OperationRecord& op) override {
    operations.push_back(op);
    if (progress_ == Progress::Bar && Now() - lastDrawn_ >= 0.1) DrawBar();
  }
  void OnGeneration(const GenerationStats& stats) override {
    generations.push_back(stats);
    if (progress_ == Progress::Lines) {
      Show("generation " + std::to_string(stats.Generation) + ": best " + FormatReal(stats.Best) +
           ", mean " + FormatReal(stats.Mean) + ", worst " + FormatReal(stats.Worst) + ", " +
           std::to_string(operations.size()) + " of " + std::to_string(total_) + " operations");
    } else if (progress_ == Progress::Bar) {
      DrawBar();
    }
  }
  bool StopRequested() override { return ProcessStopSignal().requested.load(); }

  void ClearBar() {
    if (progress_ == Progress::Bar && lastDrawn_ > 0) std::fputs("\r\033[K", stderr);
    lastDrawn_ = 0;
  }

 private:
  void Show(const std::string& text) {
    if (progress_ == Progress::Bar) {
      std::fprintf(stderr, "\r%s\033[K", text.c_str());
    } else {
      std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::fflush(stderr);
    lastDrawn_ = Now();
  }
  void DrawBar() {
    constexpr std::size_t kWidth = 30;
    const std::size_t done = operations.size(), filled = total_ ? done * kWidth / total_ : 0;
    Show("[" + std::string(filled, '#') + std::string(kWidth - filled, '-') + "] " +
         std::to_string(done) + "/" + std::to_string(total_) + " operations, generation " +
         std::to_string(generations.empty() ? std::size_t{0} : generations.size() - 1));
  }
  std::size_t total_;
  Progress progress_;
  double lastDrawn_ = 0;
};

std::string Numbers(const massiv& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += (i ? ", " : "") + std::to_string(values[i]);
  }
  return text + "]";
}

std::string PopulationJson(const PopPrDiam& p) {
  std::string text = "[";
  for (std::size_t i = 0; i < p.Pop.size(); ++i) {
    text += std::string(i ? ",\n    " : "\n    ") + "{\"reliability\": " + JsonReal(p.Pr[i]) +
            ", \"diameter\": " + std::to_string(p.Diam[i]) +
            ", \"start\": " + Numbers(p.Pop[i].Gr.Start) +
            ", \"adj\": " + Numbers(p.Pop[i].Gr.Adj) + "}";
  }
  return text + "]";
}

std::string OperationsJson(const std::vector<OperationRecord>& ops) {
  std::string text = "[";
  for (std::size_t k = 0; k < ops.size(); ++k) {
    const OperationRecord& op = ops[k];
    text += std::string(k ? ",\n    " : "\n    ") + "{\"column\": " + std::to_string(op.Column) +
            ", \"header\": \"" + op.Header + "\", \"verdict\": " + std::to_string(op.Verdict) +
            ", \"edges\": " + std::to_string(op.Edges) + ", \"rel\": " + JsonReal(op.Rel) +
            ", \"time_orig\": " + JsonReal(op.TimeOrig) +
            ", \"time_cumul\": " + JsonReal(op.TimeCumul) + "}";
  }
  return text + "]";
}

std::string GenerationsJson(const std::vector<GenerationStats>& generations) {
  std::string text = "[";
  for (std::size_t k = 0; k < generations.size(); ++k) {
    const GenerationStats& g = generations[k];
    text += std::string(k ? ",\n    " : "\n    ") +
            "{\"generation\": " + std::to_string(g.Generation) + ", \"best\": " + JsonReal(g.Best) +
            ", \"mean\": " + JsonReal(g.Mean) + ", \"worst\": " + JsonReal(g.Worst) + "}";
  }
  return text + "]";
}

std::string ParametersJson(const RunSettings& s) {
  return "{\"nodes\": " + std::to_string(s.VertexCount) +
         ", \"links\": " + std::to_string(s.EdgeCount) +
         ", \"population\": " + std::to_string(s.PopSize) +
         ", \"mutation\": " + JsonReal(s.MutProb) + ", \"cost\": " + JsonReal(s.Cost) +
         ", \"diameter\": " + std::to_string(s.MaxDiam) +
         ", \"tournament\": " + std::to_string(s.TourSize) +
         ", \"iterations\": " + std::to_string(s.IterCount) +
         ", \"seed\": " + (s.Seed ? std::to_string(*s.Seed) : "null") +
         ", \"threads\": " + std::to_string(s.Threads) +
         ", \"compare\": " + (s.Compare ? "true" : "false") + ", \"method\": \"" +
         RelMethodName(s.Method) + "\", \"p\": " + JsonReal(s.LinkP) + "}";
}

// The seconds of the run that no other thread or process could share: between the batches of
// evaluations, drawing a generation's random numbers and taking the results over in order (at
// most: the draws and the taking overlap with evaluations still running).
double SequentialSeconds(const RunState& s) {
  return std::max(s.RunTime - s.BatchTime, 0.0) + s.TakeTime + s.SequentialTime;
}

std::string JsonReport(const CheckedRunSettings& run, const RunState& s, const Watcher& w) {
  std::ostringstream out;
  out << "{\"parameters\": " << ParametersJson(run.Settings());
  if (run.Sites()) {
    out << ",\n  \"sites\": " << SitesJson(*run.Sites(), s.CurPop.Pop[BestIndividual(s.CurPop)]);
  }
  out << ",\n  \"link_budget\": " << JsonReal(run.LinkBudget())
      << ",\n  \"initial\": " << PopulationJson(w.initial)
      << ",\n  \"final\": " << PopulationJson(s.CurPop)
      << ",\n  \"operations\": " << OperationsJson(w.operations)
      << ",\n  \"tallies\": {\"dcut\": " << s.DCutCount << ", \"rcut\": " << s.RCutCount
      << ", \"approved\": " << s.ApprovedCount << ", \"rejected_by_bound\": " << s.RejectedByBound
      << "}"
      << ",\n  \"times\": {\"total\": " << JsonReal(s.RunTime)
      << ", \"time1\": " << JsonReal(s.Time1) << ", \"time2\": " << JsonReal(s.Time2)
      << ", \"timec1\": " << JsonReal(s.TimeC1) << ", \"timec2\": " << JsonReal(s.TimeC2)
      << ", \"timem1\": " << JsonReal(s.TimeM1) << ", \"timem2\": " << JsonReal(s.TimeM2)
      << ", \"sequential\": " << JsonReal(SequentialSeconds(s)) << "}"
      << ",\n  \"generations\": " << GenerationsJson(w.generations) << "}\n";
  return out.str();
}

std::string TextReport(const CheckedRunSettings& run, const RunState& s) {
  std::ostringstream out;
  out << "Time: " << DurationText(s.RunTime) << "\n"
      << "Time1: " << DurationText(s.Time1) << "\n"
      << "Time2: " << DurationText(s.Time2) << "\n"
      << "TimeC1: " << DurationText(s.TimeC1) << "\n"
      << "TimeM1: " << DurationText(s.TimeM1) << "\n"
      << "TimeC2: " << DurationText(s.TimeC2) << "\n"
      << "TimeM2: " << DurationText(s.TimeM2) << "\n"
      << "DCut: " << s.DCutCount << "\n"
      << "RCut: " << s.RCutCount << "\n"
      << "Approved: " << s.ApprovedCount << "\n"
      << "Rejected by bound: " << s.RejectedByBound << " of the RCut, without an exact check\n";
  const std::size_t best = BestIndividual(s.CurPop);
  out << "Best: reliability " << FormatReal(s.CurPop.Pr[best]) << ", diameter "
      << s.CurPop.Diam[best] << ", links " << LinkCount(s.CurPop.Pop[best].Gr);
  if (const SiteDesign* sites = run.Sites()) {
    const std::string unit = sites->Unit();
    out << ", cost " << FormatReal(DesignCost(*sites, s.CurPop.Pop[best].Links))
        << (unit.empty() ? "" : " " + unit);
  }
  out << "\n";
  return out.str();
}

int Evolve(const EvolveRequest& r) {
  const CheckedRunSettings run = CheckRun(r.settings, r.sites);
  CheckOutputFiles({{"--log", r.logFile, "operation log"},
                    {"--best", r.bestFile, "graph file"},
                    {"--plot", r.plotFile, "convergence chart"}},
                   InputFiles(r.sites));
  const RunSettings& settings = run.Settings();
  if (!run.BudgetWarning().empty()) std::cerr << "netrel evolve: " << run.BudgetWarning() << "\n";
  if (!r.json) WriteStandardOutput(BudgetLine(run));
  const std::size_t operations =
      2u * settings.PopSize * std::max<std::size_t>(settings.IterCount, 1);
  const auto progress = r.progress                     ? Watcher::Progress::Lines
                        : ::isatty(STDERR_FILENO) != 0 ? Watcher::Progress::Bar
                                                       : Watcher::Progress::None;
  Watcher watcher(operations, progress);
  RunState s;
  RunEvolution(run, s, &watcher, CurrentRemoteWorkers());
  watcher.ClearBar();
  // Every file is complete before the first takes its name: when one cannot be written, no
  // file changes.
  PendingOutputs files;
  if (r.logFile) files.Add(*r.logFile, OperationLogCsv(watcher.operations), "operation log");
  if (r.bestFile) {
    files.Add(*r.bestFile, BestFileText(run, s.CurPop.Pop[BestIndividual(s.CurPop)], *r.bestFile),
              "graph file");
  }
  if (r.plotFile) files.Add(*r.plotFile, ConvergenceSvg(watcher.generations), "convergence chart");
  files.Commit();
  WriteStandardOutput(r.json ? JsonReport(run, s, watcher) : TextReport(run, s));
  return 0;
}

}  // namespace

int EvolveCommand(const std::vector<std::string>& args) {
  return RunGuarded("evolve", EvolveUsage(), args, [&args] { return Evolve(ParseRequest(args)); });
}

}  // namespace netrel::cli
