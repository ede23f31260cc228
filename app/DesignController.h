#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/JobRunner.h"
#include "app/RunJob.h"
#include "design/DesignSearch.h"
#include "genetic/RunSettings.h"
#include "genetic/RunState.h"
#include "genetic/Sites.h"
#include "graph/NetworkFile.h"
#include "graph/TypesUnit.h"
#include "reliability/Evaluate.h"
#include "reliability/Importance.h"

// Both evaluations of one network by one method, each timed: the exact one ("Original") and
// the cumulative one against the required value.
struct MethodComparison {
  netrel::Evaluation exact, cumulative;
  double seconds[2] = {0, 0};
};

// A network read from a file with both evaluations made on it.
struct LoadedComparison {
  netrel::LoadedNetwork network;
  MethodComparison comparison;
  netrel::RelMethod method = netrel::RelMethod::Auto;
  double linkP = 0.5;  // of the links the file gives no reliability
  // Why no exact method takes the network within reach, when auto was asked and found none:
  // nothing was evaluated, and an estimate may be offered instead.
  std::string beyondReach;
  // The certified bounds on R and 1 - R, taken whether or not a value follows.
  std::optional<netrel::Bounds> bounds;
  // The nodes that must be joined, as numbers of the network read; empty: every node (the
  // all-terminal reliability). Two or more of fewer than all: both evaluations and the bounds
  // are of the k-terminal reliability.
  std::vector<int> terminals;
};

// The importance of the loaded network's links, and the p its links share as asked (none
// where the file gives them reliabilities that differ).
struct ImportanceResult {
  netrel::ImportanceReport report;
  std::optional<netrel::Probability> shared;
};

// The links Best links found for the loaded network, one at a time, and what they are added
// with.
struct AdditionsResult {
  netrel::Evaluation before;  // of the network as loaded, at the p asked
  std::vector<netrel::LinkAddition> added;
  int asked = 0;         // K
  double p = 0, q = 1;   // each added link's reliability and failure probability
  bool sharedP = false;  // p is the one the network's links share, not the design's field
};

// What a design over the loaded sites takes beside the run's fields: the budget in length
// (the field's text) and whether the sites' own links stay in every design.
struct SiteChoices {
  QString budget;
  bool keepExisting = false;
};

// The verdict of "Rel Y/N".
struct RequiredVerdict {
  bool passed = false;
  long double rel = 0;
};

// What the window drives: the design's settings read from its fields and checked by the
// run's rules, the run state, the long commands (one at a time, off the window thread) and
// the commands on a single network. The widgets call it and show what it gives; it is the
// one place where the window reaches the core.
//
// The state belongs to the controller between commands and is lent to a design job while
// it runs; a single-network command copies what it needs into its task, so no task touches
// the state.
class DesignController : public QObject {
  Q_OBJECT

 public:
  // fields: the text of the window's field that gives a run field, nullopt when none does.
  explicit DesignController(netrel::RunFieldText fields, QObject* parent = nullptr);
  ~DesignController() override;

  // ---------------------------------------------------------------- settings and state

  // The named fields by the run's rules (the conversion or range error of the first that
  // does not read).
  netrel::RunSettings Read(const std::vector<netrel::RunField>& fields) const;
  // The budget of the nodes, links and cost fields, kept in the state.
  netrel::RunBudget UpdateBudget();
  double LinkBudget() const { return linkBudget_; }

