#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace netrel {

struct StopSignal;

// Threads for a run's independent evaluations. The calling thread is one of them: a pool of
// one starts no thread and evaluates every task itself, so the single-thread run is the same
// code. The pool is written for any number of workers.
//
// A batch has count slots whose results the calling thread takes in slot order. Each slot's
// work is one or more tasks; a running task may add further tasks of its slot (work that
// needs its outcome). Among the tasks ready to run, the one of highest priority runs first,
// equal priorities in the order they were added, so that the slowest work starts early and
// no thread is left waiting for one long task at the end of the batch.
class WorkerPool {
 public:
  class Tasks;
  using Task = std::function<void(Tasks&)>;

  // Adds the tasks of a batch, from its start or from a running task of the same batch.
  class Tasks {
   public:
    // task runs once on some thread; slot's result is not taken before it has finished.
    void Add(std::size_t slot, double priority, Task task);

   private:
    friend class WorkerPool;
    explicit Tasks(WorkerPool& pool) : pool_(pool) {}
    WorkerPool& pool_;
  };

  // Seconds the pool's threads spent, summed over the batches since the last ResetProfile.
  // Thread 0 is the one that runs the batches; a thread's idle time in batches is Batches
  // minus its Busy (and, for thread 0, minus Taking).
  struct Profile {
    double Batches = 0;        // inside Run and RunTasks
    double Taking = 0;         // thread 0 taking results
    std::vector<double> Busy;  // per thread, running tasks
    std::uint64_t TasksRun = 0;
  };

  // threads: 0 for one per core; at least one thread is used. Where the system refuses a
  // further thread, the pool keeps those it has (Threads says how many).
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(helpers_.size()) + 1; }

  // Runs start on the calling thread, which adds tasks (other threads begin on them at once),
  // then takes the slots in order: take(i) on the calling thread once every task of slot i
  // has finished, the calling thread running tasks while it waits. A slot that no task was
  // added for is taken as it is. An exception from a task of slot i is raised on the calling
  // thread in place of take(i) (the first one of the slot). When start or take raises, tasks
  // not yet begun are dropped, those running are awaited, and the exception goes on. Every
  // task runs under the stop signal of the calling thread (PollStop).
  void RunTasks(std::size_t count, const std::function<void(Tasks&)>& start,
                const std::function<void(std::size_t)>& take);

  // One task per slot, evaluate(i), begun in slot order; take(i) as in RunTasks.
  void Run(std::size_t count, const std::function<void(std::size_t)>& evaluate,
           const std::function<void(std::size_t)>& take);

  Profile TimeProfile() const;
  void ResetProfile();

 private:
  struct Item {
    double priority;
    std::uint64_t order;
    std::size_t slot;
    Task task;
  };

  void HelperLoop(std::size_t thread);
  Item PopLocked();
  void Execute(Item item, std::size_t thread);
  void AddTask(std::size_t slot, double priority, Task task);
  void StopBatch();

  std::vector<std::thread> helpers_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;  // a task was added or finished, or the pool closes
  StopSignal* signal_ = nullptr;     // of the thread that runs the batch
  std::vector<Item> ready_;          // a heap: highest priority, then earliest added, on top
  std::uint64_t added_ = 0;
  std::vector<std::size_t> pending_;  // per slot: tasks added and not finished
  std::vector<std::exception_ptr> errors_;
  std::size_t running_ = 0;
  bool open_ = false;  // a batch accepts tasks
  bool shutdown_ = false;
  Profile profile_;
};

// The most threads a pool starts: more would only wait for each other.
inline constexpr int kMaxThreads = 256;

// Threads a run uses for a request of 0 (one per core) or more, at most kMaxThreads.
int ResolveThreads(int requested);

// The threads that one evaluation on the calling thread may spread its own work over (the
// parts of a large sweep): 1 unless a scope says more. A run that already evaluates many
// networks at once on its own threads leaves it at 1.
int EvaluationThreads();

// Sets EvaluationThreads of the calling thread to ResolveThreads(threads) while the scope
// lives; the enclosing value comes back at its end.
class EvaluationThreadsScope {
 public:
  explicit EvaluationThreadsScope(int threads);
  ~EvaluationThreadsScope();
  EvaluationThreadsScope(const EvaluationThreadsScope&) = delete;
  EvaluationThreadsScope& operator=(const EvaluationThreadsScope&) = delete;

 private:
  int outer_;
};

}  // namespace netrel
