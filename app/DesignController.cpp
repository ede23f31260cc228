/*
 * Turns the text of the window's fields into checked settings and packs each command as a task or
 * RunJob to be run later. Input is checked while the task is being made, so a bad field throws to
 * the caller at once, and the task works on copies or shared pointers, not on the controller's
 * members. A design goes from PrepareDesign to StartDesign, which gives the run state to the job,
 * and EndDesign takes it back; until then state_ is null. Questions about a loaded network go
 * through AskedNetwork, which uses the path and link choice that Load remembered. Results of the
 * other tasks are written through a shared pointer the caller also holds.
 */
#include "app/DesignController.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <limits>
#include <random>

#include "generate/GenerateKGraphUnit.h"
#include "graph/LinkVector.h"
#include "graph/Terminals.h"
#include "reliability/ReliabilityMethod.h"
#include "support/Clock.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace {

using netrel::RunField;

// The words the messages about the Terminals field begin with.
const std::string kTerminalsField = "Terminals";

// The fields each design command reads: building a population needs no tournament.
const std::vector<RunField> kPopulationFields = {
    RunField::VertexCount, RunField::EdgeCount, RunField::PopSize,   RunField::MutProb,
    RunField::Cost,        RunField::MaxDiam,   RunField::IterCount, RunField::Seed,
    RunField::Threads,     RunField::Compare,   RunField::Method,    RunField::LinkP};
// Taken from the whole table, so a field added to kRunFields is read by an evolution without a
// change here.
const std::vector<RunField> kDesignRunFields(std::begin(netrel::kRunFields),
                                             std::end(netrel::kRunFields));
// Over sites the nodes are the sites and the length budget rules: the node, link and cost
// fields play no part.
std::vector<RunField> SiteRunFields() {
  std::vector<RunField> fields;
  for (RunField f : kDesignRunFields) {
    if (f != RunField::VertexCount && f != RunField::EdgeCount && f != RunField::Cost) {
      fields.push_back(f);
    }
  }
  return fields;
}

// A seed for a run the user left to the clock: the clock mixed with the system's entropy, so
// two runs started within one clock tick still differ.
std::uint64_t DrawSeed() {
  std::random_device device;
  // The tick count is 64 bits wide, while a seed_seq keeps 32 bits of each value, so both halves
  // are passed separately.
  const auto ticks =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::seed_seq seq{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                    device(), device()};
  std::uint32_t words[2];
  seq.generate(std::begin(words), std::end(words));
  // The cast comes before the shift, since shifting a 32-bit value by 32 is undefined. Words 1 and
  // 2 give 1 * 4294967296 + 2 = 4294967298.
  return (static_cast<std::uint64_t>(words[0]) << 32) | words[1];
}

// Evaluates the same network twice by one method. Only the second evaluation is told the required
// reliability, and only the first may be asked for bounds; seconds[0] and seconds[1] hold their
// times in that order. Both get the same terminals, where an empty list asks the all-terminal
// question.
MethodComparison CompareMethods(const netrel::Graph& network, netrel::RelMethod method,
                                double required, RunJob& job, const QString& command,
                                bool withBounds = false, const std::vector<int>& terminals = {}) {
  MethodComparison c;
  job.ReportStage(command + QStringLiteral(": exact evaluation (Original)"));
  // The window's own evaluation: a large sweep may use every core.
  c.exact = netrel::Evaluate(
      network, {.Method = method, .WithBounds = withBounds, .Terminals = terminals, .Threads = 0});
  c.seconds[0] = c.exact.seconds;
  job.ReportStage(command + QStringLiteral(": cumulative evaluation"));
  c.cumulative = netrel::Evaluate(
      network, {.Method = method, .Required = required, .Terminals = terminals, .Threads = 0});
  c.seconds[1] = c.cumulative.seconds;
  return c;
}

}  // namespace

