/*
 * Carries one job from start to end for the window and keeps the state in step with it. A job's
 * BatchReady arms a single-shot timer whose timeout emits what has gathered, and its Finished
 * leads to JobEnded, which emits the rest, turns Idle and calls the starter back.
 */
#include "app/JobRunner.h"

#include <QTimer>

namespace {

constexpr int kReportIntervalMs = 50;
constexpr int kTickIntervalMs = 250;

}  // namespace

JobRunner::JobRunner(QObject* parent) : QObject(parent) {
  reportTimer_ = new QTimer(this);
  reportTimer_->setSingleShot(true);
  connect(reportTimer_, &QTimer::timeout, this, &JobRunner::TakeReports);
  tickTimer_ = new QTimer(this);
  tickTimer_->setInterval(kTickIntervalMs);
  connect(tickTimer_, &QTimer::timeout, this, &JobRunner::Tick);
}

JobRunner::~JobRunner() {
  if (job_) job_->RequestStop();
  job_.reset();  // waits for the thread
}

double JobRunner::Elapsed() const { return clock_.isValid() ? clock_.nsecsElapsed() / 1e9 : 0.0; }

void JobRunner::Start(std::unique_ptr<RunJob> job, const QString& name, Ended ended) {
  if (Busy()) return;
  job_ = std::move(job);
  ended_ = std::move(ended);
  name_ = name;
  connect(job_.get(), &RunJob::BatchReady, this, [this] {
    // Signals that come while the timer runs leave it alone; restarting it each time would hold
    // the reports back for as long as signals kept coming.
    if (!reportTimer_->isActive()) reportTimer_->start(kReportIntervalMs);
  });
  connect(job_.get(), &RunJob::Finished, this, &JobRunner::JobEnded);
  clock_.start();
  tickTimer_->start();
  SetState(State::Running);
  job_->Start();
}

void JobRunner::Stop() {
  if (state_ != State::Running) return;
  job_->RequestStop();
  SetState(State::Stopping);
}

void JobRunner::TakeReports() {
  if (!job_) return;
  const RunBatch batch = job_->TakeBatch();
  if (!batch.Empty()) emit Reported(batch);
}

void JobRunner::JobEnded() {
  if (!job_) return;
  reportTimer_->stop();
  tickTimer_->stop();
  std::unique_ptr<RunJob> job = std::move(job_);
  job->Wait();
  // Stopping the timer can leave reports untaken, so they go out here, before the state turns
  // Idle.
  const RunBatch last = job->TakeBatch();
  if (!last.Empty()) emit Reported(last);
  Ended ended = std::move(ended_);
  SetState(State::Idle);
  if (ended) ended(*job);
  name_.clear();
  // Deletion is left to the event loop because this slot answers a signal of the job itself.
  job.release()->deleteLater();
}

void JobRunner::SetState(State state) {
  state_ = state;
  emit StateChanged(state);
}
