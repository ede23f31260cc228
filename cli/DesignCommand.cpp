#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>

#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/Options.h"
#include "cli/Outputs.h"
#include "cli/RunControl.h"
#include "cli/SiteOptions.h"
#include "design/DesignSearch.h"
#include "genetic/Evolution.h"
#include "genetic/Sites.h"
#include "support/Clock.h"
#include "support/Text.h"

namespace netrel::cli {

namespace {

std::string DesignUsage() {
  return "usage: netrel design [options]\n"
         "\n"
         "The most reliable design within a link budget and a hop-diameter limit, and how close\n"
         "it is to the best possible. The search starts from designs whose degrees are as even "
         "as\n"
         "the budget allows, exchanges links while an exchange lowers 1 - R (each evaluated\n"
         "exactly), then moves the best design a few exchanges away and looks again, round\n"
         "after round. It ends when the design meets the lower bound, after --patience rounds\n"
         "in a row without a better design, or after --time seconds (the best so far, status "
         "0).\n"
         "Every design uses the whole budget: a link never lowers R.\n"
         "\n"
         "The lower bound: every network with these nodes and at most this many links has\n"
         "1 - R at least the chance that some node loses all its links, bounded below with\n"
         "degrees as even as possible. The gap is the design's 1 - R over it (1: nothing can\n"
         "be more reliable).\n"
         "\n"
         "options (the window's field in parentheses, then the default):\n"
         "  --nodes N        nodes of every design (Number of Vertex), 2..255, 20\n"
         "  --links M        links the budget starts from (Number of Edges), 35\n"
         "  --cost C         share of the free node pairs the budget may add, in % (Cost (%)), "
         "0.5;\n"
         "                   the budget E is M + C % of the pairs M leaves free\n"
         "  --diameter D     hop diameter limit (Diameter), 5\n"
         "  --p X            reliability of every link, 0..1 (Link reliability), 0.5\n"
         "  --method M       exact method of the evaluations (Method), auto by default:\n" +
         RelMethodHelp(19, 92) +
         "  --seed S         0 .. 2^64-1 (Seed): the same seed and limits repeat the search on\n"
         "                   any number of threads (default: the clock)\n"
         "  --threads N      threads evaluating designs (Threads), 0 for one per core, 0\n"
         "  --patience R     rounds in a row without a better design that end the search, " +
         std::to_string(kDefaultPatience) +
         "\n"
         "  --time S         end after S seconds with the best design so far (status 0)\n"
         "  --json           one JSON object instead of text\n"
         "  --best FILE      the best design: .gml or .graphml with names, coordinates and each\n"
         "                   link's 'reliability' (over sites its 'length' and whether it is\n"
         "                   'new'); else a graph file\n"
         "  --progress       a line on stderr for every better design and every round\n"
         "  --timeout S      stop after S seconds, as an error (status 124, no file written)\n"
         "  --memory SIZE    the most memory one evaluation may take, as 512M or 2G\n"
         "  --help           this text\n"
         "\n"
         "design over real sites (links cost their length; as netrel evolve):\n"
         "  --sites FILE     the sites of FILE are the nodes, with their names; not with\n"
         "                   --nodes, --links or --cost\n"
         "  --budget LENGTH  the most the links may cost together (needed with --sites)\n"
         "  --link-cost C    length (the default) or unit (the budget is a number of links)\n"
         "  --keep-existing  the file's links are in every design\n"
         "\n"
         "Ctrl-C (SIGINT) or SIGTERM stops the search within a second, with status 130 or 143,\n"
         "and no file written. Any failure is one line on stderr and status 2.\n";
}

struct DesignRequest {
  RunSettings settings;
  SiteOptions sites;
  DesignOptions options;
  bool json = false, progress = false;
  std::optional<std::string> bestFile;
};

DesignRequest ParseRequest(const std::vector<std::string>& args) {
  std::set<std::string> valued = {"best", "timeout", "memory", "time", "patience"};
  valued.insert(kSiteValued.begin(), kSiteValued.end());
  for (const char* field :
       {"nodes", "links", "cost", "diameter", "seed", "threads", "method", "p"}) {
    valued.insert(field);
  }
  const ParsedArgs parsed = ParseArgs(args, valued, {"json", "progress", kSiteSwitch});
  if (!parsed.positional.empty()) throw UsageError("unexpected '" + parsed.positional[0] + "'");
  RefuseRepeatedOptions(args);
  DesignRequest r;
  RunSettings base;
  base.Method = RelMethod::Auto;
  r.settings = ReadFieldOptions(parsed, base);
  r.sites = ReadSiteOptions(parsed);
  r.json = parsed.Has("json");
  r.progress = parsed.Has("progress");
  r.bestFile = parsed.Value("best");
  if (auto time = parsed.Value("time")) r.options.TimeLimit = ParseSeconds(*time, "--time");
  if (auto patience = parsed.Value("patience")) {
    r.options.Patience = static_cast<int>(ReadWholeNumber(*patience, "--patience", 1, 1000000));
  }
  ApplyRunLimits(parsed);
  return r;
}

// Progress on stderr: with --progress a line for each better design and each round; on a
// terminal without it, one line redrawn in place.
class Watcher : public DesignObserver {
 public:
  explicit Watcher(bool lines) : lines_(lines), bar_(!lines && ::isatty(STDERR_FILENO) != 0) {}
  ~Watcher() override { Clear(); }