// The field reader is kept and asked again for each command, so a command sees the text as it is
// at that moment. The run state exists from the start because GenerateNetwork draws from its
// random generator before any design has run.
DesignController::DesignController(netrel::RunFieldText fields, QObject* parent)
    : QObject(parent),
      fields_(std::move(fields)),
      state_(std::make_unique<netrel::RunState>()),
      jobs_(new JobRunner(this)) {}

DesignController::~DesignController() = default;  // the runner stops a job still running

// Answers nullopt for a field outside the list without asking the window, so text in a field the
// command does not use can neither fail it nor change its settings. The lambda holds the list by
// reference, which is enough as it is used within this call.
netrel::RunSettings DesignController::Read(const std::vector<RunField>& fields) const {
  return netrel::ReadRunSettings([this, &fields](RunField field) -> std::optional<std::string> {
    if (std::find(fields.begin(), fields.end(), field) == fields.end()) return std::nullopt;
    return fields_(field);
  });
}

// Refreshes the link budget from three fields alone, so the others may be half typed. If reading
// or computing throws, linkBudget_ keeps its former value.
netrel::RunBudget DesignController::UpdateBudget() {
  const netrel::RunSettings s = Read({RunField::VertexCount, RunField::EdgeCount, RunField::Cost});
  const netrel::RunBudget budget = netrel::ComputeRunBudget(s);
  linkBudget_ = budget.LinkBudget;
  return budget;
}

// Builds everything a run needs without changing the controller; StartDesign makes the changes.
// Each work function holds its own copy of the checked settings, so later edits in the window do
// not reach a run already prepared.
DesignController::Design DesignController::PrepareDesign(bool evolution,
                                                         const SiteChoices& choices) const {
  Design d;
  // Sites take precedence over the kind of command: a population built over sites reads the
  // tournament fields too, because SiteRunFields starts from the full design list.
  netrel::RunSettings s = Read(sites_      ? SiteRunFields()
                               : evolution ? kDesignRunFields
                                           : kPopulationFields);
  if (sites_) {
    const double budget =
        netrel::ReadRealNumber(choices.budget.trimmed().toStdString(), "Budget (length)", 0,
                               std::numeric_limits<double>::max());
    d.sites = std::make_shared<const netrel::SiteDesign>(netrel::MakeSiteDesign(
        *sites_, sitesName_.toStdString(), budget, netrel::LinkCost::Length, choices.keepExisting));
  }
  // Drawn before the checks, so that the checked settings and d.settings both carry the seed the
  // run uses. The flag records that the user did not choose it.
  if (!s.Seed) {
    s.Seed = DrawSeed();
    d.seedFromClock = true;
  }
  if (d.sites) {
    const netrel::CheckedRunSettings run = netrel::CheckSiteRunSettings(s, d.sites);
    d.linkBudget = run.LinkBudget();
    d.warning = run.BudgetWarning();
    // Over sites the checked settings replace the ones read, so d.settings holds what the check
    // made of them, not just the field values.
    s = run.Settings();
    if (evolution) {
      // Kept only for an evolution: SearchDesign needs it and refuses a design without it.
      d.checked = std::make_shared<const netrel::CheckedRunSettings>(run);
      d.work = [run](netrel::RunState& state, netrel::EvolutionObserver* observer) {
        netrel::RunEvolution(run, state, observer);
      };
    } else {
      d.work = [run](netrel::RunState& state, netrel::EvolutionObserver* observer) {
        netrel::GeneratePopulation(run, state, observer);
      };
    }
  } else if (evolution) {
    const netrel::CheckedRunSettings run = netrel::CheckRunSettings(s);
    d.linkBudget = run.LinkBudget();
    d.warning = run.BudgetWarning();
    d.checked = std::make_shared<const netrel::CheckedRunSettings>(run);
    d.work = [run](netrel::RunState& state, netrel::EvolutionObserver* observer) {
      netrel::RunEvolution(run, state, observer);
    };
  } else {
    const netrel::CheckedPopulationSettings population = netrel::CheckPopulationSettings(s);
    d.linkBudget = population.LinkBudget();
    d.warning = population.BudgetWarning();
    d.work = [population](netrel::RunState& state, netrel::EvolutionObserver* observer) {
      netrel::GeneratePopulation(population, state, observer);
    };
  }
  d.settings = std::move(s);
  return d;
}

