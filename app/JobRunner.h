#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "app/RunJob.h"

class QTimer;

// The window's long commands, one at a time: Idle, Running, Stopping, back to Idle. It starts
// a job, passes the job's reports on at most every 50 ms (a report per operation would
// flood the window), stops it on request, and hands the ended job to the one who started it.
class JobRunner : public QObject {
  Q_OBJECT

 public:
  enum class State { Idle, Running, Stopping };
  // Called on the window thread once the job has ended, whatever the outcome.
  using Ended = std::function<void(RunJob& job)>;

  explicit JobRunner(QObject* parent = nullptr);
  // Stops a job still running and waits for it: the work answers a stop within a second.
  ~JobRunner() override;

  State Current() const { return state_; }
  bool Busy() const { return state_ != State::Idle; }
  // What the job is called in the window ("START GENALG", "Load"), while one runs.
  QString Name() const { return name_; }
  // Seconds since the last job started.
  double Elapsed() const;

  // Starts job; nothing when another one runs.
  void Start(std::unique_ptr<RunJob> job, const QString& name, Ended ended);
  // Asks the job to stop; it ends Stopped soon after.
  void Stop();

 signals:
  void StateChanged(State state);
  // What the job has reported since the last time.
  void Reported(const RunBatch& batch);
  // Every quarter of a second while a job runs: for clocks and busy indicators.
  void Tick();

 private:
  void TakeReports();
  void JobEnded();
  void SetState(State state);

  std::unique_ptr<RunJob> job_;
  Ended ended_;
  QString name_;
  State state_ = State::Idle;
  QTimer* reportTimer_;
  QTimer* tickTimer_;
  QElapsedTimer clock_;
};
