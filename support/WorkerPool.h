#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace netrel {

struct StopSignal;

// Threads for a run's independent evaluations. The calling thread is one of them: a pool of
// one starts no thread and evaluates every task itself, right before it takes its result, so
// the single-thread run is the same code.
class WorkerPool {
 public:
  // threads: 0 for one per core; at least one thread is used.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(helpers_.size()) + 1; }

  // Runs evaluate(i) once for every i in 0..count-1, on any of the threads, and take(i) on the
  // calling thread in index order, each after evaluate(i) has finished. An exception from
  // evaluate(i) is raised on the calling thread in place of take(i). When take raises, tasks
  // not yet begun are dropped, those running are awaited, and the exception goes on. Every
  // task runs under the stop signal of the calling thread (PollStop).
  void Run(std::size_t count, const std::function<void(std::size_t)>& evaluate,
           const std::function<void(std::size_t)>& take);

 private:
  void HelperLoop();
  bool ClaimLocked(std::size_t& index);
  void Execute(std::size_t index);
  void StopBatch();

  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable workReady_, taskDone_;
  const std::function<void(std::size_t)>* evaluate_ = nullptr;
  StopSignal* signal_ = nullptr;  // of the thread that runs the batch
  std::size_t count_ = 0, next_ = 0, running_ = 0;
  std::vector<char> done_;
  std::vector<std::exception_ptr> errors_;
  bool shutdown_ = false;
};

// The most threads a pool starts: more would only wait for each other.
inline constexpr int kMaxThreads = 256;

// Threads a run uses for a request of 0 (one per core) or more, at most kMaxThreads.
int ResolveThreads(int requested);

}  // namespace netrel
