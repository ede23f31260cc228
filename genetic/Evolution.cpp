#include "genetic/Evolution.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "generate/GenerateKGraphUnit.h"
#include "genetic/Operators.h"
#include "genetic/Population.h"
#include "genetic/Sites.h"
#include "genetic/Tournament.h"
#include "graph/Connectivity.h"
#include "support/Clock.h"
#include "support/WorkerPool.h"

namespace netrel {

namespace {

void ThrowIfStopped(EvolutionObserver* observer) {
  if (observer && observer->StopRequested()) throw RunStopped();
  PollStop();
}

OperationRecord Record(const RunState& state, const char* prefix) {
  OperationRecord record;
  record.Column = state.OpCount;
  record.Header = prefix + std::to_string(state.OpCount);
  record.Verdict = state.Verdict;
  record.Edges = state.LinkCount;
  record.Rel = state.LastRel;
  record.TimeOrig = state.TimeOrig;
  record.TimeCumul = state.TimeCumul;
  return record;
}

void Tally(RunState& state) {
  if (state.Verdict == kConstraintCut) ++state.DCutCount;
  if (state.Verdict == kReliabilityCut) ++state.RCutCount;
  if (state.Verdict == kApproved) ++state.ApprovedCount;
}

void Report(EvolutionObserver* observer, RunState& state, const char* prefix) {
  if (observer) observer->OnOperation(Record(state, prefix));
  Tally(state);
}

GenerationStats Stats(std::uint16_t generation, const massiv2& fitness) {
  GenerationStats stats;
  stats.Generation = generation;
  stats.Best = *std::max_element(fitness.begin(), fitness.end());
  stats.Worst = *std::min_element(fitness.begin(), fitness.end());
  double sum = 0;
  for (double f : fitness) sum += f;
  stats.Mean = sum / static_cast<double>(fitness.size());
  return stats;
}

// Priority of the tasks that build candidates: before any evaluation, in slot order.
constexpr double kBuildFirst = 1e9;

std::string ConstructionNotice(const RunSettings& settings, std::uint16_t slot) {
  const int left = settings.PopSize - slot;
  return "Diameter: no random network among 65535 had a hop diameter within " +
         std::to_string(settings.MaxDiam) + "; the other " + std::to_string(left) +
         (left == 1 ? " individual is" : " individuals are") +
         " built to meet it (a random spanning tree within " +
         std::to_string(settings.MaxDiam / 2) +
         " links of its centre, completed with random links)";
}

// A fresh initial population with its exact reliabilities and diameters. The networks are
// drawn on the calling thread (the generator's sequence is one), each one's evaluation handed
// to the pool as soon as it is found.
PopPrDiam BuildInitialPopulation(const CheckedPopulationSettings& run, RunState& state,
                                 WorkerPool& pool, EvolutionObserver* observer,
                                 const CandidateEvaluation& how) {
  const RunSettings& settings = run.Settings();
  PopPrDiam p;
  PopulationProgress progress;
  progress.Size = settings.PopSize;
  state.Constructed = 0;
  std::uint16_t constructedFrom = settings.PopSize;
  PopulationCallbacks callbacks;
  callbacks.checkpoint = [&](std::uint16_t built, std::uint32_t tries) {
    ThrowIfStopped(observer);
    const bool found = built != progress.Built;
    progress.Built = built;
    progress.Tries = tries;
    progress.Constructed = built > constructedFrom ? built - constructedFrom : 0;
    if (observer && (found || tries % 256 == 0)) observer->OnPopulationProgress(progress);
  };
  callbacks.constructing = [&](std::uint16_t slot) {
    constructedFrom = slot;
    if (observer) observer->OnNotice(ConstructionNotice(settings, slot));
  };
  std::vector<Graph> networks(settings.PopSize);
  p.Pr.assign(settings.PopSize, 0.0);
  p.Diam.assign(settings.PopSize, 0);
  const auto start = [&](WorkerPool::Tasks& tasks) {
    callbacks.found = [&](std::uint16_t slot, const MGraph& individual) {
      networks[slot] = individual.Gr;
      tasks.Add(slot, PredictedCost(individual.Gr), [&, slot](WorkerPool::Tasks&) {
        long double R = 0;
        if (CheckCandidate(how, networks[slot], R, 0)) p.Pr[slot] = static_cast<double>(R);
        p.Diam[slot] = Diameter(networks[slot]);
      });
    };
    const double drawStart = Now();
    if (const SiteDesign* sites = run.Sites()) {
      InitSitePopulation(*sites, settings.PopSize, settings.MaxDiam, settings.LinkP, p.Pop,
                         state.Rng, callbacks);
    } else {
      InitPopulation(settings.VertexCount, settings.EdgeCount, settings.PopSize, settings.MaxDiam,
                     run.LinkBudget(), p.Pop, state.Rng, callbacks, settings.LinkP);
    }
    state.SequentialTime += Now() - drawStart;
    state.Constructed = static_cast<std::uint16_t>(settings.PopSize - constructedFrom);
    progress.Built = settings.PopSize;
    progress.Constructed = state.Constructed;
  };
  const auto evaluated = [&](std::size_t slot) {
    ThrowIfStopped(observer);
    progress.Evaluated = static_cast<std::uint16_t>(slot + 1);
    if (observer) observer->OnPopulationProgress(progress);
  };
  pool.RunTasks(settings.PopSize, start, evaluated);
  return p;
}

void ZeroAccumulators(RunState& state) {
  state.Time1 = state.Time2 = 0;
  state.TimeM1 = state.TimeM2 = 0;
  state.TimeC1 = state.TimeC2 = 0;
}

// What a slot of a generation draws from the generator, in the order a run draws it. The
// draws depend only on the population at the start of the generation, never on an outcome.
struct SlotDraws {
  std::uint16_t A = 0, B = 0;
  CrossoverDraws cross;
  MutationDraws mutation;
};

// One slot of a generation while its tasks run: the draws, each operator's result, the exact
// measurements of the compared run, and an operator's error, kept for the slot's turn so that
// the run ends where a run on one thread would. Each field is written by one task at a time.
struct SlotWork {
  SlotDraws draws;
  CrossoverResult cross;
  MutantCandidate mutant;
  MutationResult mutation;
  ExactMeasure crossExact, mutationExact;
  std::exception_ptr crossError, crossExactError, mutationError, mutationExactError;
};

SlotDraws DrawSlot(const RunSettings& settings, RunState& state) {
  SlotDraws d;
  Tournament(settings.TourSize, d.A, d.B, state.CurPop.Pr, state.Rng);
  const std::size_t genes = state.CurPop.Pop[d.A].Links.size();
  d.cross = DrawCrossover(genes, state.Rng);
  d.mutation = DrawMutation(genes, settings.MutProb, state.Rng);
  return d;
}

// Runs step and keeps its error for the slot's turn; false when it raised.
template <class Step>
bool Kept(std::exception_ptr& error, Step&& step) {
  try {
    step();
    return true;
  } catch (...) {
    error = std::current_exception();
    return false;
  }
}

// The tasks of one slot. Building a candidate is cheap and done in the task before its
// evaluation; each evaluation is a task of its own, the slowest predicted first:
//   crossover: build, acceptance test; then, at once,
//     the exact measurement of the delivered individual (compared run only) and
//     mutation: build, then its acceptance test and its exact measurement (compared run only).
class SlotTasks {
 public:
  SlotTasks(const PopPrDiam& current, std::uint16_t maxDiam, double linkBudget,
            const SiteDesign* sites, const CandidateEvaluation& how, std::vector<SlotWork>& work)
      : current_(current),
        maxDiam_(maxDiam),
        linkBudget_(linkBudget),
        sites_(sites),
        how_(how),
        work_(work) {}

