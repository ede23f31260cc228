#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/Options.h"
#include "cli/SvgPlot.h"
#include "genetic/Evolution.h"
#include "genetic/OperationLog.h"
#include "genetic/RunSettings.h"
#include "graph/GraphFile.h"
#include "support/Clock.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace netrel::cli {

namespace {

constexpr const char* kEvolveUsage =
    "usage: netrel evolve [options]\n"
    "\n"
    "A genetic design run, as \"START GENALG\" of the window: an initial population of random\n"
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
    "  --cost C         share of the free node pairs the budget may add, in % (Cost (%)), 0.5;\n"
    "                   above 100 the budget is every node pair, and a warning says so\n"
    "  --diameter D     hop diameter limit (Diameter), 5\n"
    "  --tournament T   draws per tournament, 1 .. the population (Tournament), 3\n"
    "  --iterations I   generations, at least one is run (Iterations), 10\n"
    "  --seed S         0 .. 2^64-1 (Seed): the same seed repeats the run (default: the clock)\n"
    "  --threads N      threads evaluating the candidates (Threads), 0 for one per core, at\n"
    "                   most 256, 0; the results do not depend on it\n"
    "  --compare        evaluate every candidate twice, each timed: exactly (\"Original\") and\n"
    "                   by the cumulative check that decides whether it is kept, to compare\n"
    "                   the two (the default)\n"
    "  --no-compare     evaluate every candidate once, by the cumulative check; a network met\n"
    "                   before in the run takes its remembered value. The same populations\n"
    "                   and verdicts, sooner\n"
    "  --method M       exact method of the evaluations (Method): factoring (default);\n"
    "                   frontier, a dynamic program over the links for sparse networks; auto,\n"
    "                   per block the frontier method for sparse blocks with a narrow\n"
    "                   frontier, factoring otherwise\n"
    "  --p X            reliability of every link of a design, 0..1 (Link reliability), 0.5\n"
    "  --json           one JSON object instead of text (times in seconds)\n"
    "  --log FILE       the operation log as CSV (times in seconds)\n"
    "  --best FILE      the most reliable final network as a graph file\n"
    "  --plot FILE      the convergence chart (best, mean and worst reliability of the\n"
    "                   population per generation) as an SVG picture\n"
    "  --help           this text\n";

struct EvolveRequest {
  RunSettings settings;
  bool json = false;
  std::string logFile, bestFile, plotFile;
};

EvolveRequest ParseRequest(const std::vector<std::string>& args) {
  std::set<std::string> valued = {"log", "best", "plot"};
  for (const FieldOption& option : kFieldOptions) valued.insert(option.name);
  const ParsedArgs parsed = ParseArgs(args, valued, {"json", "compare", "no-compare"});
  if (!parsed.positional.empty()) throw UsageError("unexpected '" + parsed.positional[0] + "'");
  EvolveRequest r;
  r.settings = ReadFieldOptions(parsed);
  r.json = parsed.Has("json");
  r.logFile = parsed.Value("log").value_or("");
  r.bestFile = parsed.Value("best").value_or("");
  r.plotFile = parsed.Value("plot").value_or("");
  return r;
}

// Ctrl-C asks the run to stop between two operations.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void OnInterrupt(int) { interrupted = 1; }

struct InterruptGuard {
  InterruptGuard() {
    interrupted = 0;
    previous = std::signal(SIGINT, OnInterrupt);
  }
  ~InterruptGuard() { std::signal(SIGINT, previous); }
  void (*previous)(int);
};

// Collects what the run reports and draws a progress bar on a terminal.
class Watcher : public EvolutionObserver {
 public:
  Watcher(std::size_t operations, bool progress) : total_(operations), progress_(progress) {}
  ~Watcher() override { ClearBar(); }

  std::vector<OperationRecord> operations;
  std::vector<GenerationStats> generations;
  PopPrDiam initial;

  void OnInitialPopulation(const PopPrDiam& p) override { initial = p; }
  void OnOperation(const OperationRecord& op) override {
    operations.push_back(op);
    if (progress_ && Now() - lastDrawn_ >= 0.1) DrawBar();
  }
  void OnGeneration(const GenerationStats& stats) override {
    generations.push_back(stats);
    if (progress_) DrawBar();
  }
  bool StopRequested() override { return interrupted != 0; }

  void ClearBar() {
    if (progress_ && lastDrawn_ > 0) std::fputs("\r\033[K", stderr);
    lastDrawn_ = 0;
  }

