#include "support/WorkerPool.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "support/Clock.h"
#include "support/Stop.h"

namespace netrel {

namespace {

// Heap order: the top is the highest priority, and among equal ones the earliest added.
struct RunsLater {
  template <class Item>
  bool operator()(const Item& a, const Item& b) const {
    if (a.priority != b.priority) return a.priority < b.priority;
    return a.order > b.order;
  }
};

}  // namespace

int ResolveThreads(int requested) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  const int threads = requested > 0 ? requested : cores;
  return std::clamp(threads, 1, kMaxThreads);
}

namespace {
thread_local int evaluationThreads = 1;
}  // namespace

int EvaluationThreads() { return evaluationThreads; }

EvaluationThreadsScope::EvaluationThreadsScope(int threads) : outer_(evaluationThreads) {
  evaluationThreads = ResolveThreads(threads);
}

EvaluationThreadsScope::~EvaluationThreadsScope() { evaluationThreads = outer_; }

WorkerPool::WorkerPool(int threads) {
  const int helpers = ResolveThreads(threads) - 1;
  profile_.Busy.assign(static_cast<std::size_t>(helpers) + 1, 0.0);
  for (int i = 0; i < helpers; ++i) {
    try {
      helpers_.emplace_back([this, i] { HelperLoop(static_cast<std::size_t>(i) + 1); });
    } catch (const std::system_error&) {
      // The system gives no more threads (a process at its limit of threads or of address
      // space): the pool works with those it has, the calling thread at least.
      break;
    }
  }
  std::lock_guard lock(mutex_);
  profile_.Busy.resize(helpers_.size() + 1);
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    shutdown_ = true;
  }
  changed_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkerPool::Tasks::Add(std::size_t slot, double priority, Task task) {
  pool_.AddTask(slot, priority, std::move(task));
}

void WorkerPool::AddTask(std::size_t slot, double priority, Task task) {
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;  // the batch is ending on an error: nothing more begins
    ++pending_.at(slot);
    ready_.push_back(Item{priority, added_++, slot, std::move(task)});
    std::push_heap(ready_.begin(), ready_.end(), RunsLater());
  }
  changed_.notify_all();
}

WorkerPool::Item WorkerPool::PopLocked() {
  std::pop_heap(ready_.begin(), ready_.end(), RunsLater());
  Item item = std::move(ready_.back());
  ready_.pop_back();
  ++running_;
  return item;
}

void WorkerPool::Execute(Item item, std::size_t thread) {
  std::exception_ptr error;
  const double start = Now();
  try {
    // The tasks answer the stop signal of the thread that runs the batch.
    const StopScope scope(signal_);
    Tasks tasks(*this);
    item.task(tasks);
  } catch (...) {
    error = std::current_exception();
  }
  const double busy = Now() - start;
  item.task = nullptr;  // what it holds goes before the slot counts as done
  {
    std::lock_guard lock(mutex_);
    if (error && !errors_[item.slot]) errors_[item.slot] = error;
    // Dropped under the lock: the thread that takes the slot's error then holds the last
    // reference, and the exception is never freed here while that thread reads it.
    error = nullptr;
    --pending_[item.slot];
    --running_;
    profile_.Busy[thread] += busy;
    ++profile_.TasksRun;
  }
  changed_.notify_all();
}

void WorkerPool::HelperLoop(std::size_t thread) {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return shutdown_ || !ready_.empty(); });
    if (shutdown_) return;
    Item item = PopLocked();
    lock.unlock();
    Execute(std::move(item), thread);
    lock.lock();
  }
}

// No task begins after this, and none is running when it returns.
void WorkerPool::StopBatch() {
  std::unique_lock lock(mutex_);
  open_ = false;
  std::vector<Item> dropped = std::move(ready_);
  ready_.clear();
  changed_.wait(lock, [this] { return running_ == 0; });
  lock.unlock();
  dropped.clear();
}

void WorkerPool::RunTasks(std::size_t count, const std::function<void(Tasks&)>& start,
                          const std::function<void(std::size_t)>& take) {
  const double batchStart = Now();
  double taking = 0;
  {
    std::lock_guard lock(mutex_);
    signal_ = CurrentStopSignal();
    pending_.assign(count, 0);
    errors_.assign(count, nullptr);
    open_ = true;
  }
  try {
    Tasks tasks(*this);
    start(tasks);
    for (std::size_t i = 0; i < count; ++i) {
      std::unique_lock lock(mutex_);
      // Run the most urgent ready task while slot i is not finished.
      while (pending_[i] != 0) {
        if (ready_.empty()) {
          changed_.wait(lock, [&] { return pending_[i] == 0 || !ready_.empty(); });
          continue;
        }
        Item item = PopLocked();
        lock.unlock();
        Execute(std::move(item), 0);
        lock.lock();
      }
      const std::exception_ptr error = errors_[i];
      lock.unlock();
      if (error) std::rethrow_exception(error);
      const double takeStart = Now();
      take(i);
      taking += Now() - takeStart;
    }
  } catch (...) {
    StopBatch();
    std::lock_guard lock(mutex_);
    profile_.Batches += Now() - batchStart;
    profile_.Taking += taking;
    throw;
  }
  StopBatch();
  std::lock_guard lock(mutex_);
  profile_.Batches += Now() - batchStart;
  profile_.Taking += taking;
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& evaluate,
                     const std::function<void(std::size_t)>& take) {
  RunTasks(
      count,
      [&](Tasks& tasks) {
        for (std::size_t i = 0; i < count; ++i) {
          tasks.Add(i, 0, [&evaluate, i](Tasks&) { evaluate(i); });
        }
      },
      take);
}

WorkerPool::Profile WorkerPool::TimeProfile() const {
  std::lock_guard lock(mutex_);
  return profile_;
}

void WorkerPool::ResetProfile() {
  std::lock_guard lock(mutex_);
  const std::size_t threads = profile_.Busy.size();
  profile_ = Profile();
  profile_.Busy.assign(threads, 0.0);
}

}  // namespace netrel