// A search starts from the same checked settings as an evolution but is run by SearchDesign, so
// the work function is removed and the flag set in its place.
DesignController::Design DesignController::PrepareSearch(const SiteChoices& choices) const {
  Design d = PrepareDesign(true, choices);
  d.work = nullptr;
  d.search = true;
  return d;
}

RunJob::Task DesignController::SearchDesign(const Design& design,
                                            std::shared_ptr<netrel::DesignResult> result) const {
  if (!design.search || !design.checked) {
    throw netrel::RangeError("DESIGN SEARCH: the design was not prepared for a search");
  }
  // The task shares ownership of the checked settings, so the Design it was made from may be gone
  // by the time it runs.
  return [checked = design.checked, result](RunJob& job) {
    *result = netrel::SearchDesign(*checked, SearchOptions(), job.SearchObserver());
  };
}

std::unique_ptr<RunJob> DesignController::StartDesign(const Design& design, RunJob::Kind kind) {
  // A null state_ means that a job has it, which makes this the guard against two design commands
  // at once.
  if (!state_) throw netrel::RangeError("A design command is already running");
  linkBudget_ = design.linkBudget;
  // Must come before the move below, after which state_ is null.
  state_->RunStart = netrel::Now();
  KeepDesign(design);
  return std::make_unique<RunJob>(kind, std::move(state_), design.work);
}

// The other half of StartDesign: until the state is back here, another design command is refused.
void DesignController::EndDesign(RunJob& job) { state_ = job.TakeState(); }

// ---------------------------------------------------------------- single networks

void DesignController::GenerateNetwork() {
  // Cleared before anything can throw: if the fields are bad or generation fails, RebuildNetwork
  // and CheckRequired report that there is no network instead of using a partial one.
  haveNetwork_ = false;
  network_ = {};
  links_.clear();
  const netrel::RunSettings s = Read({RunField::VertexCount, RunField::EdgeCount});
  netrel::CheckNetworkSettings(s);
  netrel::RandomConnectedGraph(s.VertexCount, s.EdgeCount, network_, state_->Rng);
  netrel::GraphToLinks(network_, links_);
  haveNetwork_ = true;
}

void DesignController::RebuildNetwork() {
  if (!haveNetwork_)
    throw netrel::RangeError("Back: there is no network yet; press Generate first");
  // The link vector has one entry for each pair of nodes: 5 nodes give 5 * 4 / 2 = 10. The product
  // is taken in long long because 50000 * 49999 is already beyond a 32-bit int.
  const long long k = netrel::NodeCount(network_);
  // Entries that were missing become 0.0 and surplus ones are cut, so LinksToGraph gets exactly
  // one value per pair.
  links_.resize(static_cast<std::size_t>(k * (k - 1) / 2), 0.0);
  netrel::LinksToGraph(links_, network_);
}

RunJob::Task DesignController::CheckRequired(double required,
                                             std::shared_ptr<RequiredVerdict> verdict) const {
  if (!haveNetwork_) {
    throw netrel::RangeError("Rel Y/N: there is no network yet; press Generate first");
  }
  // The network is copied into the task, so generating another one meanwhile does not change what
  // is being checked.
  return [network = network_, required, verdict](RunJob& job) {
    job.ReportStage(QStringLiteral("Rel Y/N: reliability check"));
    // The workbench's own check: factoring on the network as it is.
    const netrel::Evaluation e = netrel::Evaluate(
        network, {netrel::RelMethod::Factoring, required, netrel::EvaluationSplit::Whole});
    verdict->passed = e.reached;
    verdict->rel = e.reliability;
  };
}

void DesignController::SetThreshold(double required) {
  // A required value of 0 or less keeps the threshold in force. Count and Load therefore read
  // RelThreshold after this call, not the value they were given.
  if (required > 0) state_->RelThreshold = required;
}