  void Start(std::size_t j, WorkerPool::Tasks& tasks) const {
    tasks.Add(j, kBuildFirst, [this, j](WorkerPool::Tasks& t) { BuildCrossover(j, t); });
  }

 private:
  void BuildCrossover(std::size_t j, WorkerPool::Tasks& tasks) const {
    SlotWork& w = work_[j];
    bool check = false;
    if (!Kept(w.crossError, [&] {
          check = netrel::BuildCrossover(w.draws.A, w.draws.B, maxDiam_, linkBudget_, current_,
                                         w.draws.cross, w.cross, sites_);
        })) {
      return;
    }
    if (!check) return BuildMutation(j, tasks);
    // A slot's crossover is followed by its mutation: start it a little ahead of a lone
    // evaluation of the same size.
    tasks.Add(j, PredictedCost(w.cross.Child.Gr) + 1,
              [this, j](WorkerPool::Tasks& t) { AcceptCrossover(j, t); });
  }

  void AcceptCrossover(std::size_t j, WorkerPool::Tasks& tasks) const {
    SlotWork& w = work_[j];
    if (!Kept(w.crossError,
              [&] { netrel::AcceptCrossover(w.draws.A, w.draws.B, current_, how_, w.cross); })) {
      return;
    }
    if (how_.Compare) {
      tasks.Add(j, PredictedCost(w.cross.Child.Gr), [this, j](WorkerPool::Tasks&) {
        SlotWork& s = work_[j];
        Kept(s.crossExactError, [&] { s.crossExact = MeasureExact(how_, s.cross.Child.Gr); });
      });
    }
    BuildMutation(j, tasks);
  }