  // A design command's settings, read and checked before anything changes; a seed left to
  // the clock is drawn here, so the run can be named and repeated by it.
  struct Design {
    netrel::RunSettings settings;                     // as checked, the seed drawn
    std::shared_ptr<const netrel::SiteDesign> sites;  // a design over sites; null otherwise
    double linkBudget = 0;
    std::string warning;  // of the budget; empty when none
    bool seedFromClock = false;
    RunJob::DesignWork work;  // the population build or the run on these settings
    // The settings as a whole run checks them; set for a run and a search.
    std::shared_ptr<const netrel::CheckedRunSettings> checked;
    bool search = false;  // prepared for DESIGN SEARCH, which leaves the run state alone
  };
  // With sites loaded (KeepSites), the design is over them: the sites give the nodes, the
  // length budget rules in place of the link count and cost, and choices say the rest.
  Design PrepareDesign(bool evolution, const SiteChoices& choices = {}) const;
  // "DESIGN SEARCH" reads and checks the fields as START GENALG does, over the loaded sites
  // too; the design it gives has no work on the run state.
  Design PrepareSearch(const SiteChoices& choices = {}) const;
  // The search for the most reliable design of a prepared search, its better designs and
  // progress reported to the job's SearchObserver; result holds the best design at the end.
  // The search's own rules (a budget that joins the nodes, a diameter that leaves a design)
  // are met as the task begins: a range error of the task, before any design.
  RunJob::Task SearchDesign(const Design& design,
                            std::shared_ptr<netrel::DesignResult> result) const;
  // What a window search runs with: it ends by itself, at the lower bound or after
  // kDefaultPatience rounds without a better design.
  static netrel::DesignOptions SearchOptions() { return {}; }
  // The design whose figures the window shows from now on; a search, which borrows no state,
  // is kept once its first design is there.
  void KeepDesign(const Design& design) {
    lastDesign_ = design;
    searchBest_.reset();
  }
  // The best design of the search kept last, as it stands; none after a genetic command.
  void KeepSearchBest(const netrel::DesignResult& best) { searchBest_ = best; }
  const std::optional<netrel::DesignResult>& SearchBest() const { return searchBest_; }
  // The job of a prepared design, holding the state until it ends.
  std::unique_ptr<RunJob> StartDesign(const Design& design, RunJob::Kind kind);
  // The state back from a design job that has ended.
  void EndDesign(RunJob& job);
  // A session's first command starts the operation count at zero.
  void ResetOperations() {
    if (state_) state_->OpCount = 0;
  }
  // The state; only between design jobs.
  const netrel::RunState& State() const { return *state_; }
  bool HasState() const { return state_ != nullptr; }
  // The settings of the last design command.
  const std::optional<Design>& LastDesign() const { return lastDesign_; }

  JobRunner& Jobs() { return *jobs_; }
  const JobRunner& Jobs() const { return *jobs_; }

  // ---------------------------------------------------------------- single networks

  // A random connected network of the nodes and links fields, and its link vector. The
  // network of an earlier call is gone whether or not this one succeeds.
  void GenerateNetwork();
  // The network rebuilt from its link vector; a range error before any GenerateNetwork.
  void RebuildNetwork();
  bool HasNetwork() const { return haveNetwork_; }
  const netrel::Graph& Network() const { return network_; }
  const netrel::massiv2& Links() const { return links_; }

  // "Rel Y/N": whether the generated network reaches required (a reliability in 0..1; a
  // range error before any GenerateNetwork).
  RunJob::Task CheckRequired(double required, std::shared_ptr<RequiredVerdict> verdict) const;

  // Whether a finished run saved an individual for Count.
  bool CanCount() const { return state_ && state_->HasSavedIndividual; }
  // "Count": both evaluations of the saved individual. A required value above 0 becomes the
  // run's threshold first; 0 keeps the last one.
  RunJob::Task Count(double required, std::shared_ptr<MethodComparison> result);
  // "Load": reads the file, each link without a reliability of its own at the design's
  // link reliability (or the named attribute), and makes both evaluations on it. required
  // as for Count. With auto, a network beyond the exact methods' reach is not evaluated
  // (result->beyondReach says why); with estimate set, auto estimates what is beyond reach
  // instead (one evaluation, labelled an estimate, with its interval). The certified bounds
  // come with every network read, within reach or not.
  // terminals: the entries of the Terminals field (ReadTerminalList), resolved against the
  // file once it is read; empty: every node. A network beyond exact reach with terminals is
  // evaluated all the same (the k-terminal sweep takes it whole; Stop ends it).
  RunJob::Task Load(const QString& path, const std::string& attribute, netrel::RelMethod method,
                    double required, std::shared_ptr<LoadedComparison> result,
                    bool estimate = false, const std::vector<std::string>& terminals = {});
  // Whether Load can take these terminal entries with method, checked before anything
  // changes: a method that computes the all-terminal reliability only is refused with
  // terminals, and when path is the file of the network loaded last, the entries are
  // resolved against its nodes (the range error names the entry that is wrong).
  void CheckTerminals(const QString& path, const std::vector<std::string>& terminals,
                      netrel::RelMethod method) const;