RunJob::Task DesignController::Count(double required, std::shared_ptr<MethodComparison> result) {
  if (!CanCount()) throw netrel::RangeError("Count: no finished run has saved an individual yet");
  SetThreshold(required);
  // The method of the run that saved the individual.
  const netrel::RelMethod method =
      lastDesign_ ? lastDesign_->settings.Method : netrel::RelMethod::Factoring;
  // The individual's network and the threshold are copied now, so the task needs nothing of state_
  // when it runs.
  return [network = state_->SavedIndividual.Gr, method, x = state_->RelThreshold,
          result](RunJob& job) {
    *result = CompareMethods(network, method, x, job, QStringLiteral("Count"));
  };
}

RunJob::Task DesignController::Load(const QString& path, const std::string& attribute,
                                    netrel::RelMethod method, double required,
                                    std::shared_ptr<LoadedComparison> result, bool estimate,
                                    const std::vector<std::string>& terminals) {
  netrel::LinkReliabilityChoice choice;
  const netrel::Probability p = LinkReliability();
  choice.p = p.value;
  choice.q = p.complement;
  choice.attribute = attribute;
  // Like the link reliability above, checked before any member changes: a Load refused here leaves
  // the threshold, path and link choice as they were.
  CheckTerminals(path, terminals, method);
  SetThreshold(required);
  result->method = method;
  result->linkP = *choice.p;
  // Remembered for AskedNetwork, which reads the file again with the same attribute when the link
  // reliability field has changed.
  loadPath_ = path;
  loadChoice_ = choice;
  return [file = QFile::encodeName(path).toStdString(), name = QFileInfo(path).fileName(), choice,
          method, x = state_->RelThreshold, result, estimate, terminals](RunJob& job) {
    job.ReportStage(QStringLiteral("Load: reading ") + name);
    result->network = netrel::ReadNetwork(file, "", choice);
    if (!terminals.empty()) {
      // Resolved before the network is shown: entries the file does not name end the command
      // here. Every node listed is the all-terminal question.
      result->terminals = netrel::ResolveTerminals(terminals, result->network, kTerminalsField);
      if (static_cast<int>(result->terminals.size()) == netrel::NodeCount(result->network.G)) {
        result->terminals.clear();
      }
    }
    // The window draws the network at once; the evaluations may take long.
    job.ReportLoaded(result->network, name);
    if (method == netrel::RelMethod::Auto && estimate) {
      job.ReportStage(QStringLiteral("Load: estimating what is beyond exact reach"));
      const netrel::Evaluation e =
          netrel::Evaluate(result->network.G, {.Method = method,
                                               .FallbackToEstimate = true,
                                               .WithBounds = true,
                                               .Terminals = result->terminals});
      // One evaluation fills both places, with the same time for each, so a reader of the
      // comparison finds values whichever way the task ended.
      result->comparison.exact = result->comparison.cumulative = e;
      result->bounds = e.bounds;
      result->comparison.seconds[0] = result->comparison.seconds[1] = e.seconds;
      return;
    }
    // Asked only for Auto without an estimate and without terminals; a method chosen by name or a
    // k-terminal question goes straight to the comparison. A non-empty answer is the reason, and
    // its presence tells the caller that the comparison was not filled.
    if (method == netrel::RelMethod::Auto && result->terminals.empty()) {
      result->beyondReach = netrel::ExactOutOfReach(result->network.G);
      if (!result->beyondReach.empty()) {
        // No method runs, but the bounds take milliseconds at any size: the user who declines
        // the estimate still has them.
        job.ReportStage(QStringLiteral("Load: certified bounds"));
        result->bounds = netrel::ReliabilityBounds(result->network.G);
        return;
      }
    }
    result->comparison = CompareMethods(result->network.G, method, x, job, QStringLiteral("Load"),
                                        true, result->terminals);
    // Each of the three ways out of this task sets result->bounds, so the caller need not know
    // which was taken.
    result->bounds = result->comparison.exact.bounds;
  };
}

