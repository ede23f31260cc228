#pragma once

#include <cstdint>
#include <string>

#include "genetic/RunSettings.h"
#include "genetic/RunState.h"
#include "support/Errors.h"
#include "support/RemoteWork.h"
#include "support/Stop.h"

namespace netrel {

// One logged operation of a run (a column of the operation log).
struct OperationRecord {
  std::uint16_t Column = 0;  // OpCount after the operator: 1, 2, 3, ...
  std::string Header;        // "cr1", "mut2", ...
  std::int16_t Verdict = 0;  // 0 constraint cut, 1 reliability cut, 2 approved
  std::uint16_t Edges = 0;   // LinkCount
  double Rel = 0;            // LastRel
  double TimeOrig = 0;       // seconds
  double TimeCumul = 0;      // seconds
};

// How far the initial population is: Built of Size networks found after Tries random networks,
// then Evaluated of Size reliabilities computed.
// Constructed of the Built were made to meet the diameter limit after the random draws gave
// up on it.
struct PopulationProgress {
  std::uint16_t Built = 0, Evaluated = 0, Size = 0, Constructed = 0;
  std::uint32_t Tries = 0;
};

// Reliability of a population after a generation (generation 0: the initial population).
struct GenerationStats {
  std::uint16_t Generation = 0;
  double Best = 0, Mean = 0, Worst = 0;
};

// What a front end watches during a run or a population build. Every call comes from the
// thread that runs the core; nothing in the core depends on who watches.
class EvolutionObserver {
 public:
  virtual ~EvolutionObserver() = default;
  // The initial population is under way: after every network found, every 256 random networks
  // tried, and every reliability computed.
  virtual void OnPopulationProgress(const PopulationProgress& /*progress*/) {}
  // The initial population is built and evaluated (CurPop holds it).
  virtual void OnInitialPopulation(const PopPrDiam& /*population*/) {}
  // Something the user should know about how the run went on, said once: that the initial
  // population is built to meet the diameter limit, for one.
  virtual void OnNotice(const std::string& /*text*/) {}
  virtual void OnOperation(const OperationRecord& /*operation*/) {}
  // A slot of the next population is filled; rel is its reliability ("Prob: ").
  virtual void OnChild(std::uint16_t /*slot*/, double /*rel*/) {}
  virtual void OnGeneration(const GenerationStats& /*stats*/) {}
  // Asked between operations and between the networks of the initial population; true ends
  // the command like an error (RunStopped). The stop signal of the calling thread (PollStop)
  // ends it too, also inside an evaluation.
  virtual bool StopRequested() { return false; }
};

// Raised when the observer asked to stop.
class RunStopped : public Stopped {
 public:
  RunStopped() : Stopped("The run was stopped") {}
};

// "Generate P": CurPop := a fresh initial population within the settings' link budget and
// MaxDiam, with its exact reliabilities and diameters, drawn from a random source of the
// settings' seed. CurPop is untouched when it fails or is stopped (the stop request is asked
// before every candidate network).
void GeneratePopulation(const CheckedPopulationSettings& settings, RunState& state,
                        EvolutionObserver* observer);

// "START GENALG": the whole evolution run on the checked settings. Seeds state.Rng from them,
// zeroes the accumulators, tallies and OpCount, builds and evaluates the initial population,
// runs the generations, and leaves the final population in CurPop. Any error ends the run
// where it occurs; what was reported until then stays.
// remote, when given, are other processes that take the candidates' checks this process has
// no free thread for: the run starts a thread for each of their slots (those threads then
// wait for the answers), and every result is the same bit for bit. They are opened with the
// settings' threads and this process's memory limit.
void RunEvolution(const CheckedRunSettings& settings, RunState& state, EvolutionObserver* observer,
                  RemoteWorkers* remote = nullptr);

}  // namespace netrel