  // The network Load read last (its names and places with it), kept for the questions asked
  // of it; null when none, or when a later Load failed before reading one.
  void KeepLoaded(std::shared_ptr<const netrel::LoadedNetwork> loaded) {
    loaded_ = std::move(loaded);
  }
  const std::shared_ptr<const netrel::LoadedNetwork>& Loaded() const { return loaded_; }
  // The questions are asked of the loaded network as the fields stand when they are asked:
  // a link the file gives no reliability has the Link reliability field's p of that moment
  // (the file is read again when p has changed since Load).
  // "Link importance": the all-terminal Birnbaum importance of every link of the loaded
  // network and what making it perfect gains (a range error when no network is loaded).
  RunJob::Task LinkImportance(std::shared_ptr<ImportanceResult> result) const;
  // "Best links": the count text read as K (1..65535, its conversion or range error), then
  // the K links that raise the loaded network's reliability most, chosen one at a time. Each
  // added link has the reliability the network's links share, or the design's Link
  // reliability where they differ.
  RunJob::Task BestLinks(const QString& countText, std::shared_ptr<AdditionsResult> result) const;
  // The Link reliability field as p and its complement, each from the decimal digits typed
  // (a decimal comma read as a point), as `netrel rel --p` reads them.
  netrel::Probability LinkReliability() const;

  // "Load sites": reads the file (links without a reliability of their own at the design's
  // Link reliability) and checks that it can be designed over: every site with coordinates,
  // 2..255 sites (the input/output or range error that says what is wrong).
  RunJob::Task LoadSites(const QString& path, std::shared_ptr<netrel::LoadedNetwork> result) const;
  // The sites the design commands work over from now on; null: back to numbered nodes.
  void KeepSites(std::shared_ptr<const netrel::LoadedNetwork> sites, const QString& name);
  const std::shared_ptr<const netrel::LoadedNetwork>& Sites() const { return sites_; }
  QString SitesName() const { return sitesName_; }

  // The text of a required-value field as a reliability in 0..1.
  static double ReadRequired(const QString& text, const char* field);
  // The entries of the Terminals field, each trimmed: node names or numbers by commas. Empty
  // text: none (every node). A range error names an empty entry, an entry given twice, or a
  // lone entry (netrel::ReadTerminalList, its messages beginning "Terminals:").
  static std::vector<std::string> ReadTerminalList(const QString& text);
  // How a value of the network is to be read: "k-terminal (k = 3: A, B, C)" with each node
  // named as the file names it (else its number), or "all-terminal" for empty terminals.
  static QString TerminalsCaption(const std::vector<int>& terminals,
                                  const netrel::NetworkDetails& details);
  // The exact methods, by name, in the order the method lists show them.
  static std::vector<netrel::RelMethod> Methods();
  static QString MethodName(netrel::RelMethod method);

 private:
  void SetThreshold(double required);

  netrel::RunFieldText fields_;
  std::unique_ptr<netrel::RunState> state_;
  JobRunner* jobs_;
  double linkBudget_ = 0;
  std::optional<Design> lastDesign_;
  std::optional<netrel::DesignResult> searchBest_;
  netrel::Graph network_;
  netrel::massiv2 links_;
  bool haveNetwork_ = false;
  std::shared_ptr<const netrel::LoadedNetwork> loaded_;
  QString loadPath_;  // the file of the last Load, whose network loaded_ is when set
  netrel::LinkReliabilityChoice loadChoice_;  // what the last Load read it with
  // The loaded network with its links at the Link reliability field's p as it reads now, for
  // a task to call; command names the question in the messages.
  std::function<std::shared_ptr<const netrel::LoadedNetwork>()> AskedNetwork(
      const char* command) const;
  std::shared_ptr<const netrel::LoadedNetwork> sites_;
  QString sitesName_;
};