namespace {

// The loaded network a question is asked of; command names it in the message when none is.
std::shared_ptr<const netrel::LoadedNetwork> LoadedFor(
    const std::shared_ptr<const netrel::LoadedNetwork>& loaded, const char* command) {
  if (!loaded) {
    throw netrel::RangeError(std::string(command) +
                             ": no network is loaded; Load one first (File > Open network)");
  }
  return loaded;
}

// Compares the structure alone, element by element. Link reliabilities are left out because they
// are what a second reading is meant to change; the same links in another order count as a
// different network.
bool SameNetwork(const netrel::Graph& a, const netrel::Graph& b) {
  return a.Start == b.Start && a.Adj == b.Adj;
}

}  // namespace

netrel::Probability DesignController::LinkReliability() const {
  std::string text = fields_(RunField::LinkP).value_or("");
  // A decimal comma is accepted: "0,95" is read as "0.95". A field with no value reaches the
  // reader as empty text.
  std::replace(text.begin(), text.end(), ',', '.');
  return netrel::ReadProbability(text, netrel::RunFieldCaption(RunField::LinkP));
}

// Splits a question in two: the loaded network and the field are checked now, on the caller's
// side, and the returned function does any file reading inside the job. It keeps the command
// pointer, not a copy of the text, so command must outlive the job, as a string literal does.
std::function<std::shared_ptr<const netrel::LoadedNetwork>()> DesignController::AskedNetwork(
    const char* command) const {
  auto loaded = LoadedFor(loaded_, command);
  const netrel::Probability p = LinkReliability();
  // Value and complement both have to match the ones used at Load; then the network in memory
  // already answers the question and the file is not read.
  if (loadChoice_.p == p.value && loadChoice_.q == p.complement) return [loaded] { return loaded; };
  netrel::LinkReliabilityChoice choice = loadChoice_;
  choice.p = p.value;
  choice.q = p.complement;
  return [loaded, choice, file = QFile::encodeName(loadPath_).toStdString(),
          name = QFileInfo(loadPath_).fileName().toStdString(), command] {
    auto again = std::make_shared<netrel::LoadedNetwork>(netrel::ReadNetwork(file, "", choice));
    // The answers are shown on the network already drawn, by its node and link numbers, so a file
    // whose structure has changed must not be used.
    if (!SameNetwork(again->G, loaded->G)) {
      throw netrel::IoError(std::string(command) + ": " + name +
                            " has changed since it was loaded; Load it again");
    }
    // The names and places drawn are the ones of the network loaded.
    again->details = loaded->details;
    return std::shared_ptr<const netrel::LoadedNetwork>(std::move(again));
  };
}

RunJob::Task DesignController::LinkImportance(std::shared_ptr<ImportanceResult> result) const {
  // AskedNetwork runs here, while the task is made, so a missing network or a bad link reliability
  // throws before a job starts; the function it returns is called inside the job.
  return [network = AskedNetwork("Link importance"), result](RunJob& job) {
    job.ReportStage(QStringLiteral("Link importance: reading the links' reliability"));
    const auto asked = network();
    job.ReportStage(
        QStringLiteral("Link importance: evaluating the network once per chain of "
                       "links"));
    result->report = netrel::LinkImportances(asked->G);
    result->shared = netrel::SharedReliability(asked->G);
  };
}

