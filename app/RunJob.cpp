#include "app/RunJob.h"

#include <exception>

class RunJob::Observer : public netrel::EvolutionObserver {
 public:
  explicit Observer(RunJob& job) : job_(job) {}

  void OnPopulationProgress(const netrel::PopulationProgress& progress) override {
    job_.Report([&](RunBatch& b) { b.population = progress; });
  }
  void OnInitialPopulation(const netrel::PopPrDiam& population) override {
    // The window keeps the individuals to draw them after the run has replaced them.
    netrel::PopPrDiam kept = population;
    job_.Report([&](RunBatch& b) { b.initial = std::move(kept); });
  }
  void OnNotice(const std::string& text) override {
    job_.Report([&](RunBatch& b) { b.notices.push_back(QString::fromStdString(text)); });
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
  bool StopRequested() override { return job_.StopRequested(); }

 private:
  RunJob& job_;
};

class RunJob::SearchWatcher : public netrel::DesignObserver {
 public:
  explicit SearchWatcher(RunJob& job) : job_(job) {}

  void OnProgress(const netrel::DesignProgress& progress) override {
    job_.Report([&](RunBatch& b) { b.searchProgress = progress; });
  }
  // Only the newest better design waits for the window: it draws one design, not each.
  void OnBest(const netrel::DesignResult& best) override {
    job_.Report([&](RunBatch& b) { b.searchBest = best; });
  }
  bool StopRequested() override { return job_.StopRequested(); }

 private:
  RunJob& job_;
};

RunJob::RunJob(Kind kind, std::unique_ptr<netrel::RunState> state, DesignWork work, QObject* parent)
    : QObject(parent),
      kind_(kind),
      state_(std::move(state)),
      work_(std::move(work)),
      observer_(std::make_unique<Observer>(*this)) {}

RunJob::RunJob(Task task, QObject* parent)
    : QObject(parent), kind_(Kind::Task), task_(std::move(task)) {}

netrel::DesignObserver* RunJob::SearchObserver() {
  if (!searchWatcher_) searchWatcher_ = std::make_unique<SearchWatcher>(*this);
  return searchWatcher_.get();
}

RunJob::~RunJob() {
  RequestStop();
  if (thread_.joinable()) thread_.join();
}

void RunJob::Start() {
  thread_ = std::thread([this] { Work(); });
}

void RunJob::ReportStage(const QString& stage) {
  Report([&](RunBatch& b) { b.stage = stage; });
}

void RunJob::ReportLoaded(netrel::LoadedNetwork network, const QString& name) {
  auto shared = std::make_shared<const netrel::LoadedNetwork>(std::move(network));
  Report([&](RunBatch& b) {
    b.loaded = shared;
    b.loadedName = name;
  });
}

RunBatch RunJob::TakeBatch() {
  std::lock_guard lock(mutex_);
  RunBatch taken = std::move(batch_);
  batch_ = RunBatch();
  notified_ = false;
  return taken;
}

void RunJob::Wait() {
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<netrel::RunState> RunJob::TakeState() {
  Wait();
  return std::move(state_);
}

void RunJob::Work() {
  // Every evaluation and every candidate network of this thread, and of the worker threads
  // it hands work to, asks this signal.
  const netrel::StopScope scope(&stop_);
  try {
    switch (kind_) {
      case Kind::Population:
      case Kind::Evolution:
        work_(*state_, observer_.get());
        break;
      case Kind::Task:
        task_(*this);
        break;
    }
    outcome_ = Outcome::Done;
  } catch (const netrel::Stopped&) {
    outcome_ = Outcome::Stopped;
    message_ = QStringLiteral("Stopped");
  } catch (const std::exception& e) {
    // A stop may surface as another error of the work it interrupted: the stop is what
    // happened.
    outcome_ = StopRequested() ? Outcome::Stopped : Outcome::Failed;
    message_ = StopRequested() ? QStringLiteral("Stopped") : QString::fromStdString(e.what());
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
