#include "support/WorkerPool.h"

#include <algorithm>

#include "support/Stop.h"

namespace netrel {

int ResolveThreads(int requested) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  const int threads = requested > 0 ? requested : cores;
  return std::clamp(threads, 1, kMaxThreads);
}

WorkerPool::WorkerPool(int threads) {
  const int helpers = ResolveThreads(threads) - 1;
  for (int i = 0; i < helpers; ++i) helpers_.emplace_back([this] { HelperLoop(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    shutdown_ = true;
  }
  workReady_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

bool WorkerPool::ClaimLocked(std::size_t& index) {
  if (next_ >= count_) return false;
  index = next_++;
  ++running_;
  return true;
}

void WorkerPool::Execute(std::size_t index) {
  std::exception_ptr error;
  try {
    // The tasks answer the stop signal of the thread that runs the batch.
    const StopScope scope(signal_);
    (*evaluate_)(index);
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    errors_[index] = error;
    done_[index] = 1;
    --running_;
  }
  taskDone_.notify_all();
}

void WorkerPool::HelperLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workReady_.wait(lock, [this] { return shutdown_ || next_ < count_; });
    if (shutdown_) return;
    std::size_t index;
    while (ClaimLocked(index)) {
      lock.unlock();
      Execute(index);
      lock.lock();
    }
  }
}

// No task begins after this, and none is running when it returns.
void WorkerPool::StopBatch() {
  std::unique_lock lock(mutex_);
  next_ = count_;
  taskDone_.wait(lock, [this] { return running_ == 0; });
  evaluate_ = nullptr;
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& evaluate,
                     const std::function<void(std::size_t)>& take) {
  {
    std::lock_guard lock(mutex_);
    evaluate_ = &evaluate;
    signal_ = CurrentStopSignal();
    done_.assign(count, 0);
    errors_.assign(count, nullptr);
    next_ = 0;
    count_ = count;
  }
  workReady_.notify_all();
  try {
    for (std::size_t i = 0; i < count; ++i) {
      std::unique_lock lock(mutex_);
      // Help with the next unclaimed task while task i is not finished.
      std::size_t claimed;
      while (!done_[i] && ClaimLocked(claimed)) {
        lock.unlock();
        Execute(claimed);
        lock.lock();
      }
      taskDone_.wait(lock, [&] { return done_[i] != 0; });
      const std::exception_ptr error = errors_[i];
      lock.unlock();
      if (error) std::rethrow_exception(error);
      take(i);
    }
  } catch (...) {
    StopBatch();
    throw;
  }
  StopBatch();
}

}  // namespace netrel