RunJob::Task DesignController::BestLinks(const QString& countText,
                                         std::shared_ptr<AdditionsResult> result) const {
  auto network = AskedNetwork("Best links");
  result->asked = static_cast<int>(
      netrel::ReadWholeNumber(countText.trimmed().toStdString(), "Links to add", 1, 65535));
  // Read now because the job must not touch the window's fields; it serves only when the links
  // have no reliability in common.
  const netrel::Probability field = LinkReliability();
  return [network = std::move(network), field, result](RunJob& job) {
    job.ReportStage(QStringLiteral("Best links: reading the links' reliability"));
    const auto asked = network();
    const std::optional<netrel::Probability> shared = netrel::SharedReliability(asked->G);
    result->sharedP = shared.has_value();
    // New links get the reliability the network's links share, else the field's. With links
    // sharing 0.9 and 0.8 in the field, additions are tried at 0.9, and sharedP tells the caller
    // which of the two was used.
    result->p = shared ? shared->value : field.value;
    result->q = shared ? shared->complement : field.complement;
    job.ReportStage(QStringLiteral("Best links: evaluating the network as it is"));
    result->before = netrel::Evaluate(asked->G, {});
    job.ReportStage(
        QStringLiteral("Best links: trying every pair not linked, %1 round(s)").arg(result->asked));
    result->added = netrel::BestAdditions(asked->G, result->asked, result->p, result->q);
  };
}

RunJob::Task DesignController::LoadSites(const QString& path,
                                         std::shared_ptr<netrel::LoadedNetwork> result) const {
  netrel::LinkReliabilityChoice choice;
  const netrel::Probability p = LinkReliability();
  choice.p = p.value;
  choice.q = p.complement;
  // The task fills result and leaves sites_ alone; designs use the new sites once they are passed
  // to KeepSites.
  return [file = QFile::encodeName(path).toStdString(), name = QFileInfo(path).fileName(), choice,
          result](RunJob& job) {
    job.ReportStage(QStringLiteral("Load sites: reading ") + name);
    *result = netrel::ReadNetwork(file, "", choice);
    // Whether a design can be made over them at all: any budget will do for that.
    netrel::MakeSiteDesign(*result, name.toStdString(), std::numeric_limits<double>::max(),
                           netrel::LinkCost::Length, false);
  };
}

void DesignController::KeepSites(std::shared_ptr<const netrel::LoadedNetwork> sites,
                                 const QString& name) {
  sites_ = std::move(sites);
  // Tests the member because the parameter has been moved from. A null pointer forgets the sites
  // and their name, and PrepareDesign goes back to the node, link and cost fields.
  sitesName_ = sites_ ? name : QString();
}

void DesignController::CheckTerminals(const QString& path,
                                      const std::vector<std::string>& terminals,
                                      netrel::RelMethod method) const {
  if (terminals.empty()) return;
  if (!netrel::MethodInfoOf(method).KTerminal) {
    throw netrel::RangeError(std::string("Terminals: method ") + netrel::RelMethodName(method) +
                             " computes the all-terminal reliability only; choose auto or "
                             "frontier, or leave Terminals empty");
  }
  // For the file already loaded the names are known, so a wrong entry is reported before the job
  // starts; the resolved list is not needed here. For another file Load's task resolves the
  // entries after reading it.
  if (loaded_ && path == loadPath_) netrel::ResolveTerminals(terminals, *loaded_, kTerminalsField);
}

std::vector<std::string> DesignController::ReadTerminalList(const QString& text) {
  return netrel::ReadTerminalList(text.toStdString(), kTerminalsField, "leave the field empty");
}

QString DesignController::TerminalsCaption(const std::vector<int>& terminals,
                                           const netrel::NetworkDetails& details) {
  if (terminals.empty()) return QStringLiteral("all-terminal");
  QStringList shown;
  for (const int node : terminals)
    shown << QString::fromStdString(netrel::NodeName(details.names, node));
  // Two terminals named A and D give "k-terminal (k = 2: A, D)".
  return QStringLiteral("k-terminal (k = %1: %2)").arg(terminals.size()).arg(shown.join(", "));
}

// Limits the value to the range of a probability. A 0 that comes through makes SetThreshold keep
// the earlier threshold.
double DesignController::ReadRequired(const QString& text, const char* field) {
  return netrel::ReadRealNumber(text.toStdString(), field, 0, 1);
}

std::vector<netrel::RelMethod> DesignController::Methods() {
  return netrel::ExactRelMethods();  // a design run and its checks need exact verdicts
}

QString DesignController::MethodName(netrel::RelMethod method) {
  return QLatin1String(netrel::RelMethodName(method));
}