  void BuildMutation(std::size_t j, WorkerPool::Tasks& tasks) const {
    SlotWork& w = work_[j];
    bool check = false;
    if (!Kept(w.mutationError, [&] {
          check =
              netrel::BuildMutation(w.cross.Child, w.cross.Rel, w.cross.Diam, maxDiam_, linkBudget_,
                                    w.draws.mutation, how_, w.mutation, w.mutant, sites_);
        })) {
      return;
    }
    if (!check) return;
    const double cost = PredictedCost(w.mutant.Network.Gr);
    tasks.Add(j, cost, [this, j](WorkerPool::Tasks&) {
      SlotWork& s = work_[j];
      Kept(s.mutationError, [&] { AcceptMutation(s.mutant, how_, s.mutation); });
    });
    if (how_.Compare) {
      tasks.Add(j, cost, [this, j](WorkerPool::Tasks&) {
        SlotWork& s = work_[j];
        Kept(s.mutationExactError,
             [&] { s.mutationExact = MeasureExact(how_, s.mutant.Network.Gr); });
      });
    }
  }

  const PopPrDiam& current_;
  std::uint16_t maxDiam_;
  double linkBudget_;
  const SiteDesign* sites_;
  const CandidateEvaluation& how_;
  std::vector<SlotWork>& work_;
};

// The effects of slot j on the run state, in the order of the operators.
void ApplySlot(std::uint16_t j, SlotWork& w, RunState& state, EvolutionObserver* observer) {
  long double Rel = 0;
  std::uint16_t Diam = 0;
  ThrowIfStopped(observer);
  StartOperation(state);
  if (w.crossError) std::rethrow_exception(w.crossError);
  if (w.crossExactError) std::rethrow_exception(w.crossExactError);
  RecordExact(w.crossExact, w.cross);
  ApplyCrossover(std::move(w.cross), state.Child, Rel, Diam, state);
  Report(observer, state, "cr");
  ThrowIfStopped(observer);
  StartOperation(state);
  if (w.mutationError) std::rethrow_exception(w.mutationError);
  if (w.mutationExactError) std::rethrow_exception(w.mutationExactError);
  FinishMutation(std::move(w.mutant), w.mutationExact, w.mutation);
  ApplyMutation(std::move(w.mutation), state.Child, Rel, Diam, state);
  Report(observer, state, "mut");
  state.NextPop.Pop[j] = state.Child;
  state.NextPop.Pr[j] = static_cast<double>(Rel);
  state.NextPop.Diam[j] = Diam;
  if (observer) observer->OnChild(j, state.NextPop.Pr[j]);
}

// One generation: every slot of NextPop from two parents of CurPop by crossover and mutation.
// The calling thread draws the slots in order, handing each to the pool as soon as it is
// drawn, and applies them in slot order.
void RunGeneration(const CheckedRunSettings& run, RunState& state, EvolutionObserver* observer,
                   WorkerPool& pool, const CandidateEvaluation& how) {
  std::vector<SlotWork> work(run.Settings().PopSize);
  const SlotTasks slots(state.CurPop, run.Settings().MaxDiam, run.LinkBudget(), run.Sites(), how,
                        work);
  pool.RunTasks(
      work.size(),
      [&](WorkerPool::Tasks& tasks) {
        for (std::size_t j = 0; j < work.size(); ++j) {
          const double start = Now();
          work[j].draws = DrawSlot(run.Settings(), state);
          state.SequentialTime += Now() - start;
          slots.Start(j, tasks);
        }
      },
      [&](std::size_t j) {
        ApplySlot(static_cast<std::uint16_t>(j), work[j], state, observer);
        work[j] = SlotWork();  // its networks are no longer needed
      });
}

void RecordProfile(const WorkerPool& pool, RunState& state) {
  const WorkerPool::Profile profile = pool.TimeProfile();
  state.BatchTime = profile.Batches;
  state.TakeTime = profile.Taking;
  state.ThreadBusy = profile.Busy;
}

}  // namespace

void GeneratePopulation(const CheckedPopulationSettings& run, RunState& state,
                        EvolutionObserver* observer) {
  const RunSettings& settings = run.Settings();
  state.Rng = MakeRandomSource(settings.Seed);
  state.RunStart = Now();
  WorkerPool pool(std::min<int>(ResolveThreads(settings.Threads), settings.PopSize));
  PopPrDiam built = BuildInitialPopulation(run, state, pool, observer, HowOf(settings));
  state.CurPop = std::move(built);
  if (observer) observer->OnInitialPopulation(state.CurPop);
}

void RunEvolution(const CheckedRunSettings& run, RunState& state, EvolutionObserver* observer,
                  RemoteWorkers* remote) {
  const RunSettings& settings = run.Settings();
  state.Rng = MakeRandomSource(settings.Seed);
  Reseed(state.Rng);
  state.RunStart = Now();
  ZeroAccumulators(state);
  state.OpCount = 0;
  state.Evaluations = state.Remembered = state.RejectedByBound = 0;
  state.SequentialTime = 0;

  // Without comparing methods, every network the run evaluates is remembered by link vector.
  CandidateEvaluation how = HowOf(settings);
  const std::size_t genes =
      static_cast<std::size_t>(settings.VertexCount) * (settings.VertexCount - 1) / 2;
  ReliabilityMemo memo(MemoEntriesFor(genes));
  if (!settings.Compare) how.Memo = &memo;

  const int local = std::min<int>(ResolveThreads(settings.Threads), settings.PopSize);
  if (remote) remote->Open(settings.Threads, MemoryLimit());
  JobPlaces places(local, remote);
  if (remote) how.Places = &places;
  WorkerPool pool(std::min(places.Total(), kMaxThreads));
  PopPrDiam initial = BuildInitialPopulation(run, state, pool, observer, how);
  RecordProfile(pool, state);
  state.CurPop = std::move(initial);
  if (observer) {
    observer->OnInitialPopulation(state.CurPop);
    observer->OnGeneration(Stats(0, state.CurPop.Pr));
  }
  state.NextPop.Pop.resize(settings.PopSize);
  state.NextPop.Pr.resize(settings.PopSize);
  state.NextPop.Diam.resize(settings.PopSize);
  state.LinkCount = 0;
  state.LastRel = 0;
  state.DCutCount = state.RCutCount = state.ApprovedCount = 0;

  std::uint16_t generation = 0;
  do {  // at least one generation, also for IterCount 0
    RunGeneration(run, state, observer, pool, how);
    RecordProfile(pool, state);
    const double start = Now();
    state.CurPop = state.NextPop;
    state.SequentialTime += Now() - start;
    ++generation;
    if (observer) observer->OnGeneration(Stats(generation, state.CurPop.Pr));
  } while (generation < settings.IterCount);
  state.RunTime = Now() - state.RunStart;
}

}  // namespace netrel
