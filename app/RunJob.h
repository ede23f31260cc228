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

#include "genetic/Evolution.h"
#include "genetic/RunState.h"

// What a run reported since the window last looked.
struct RunBatch {
  std::optional<netrel::PopPrDiam> initial;  // a copy: the run goes on changing its own
  std::vector<netrel::OperationRecord> operations;
  std::optional<double> lastChildRel;
  std::vector<netrel::GenerationStats> generations;

  bool Empty() const {
    return !initial && operations.empty() && !lastChildRel && generations.empty();
  }
};

// One long command of the window ("Generate P" or "START GENALG") on a thread of its own.
// The job owns the run state while it works and hands it back when it has ended, so the
// window thread never touches the state during a run. Reports reach the window as queued
// signals: BatchReady when something new is waiting (at most one outstanding), Finished
// once at the end, after the last report.
class RunJob : public QObject {
  Q_OBJECT

 public:
  enum class Kind { Population, Evolution };
  enum class Outcome { Running, Done, Failed, Stopped };

  RunJob(Kind kind, std::unique_ptr<netrel::RunState> state, QObject* parent = nullptr);
  // Asks a job still running to stop and waits for it.
  ~RunJob() override;

  Kind JobKind() const { return kind_; }
  void Start();
  void RequestStop() { stop_ = true; }

  // Everything reported since the last call.
  RunBatch TakeBatch();
  // After Finished: how the command ended, its error message, and the state back.
  Outcome Result() const { return outcome_; }
  QString Message() const { return message_; }
  std::unique_ptr<netrel::RunState> TakeState();

 signals:
  void BatchReady();
  void Finished();

 private:
  class Observer;

  void Work();
  void Report(const std::function<void(RunBatch&)>& add);

  Kind kind_;
  std::unique_ptr<netrel::RunState> state_;
  std::unique_ptr<Observer> observer_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> notified_{false};
  std::mutex mutex_;
  RunBatch batch_;
  Outcome outcome_ = Outcome::Running;
  QString message_;
};
