/*
 * Lets a command take its network from a file of sites with a budget, in place of node and link
 * counts, and writes the resulting design back as text. ReadSiteOptions settles which options may
 * go together, and CheckRun relies on that when it reads the file and builds the SiteDesign. The
 * checked run then carries that design, and a null Sites() tells the output functions that the run
 * was given without sites.
 */
#include "cli/SiteOptions.h"

#include <limits>
#include <memory>

#include "cli/JsonText.h"
#include "genetic/Sites.h"
#include "graph/DesignFile.h"
#include "graph/GraphFile.h"
#include "graph/NetworkFile.h"
#include "support/Text.h"

namespace netrel::cli {

namespace {

// Only path is lowered, so extension must be given in lower case. The strict comparison keeps the
// subtraction from wrapping and rejects a path that is nothing but the extension.
bool EndsWith(const std::string& path, const std::string& extension) {
  const std::string lower = Lower(path);
  return lower.size() > extension.size() &&
         lower.compare(lower.size() - extension.size(), extension.size(), extension) == 0;
}

LinkCost ReadLinkCost(const std::optional<std::string>& text) {
  if (!text) return LinkCost::Length;
  const std::string word = Lower(TrimBlanks(*text));
  if (word == "length") return LinkCost::Length;
  if (word == "unit") return LinkCost::Unit;
  throw UsageError("--link-cost: '" + *text + "' is neither length nor unit");
}

}  // namespace

SiteOptions ReadSiteOptions(const ParsedArgs& parsed) {
  SiteOptions sites;
  sites.file = parsed.Value("sites");
  sites.budget = parsed.Value("budget");
  sites.linkCost = parsed.Value("link-cost");
  sites.keepExisting = parsed.Has(kSiteSwitch);
  if (sites.file) {
    for (const char* option : {"nodes", "links", "cost"}) {
      if (parsed.Has(option)) {
        throw UsageError(std::string("--") + option +
                         " does not go with --sites: the sites and the budget say it");
      }
    }
    // Only presence is checked here; CheckRun dereferences the budget on the strength of it and
    // parses the number.
    if (!sites.budget) throw UsageError("--sites needs --budget LENGTH");
  } else {
    for (const char* option : {"budget", "link-cost", kSiteSwitch}) {
      if (parsed.Has(option)) throw UsageError(std::string("--") + option + " needs --sites FILE");
    }
  }
  return sites;
}

std::vector<std::string> InputFiles(const SiteOptions& sites) {
  if (!sites.file) return {};
  return {*sites.file};
}

CheckedRunSettings CheckRun(const RunSettings& settings, const SiteOptions& options) {
  if (!options.file) return CheckRunSettings(settings);
  // Both options are parsed before the file is read, so a bad word or number is reported first.
  const LinkCost cost = ReadLinkCost(options.linkCost);
  const double budget =
      ReadRealNumber(*options.budget, "Budget", 0, std::numeric_limits<double>::max());
  LinkReliabilityChoice choice;
  choice.p = settings.LinkP;
  const LoadedNetwork network = ReadNetwork(*options.file, "", choice);
  auto sites = std::make_shared<const SiteDesign>(
      MakeSiteDesign(network, *options.file, budget, cost, options.keepExisting));
  return CheckSiteRunSettings(settings, std::move(sites));
}

std::string BudgetLine(const CheckedRunSettings& run) {
  const SiteDesign* sites = run.Sites();
  if (!sites) return "E = " + FormatReal(run.LinkBudget()) + "\n";
  const std::string unit = sites->Unit();
  return "Sites = " + std::to_string(sites->Sites) + ", Budget = " + FormatReal(sites->Budget) +
         (unit.empty() ? "" : " " + unit) + "\n";
}

std::string BestFileText(const CheckedRunSettings& run, const MGraph& best,
                         const std::string& path) {
  // At most one flag is true: "net.graphml" ends in "phml", not ".gml". Any other extension gets
  // the plain graph text.
  const bool gml = EndsWith(path, ".gml"), graphMl = EndsWith(path, ".graphml");
  if (!gml && !graphMl) return GraphFileText(best.Gr);
  const DesignNetwork design =
      run.Sites() ? DescribeDesign(*run.Sites(), best) : DescribeNetwork(best.Gr);
  return gml ? DesignGmlText(design) : DesignGraphMlText(design);
}

std::string SitesJson(const SiteDesign& sites, const MGraph& best) {
  std::size_t added = 0;
  // Links and Existing must share one index order. Each position adds 0 or 1: Existing {1, 0, 0}
  // with Links {1, 2, 0} gives 1.
  for (std::size_t j = 0; j < best.Links.size(); ++j) {
    added += best.Links[j] > 0 && !(sites.Existing[j] > 0);
  }
  return "{\"sites\": " + std::to_string(sites.Sites) + ", \"budget\": " + JsonReal(sites.Budget) +
         ", \"unit\": \"" + sites.Unit() +
         "\", \"keep_existing\": " + (sites.KeepExisting ? "true" : "false") +
         ", \"best_cost\": " + JsonReal(DesignCost(sites, best.Links)) +
         ", \"best_new_links\": " + std::to_string(added) + "}";
}

}  // namespace netrel::cli
