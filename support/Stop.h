#pragma once

#include <atomic>
#include <cstddef>
#include <limits>
#include <string>

#include "support/Errors.h"

namespace netrel {

// Raised by long work that was asked to stop, or whose time limit has passed.
class Stopped : public NetrelError {
 public:
  using NetrelError::NetrelError;
};

// What ends long work early: a request that any thread may make (a Stop button, a signal
// handler: Request only stores to a lock-free atomic), and a deadline on the clock of Now().
struct StopSignal {
  std::atomic<bool> requested{false};
  double deadline = std::numeric_limits<double>::infinity();
  // The signal of the work this work is part of: its request and deadline stop this work too.
  const StopSignal* parent = nullptr;

  void Request() { requested.store(true, std::memory_order_relaxed); }
  // Sets the deadline to seconds from now.
  void LimitTo(double seconds);
};

// Makes signal the stop signal of the calling thread while the scope lives; the signal of the
// enclosing scope comes back at its end. nullptr: nothing stops the work of this scope.
class StopScope {
 public:
  explicit StopScope(StopSignal* signal);
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  StopSignal* outer_;
};

// The stop signal of the calling thread, or nullptr. A worker pool hands its caller's signal
// to the threads that work for it.
StopSignal* CurrentStopSignal();

// Raises Stopped when the calling thread's signal, or a parent of it, has been requested
// ("stopped") or its deadline has passed ("the time limit ran out"). Costs a clock reading when a
// deadline is set: call it every few thousand steps of an inner loop, which keeps the answer to a
// stop well under a second.
void PollStop();

// Memory that one evaluation may hold: a quarter of the physical memory unless set.
std::size_t MemoryLimit();
void SetMemoryLimit(std::size_t bytes);
// Raises RangeError naming what needs the memory, the amount and the limit, when bytes exceed
// the limit.
void CheckMemory(std::size_t bytes, const std::string& what);
// "12.5 MiB", "3 GiB": a size for messages.
std::string MemoryText(std::size_t bytes);

}  // namespace netrel
