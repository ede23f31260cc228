#include "app/RunJob.h"

#include <exception>

class RunJob::Observer : public netrel::EvolutionObserver {
 public:
  explicit Observer(RunJob& job) : job_(job) {}

  void OnInitialPopulation(const netrel::PopPrDiam& population) override {
    // The window keeps the individuals to draw them after the run has replaced them.
    netrel::PopPrDiam kept = population;
    job_.Report([&](RunBatch& b) { b.initial = std::move(kept); });
  }
  void OnOperation(const netrel::OperationRecord& operation) override {
    job_.Report([&](RunBatch& b) { b.operations.push_back(operation); });
  }
  void OnChild(std::uint16_t, double rel) override {
    job_.Report([&](RunBatch& b) { b.lastChildRel = rel; });
  }
  void OnGeneration(const netrel::GenerationStats& stats) override {
    job_.Report([&](RunBatch& b) { b.generations.push_back(stats); });
  }
  bool StopRequested() override { return job_.stop_; }

 private:
  RunJob& job_;
};

RunJob::RunJob(Kind kind, std::unique_ptr<netrel::RunState> state, QObject* parent)
    : QObject(parent),
      kind_(kind),
      state_(std::move(state)),
      observer_(std::make_unique<Observer>(*this)) {}

RunJob::~RunJob() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void RunJob::Start() {
  thread_ = std::thread([this] { Work(); });
}

RunBatch RunJob::TakeBatch() {
  std::lock_guard lock(mutex_);
  RunBatch taken = std::move(batch_);
  batch_ = RunBatch();
  notified_ = false;
  return taken;
}

std::unique_ptr<netrel::RunState> RunJob::TakeState() {
  if (thread_.joinable()) thread_.join();
  return std::move(state_);
}

void RunJob::Work() {
  try {
    if (kind_ == Kind::Population) {
      netrel::GeneratePopulation(*state_, observer_.get());
    } else {
      netrel::RunEvolution(*state_, observer_.get());
    }
    outcome_ = Outcome::Done;
  } catch (const netrel::RunStopped& e) {
    outcome_ = Outcome::Stopped;
    message_ = QString::fromStdString(e.what());
  } catch (const std::exception& e) {
    outcome_ = Outcome::Failed;
    message_ = QString::fromStdString(e.what());
  }
  emit Finished();
}

void RunJob::Report(const std::function<void(RunBatch&)>& add) {
  {
    std::lock_guard lock(mutex_);
    add(batch_);
  }
  // One signal is enough until the window has taken the batch: it takes all that waits.
  if (!notified_.exchange(true)) emit BatchReady();
}