  void OnProgress(const DesignProgress& p) override {
    if (!lines_ && !bar_) return;
    if (!lines_ && !p.Improved && Now() - drawn_ < 0.2) return;
    std::string text = "round " + std::to_string(p.Round) + ": 1 - R " + Digits17(p.Unreliability) +
                       ", gap " + GapText(p.Unreliability, p.Bound) + ", " +
                       std::to_string(p.Evaluations) + " evaluations, " + FormatReal(p.Seconds) +
                       " s" + (p.Improved ? " (better)" : "");
    if (lines_) {
      std::fprintf(stderr, "%s\n", text.c_str());
    } else {
      std::fprintf(stderr, "\r%s\033[K", text.c_str());
    }
    std::fflush(stderr);
    drawn_ = Now();
  }
  bool StopRequested() override { return ProcessStopSignal().requested.load(); }
  void Clear() {
    if (bar_ && drawn_ > 0) std::fputs("\r\033[K", stderr);
    drawn_ = 0;
  }
  static std::string GapText(long double u, long double bound) {
    if (bound <= 0) return "unknown";
    char text[32];
    std::snprintf(text, sizeof text, "%.4Lf", u / bound);
    return text;
  }

 private:
  bool lines_, bar_;
  double drawn_ = 0;
};

std::string Numbers(const massiv& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += (i ? ", " : "") + std::to_string(values[i]);
  }
  return text + "]";
}

std::string JsonReport(const CheckedRunSettings& run, const DesignRequest& r,
                       const DesignResult& d) {
  const RunSettings& s = run.Settings();
  std::ostringstream out;
  out << "{\"parameters\": {\"nodes\": " << s.VertexCount << ", \"links\": " << s.EdgeCount
      << ", \"cost\": " << JsonReal(s.Cost) << ", \"diameter\": " << s.MaxDiam
      << ", \"seed\": " << (s.Seed ? std::to_string(*s.Seed) : "null")
      << ", \"threads\": " << s.Threads << ", \"method\": \"" << RelMethodName(s.Method)
      << "\", \"p\": " << JsonReal(s.LinkP)
      << ", \"patience\": " << (r.options.Patience > 0 ? r.options.Patience : kDefaultPatience)
      << ", \"time\": " << (r.options.TimeLimit > 0 ? JsonReal(r.options.TimeLimit) : "null")
      << "}";
  if (run.Sites()) out << ",\n  \"sites\": " << SitesJson(*run.Sites(), d.Best);
  out << ",\n  \"link_budget\": " << JsonReal(run.LinkBudget())
      << ",\n  \"reliability\": " << JsonReliability(d.Reliability)
      << ",\n  \"unreliability\": " << JsonReliability(d.Unreliability)
      << ",\n  \"unreliability_low\": " << JsonReliability(d.UnreliabilityLow)
      << ",\n  \"gap\": " << JsonReliability(d.Gap()) << ",\n  \"diameter\": " << d.Diameter
      << ",\n  \"links\": " << d.Links << ",\n  \"cost\": " << JsonReal(d.Cost)
      << ",\n  \"start\": " << Numbers(d.Best.Gr.Start)
      << ",\n  \"adj\": " << Numbers(d.Best.Gr.Adj)
      << ",\n  \"search\": {\"end\": " << JsonString(DesignEndText(d.End, r.options))
      << ", \"rounds\": " << d.Rounds << ", \"evaluations\": " << d.Evaluations
      << ", \"seconds\": " << JsonReal(d.Seconds) << "}}\n";
  return out.str();
}

std::string TextReport(const CheckedRunSettings& run, const DesignRequest& r,
                       const DesignResult& d) {
  std::ostringstream out;
  out << "Best: R " << Digits17(d.Reliability) << ", 1 - R " << Digits17(d.Unreliability)
      << "\n      diameter " << d.Diameter << ", links " << d.Links;
  if (const SiteDesign* sites = run.Sites()) {
    const std::string unit = sites->Unit();
    out << ", cost " << FormatReal(d.Cost) << (unit.empty() ? "" : " " + unit);
  }
  out << "\nLower bound on 1 - R: " << Digits17(d.UnreliabilityLow) << " (any design)\n"
      << "Gap: " << Watcher::GapText(d.Unreliability, d.UnreliabilityLow)
      << " (1 - R over the bound; 1 is the best possible)\n"
      << "Search: " << DesignEndText(d.End, r.options) << "; " << d.Rounds << " rounds, "
      << d.Evaluations << " exact evaluations, " << DurationText(d.Seconds) << "\n";
  return out.str();
}

int Design(const DesignRequest& r) {
  const CheckedRunSettings run = CheckRun(r.settings, r.sites);
  CheckOutputFiles({{"--best", r.bestFile, "graph file"}}, InputFiles(r.sites));
  if (!run.BudgetWarning().empty()) std::cerr << "netrel design: " << run.BudgetWarning() << "\n";
  Watcher watcher(r.progress);
  const DesignResult result = SearchDesign(run, r.options, &watcher);
  watcher.Clear();
  PendingOutputs files;
  if (r.bestFile) files.Add(*r.bestFile, BestFileText(run, result.Best, *r.bestFile), "graph file");
  files.Commit();
  WriteStandardOutput(r.json ? JsonReport(run, r, result)
                             : BudgetLine(run) + TextReport(run, r, result));
  return 0;
}

}  // namespace

int DesignCommand(const std::vector<std::string>& args) {
  return RunGuarded("design", DesignUsage(), args, [&args] { return Design(ParseRequest(args)); });
}

}  // namespace netrel::cli