 private:
  void DrawBar() {
    constexpr std::size_t kWidth = 30;
    const std::size_t done = operations.size(), filled = total_ ? done * kWidth / total_ : 0;
    std::fprintf(stderr, "\r[%s%s] %zu/%zu operations, generation %zu\033[K",
                 std::string(filled, '#').c_str(), std::string(kWidth - filled, '-').c_str(), done,
                 total_, generations.empty() ? std::size_t{0} : generations.size() - 1);
    std::fflush(stderr);
    lastDrawn_ = Now();
  }
  std::size_t total_;
  bool progress_;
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

void PrintJson(const EvolveRequest& r, const RunState& s, const Watcher& w) {
  std::cout << "{\"parameters\": " << ParametersJson(r.settings)
            << ",\n  \"link_budget\": " << JsonReal(s.LinkBudget)
            << ",\n  \"initial\": " << PopulationJson(w.initial)
            << ",\n  \"final\": " << PopulationJson(s.CurPop)
            << ",\n  \"operations\": " << OperationsJson(w.operations)
            << ",\n  \"tallies\": {\"dcut\": " << s.DCutCount << ", \"rcut\": " << s.RCutCount
            << ", \"approved\": " << s.ApprovedCount << "}"
            << ",\n  \"times\": {\"total\": " << JsonReal(s.RunTime)
            << ", \"time1\": " << JsonReal(s.Time1) << ", \"time2\": " << JsonReal(s.Time2)
            << ", \"timec1\": " << JsonReal(s.TimeC1) << ", \"timec2\": " << JsonReal(s.TimeC2)
            << ", \"timem1\": " << JsonReal(s.TimeM1) << ", \"timem2\": " << JsonReal(s.TimeM2)
            << "}"
            << ",\n  \"generations\": " << GenerationsJson(w.generations) << "}\n";
}

void PrintText(const RunState& s) {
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
      << "Approved: " << s.ApprovedCount << "\n";
  const std::size_t best = BestIndividual(s.CurPop);
  out << "Best: reliability " << FormatReal(s.CurPop.Pr[best]) << ", diameter "
      << s.CurPop.Diam[best] << ", links " << LinkCount(s.CurPop.Pop[best].Gr) << "\n";
  std::cout << out.str();
}

// An output file that cannot be created is refused before the run, not after it.
void CheckWritable(const std::string& path, const char* what) {
  if (path.empty()) return;
  std::ofstream probe(path, std::ios::binary | std::ios::app);
  if (!probe) throw IoError(path + ": cannot write the " + what);
}

void WritePlot(const std::string& path, const std::vector<GenerationStats>& generations) {
  std::ofstream out(path, std::ios::binary);
  out << ConvergenceSvg(generations);
  out.close();
  if (!out) throw IoError(path + ": cannot write the convergence chart");
}

int Evolve(EvolveRequest& r) {
  CheckRunSettings(r.settings);
  RunState s;
  const std::string warning = ApplyRunSettings(r.settings, s);
  if (!warning.empty()) std::cerr << "netrel evolve: " << warning << "\n";
  CheckWritable(r.logFile, "operation log");
  CheckWritable(r.bestFile, "graph file");
  CheckWritable(r.plotFile, "convergence chart");
  if (!r.json) std::cout << "E = " << FormatReal(s.LinkBudget) << std::endl;
  const std::size_t operations = 2u * s.PopSize * std::max<std::size_t>(s.IterCount, 1);
  Watcher watcher(operations, ::isatty(STDERR_FILENO) != 0);
  {
    const InterruptGuard guard;
    RunEvolution(s, &watcher);
  }
  watcher.ClearBar();
  if (!r.logFile.empty()) WriteOperationLog(r.logFile, watcher.operations);
  if (!r.bestFile.empty()) WriteGraphFile(r.bestFile, s.CurPop.Pop[BestIndividual(s.CurPop)].Gr);
  if (!r.plotFile.empty()) WritePlot(r.plotFile, watcher.generations);
  r.json ? PrintJson(r, s, watcher) : PrintText(s);
  return 0;
}

}  // namespace

int EvolveCommand(const std::vector<std::string>& args) {
  return RunGuarded("evolve", kEvolveUsage, args, [&args] {
    EvolveRequest request = ParseRequest(args);
    try {
      return Evolve(request);
    } catch (const RunStopped& e) {
      std::cerr << "netrel evolve: " << e.what() << "\n";
      return 130;
    }
  });
}

}  // namespace netrel::cli
