#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "genetic/RunSettings.h"
#include "graph/Gtypes.h"

namespace netrel {
struct SiteDesign;
}

namespace netrel::cli {

// What the design commands (evolve, design) share: the options of a design over real sites,
// the run's budget line and the best design's file.
struct SiteOptions {
  std::optional<std::string> file, budget, linkCost;
  bool keepExisting = false;
};

// The valued options and the switch of SiteOptions, for ParseArgs.
inline const std::set<std::string> kSiteValued = {"sites", "budget", "link-cost"};
inline constexpr const char* kSiteSwitch = "keep-existing";

// The site options of parsed; UsageError for --sites with --nodes, --links or --cost, --sites
// without --budget, or a site option without --sites.
SiteOptions ReadSiteOptions(const ParsedArgs& parsed);

// The files the options read (the sites' file, when given), which no output may replace.
std::vector<std::string> InputFiles(const SiteOptions& sites);

// The settings checked for a whole run, over the sites when given (the file is read with the
// settings' p for links without their own).
CheckedRunSettings CheckRun(const RunSettings& settings, const SiteOptions& sites);

// The first line of a text report: "E = 35", or "Sites = 30, Budget = 5000 km".
std::string BudgetLine(const CheckedRunSettings& run);

// A design as the file at path holds it, by its extension: .gml or .graphml with names,
// coordinates, each link's reliability (and over sites its length and whether it is new); else
// the graph file format.
std::string BestFileText(const CheckedRunSettings& run, const MGraph& best,
                         const std::string& path);

// The "sites" object of a JSON report: their number, the budget and its unit, what the best
// design costs and how many of its links are new.
std::string SitesJson(const SiteDesign& sites, const MGraph& best);

}  // namespace netrel::cli
