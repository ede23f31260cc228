#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "design/DesignSearch.h"
#include "genetic/Evolution.h"
#include "genetic/RunState.h"
#include "graph/NetworkFile.h"
#include "support/Stop.h"

// What a job reported since the window last looked.
struct RunBatch {
  std::optional<netrel::PopulationProgress> population;  // the newest count
  std::optional<netrel::PopPrDiam> initial;              // a copy: the run goes on changing its own
  std::vector<netrel::OperationRecord> operations;
  std::optional<double> lastChildRel;
  std::vector<netrel::GenerationStats> generations;
  std::optional<QString> stage;  // what a single-network command is doing now
  std::vector<QString> notices;  // what the run said about how it goes on, each once
  // A network a task has read, to be shown before its evaluation ends; name is its file's.
  std::shared_ptr<const netrel::LoadedNetwork> loaded;
  QString loadedName;
  // A design search: the newest better design, and how far the search is.
  std::optional<netrel::DesignResult> searchBest;
  std::optional<netrel::DesignProgress> searchProgress;

  bool Empty() const {
    return !population && !initial && operations.empty() && !lastChildRel && generations.empty() &&
           !stage && notices.empty() && !loaded && !searchBest && !searchProgress;
  }
};

// One long command of the window on a thread of its own: building a population, a design
// run, or a task (an evaluation, reading a network file) given as a function.
//
// A population or a run owns the run state while it works and hands it back when it has
// ended, so the window thread never touches the state meanwhile. The thread works under a
// stop signal: RequestStop ends the work inside the next few thousand steps of an evaluation
// or before the next candidate network, and the job ends Stopped.
//
// Reports reach the window as queued signals: BatchReady when something new is waiting (at
// most one outstanding), Finished once at the end, after the last report.
class RunJob : public QObject {
  Q_OBJECT

 public:
  enum class Kind { Population, Evolution, Task };
  enum class Outcome { Running, Done, Failed, Stopped };
  using Task = std::function<void(RunJob&)>;
  // A population build or a run on the state, reporting to the observer.
  using DesignWork = std::function<void(netrel::RunState&, netrel::EvolutionObserver*)>;

  RunJob(Kind kind, std::unique_ptr<netrel::RunState> state, DesignWork work,
         QObject* parent = nullptr);
  explicit RunJob(Task task, QObject* parent = nullptr);
  // Asks a job still running to stop and waits for it.
  ~RunJob() override;

  Kind JobKind() const { return kind_; }
  void Start();
  // Any thread may ask.
  void RequestStop() { stop_.Request(); }
  bool StopRequested() const { return stop_.requested.load(std::memory_order_relaxed); }

  // For a task, on its thread: what it is doing now.
  void ReportStage(const QString& stage);
  // For a task, on its thread: the network it has read from the file name.
  void ReportLoaded(netrel::LoadedNetwork network, const QString& name);
  // For a task that runs a design search: what watches the search for the window, reporting
  // its better designs and progress in the batches and passing a stop request on to it.
  netrel::DesignObserver* SearchObserver();

  // Everything reported since the last call.
  RunBatch TakeBatch();
  // After Finished: how the command ended, its error message, and the state back.
  Outcome Result() const { return outcome_; }
  QString Message() const { return message_; }
  std::unique_ptr<netrel::RunState> TakeState();
  // Waits for the thread after Finished.
  void Wait();

 signals:
  void BatchReady();
  void Finished();

 private:
  class Observer;
  class SearchWatcher;

  void Work();
  void Report(const std::function<void(RunBatch&)>& add);

  Kind kind_;
  std::unique_ptr<netrel::RunState> state_;
  DesignWork work_;
  Task task_;
  std::unique_ptr<Observer> observer_;
  std::unique_ptr<SearchWatcher> searchWatcher_;
  std::thread thread_;
  netrel::StopSignal stop_;
  std::atomic<bool> notified_{false};
  std::mutex mutex_;
  RunBatch batch_;
  Outcome outcome_ = Outcome::Running;
  QString message_;
};
