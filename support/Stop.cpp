/*
 * Holds the stop signal of each thread and one memory limit for the whole process. StopScope swaps
 * a thread-local pointer and puts the former one back, so nested scopes must end in reverse order.
 * PollStop follows that pointer, and CheckMemory compares a size with the limit.
 */
#include "support/Stop.h"

#include <unistd.h>

#include <cmath>

#include "support/Clock.h"
#include "support/Text.h"

namespace netrel {

namespace {

thread_local StopSignal* current = nullptr;

std::size_t QuarterOfMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  // sysconf gives -1 for a value it cannot tell; the limit is then 1 GiB.
  if (pages <= 0 || size <= 0) return std::size_t{1} << 30;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(size) / 4;
}

std::atomic<std::size_t> memoryLimit{0};  // 0: not yet set

}  // namespace

void StopSignal::LimitTo(double seconds) { deadline = Now() + seconds; }

StopScope::StopScope(StopSignal* signal) : outer_(current) { current = signal; }
StopScope::~StopScope() { current = outer_; }

StopSignal* CurrentStopSignal() { return current; }

void PollStop() {
  // Goes from the innermost signal outwards. A request is tested before the deadline, so it
  // decides the message when both hold, and the clock is read only for a finite deadline.
  for (const StopSignal* signal = current; signal != nullptr; signal = signal->parent) {
    if (signal->requested.load(std::memory_order_relaxed)) throw Stopped("stopped");
    if (signal->deadline != std::numeric_limits<double>::infinity() && Now() > signal->deadline) {
      throw Stopped("the time limit ran out");
    }
  }
}

std::size_t MemoryLimit() {
  std::size_t limit = memoryLimit.load();
  if (limit == 0) {
    limit = QuarterOfMemory();
    memoryLimit.store(limit);
  }
  return limit;
}

// 0 marks a limit not yet set, so a limit of 0 bytes is stored as 1.
void SetMemoryLimit(std::size_t bytes) { memoryLimit.store(bytes == 0 ? 1 : bytes); }

std::string MemoryText(std::size_t bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  // Three significant digits, without the C locale's decimal separator.
  const double scale = value >= 100 ? 1 : value >= 10 ? 10 : 100;
  // 12.54 takes scale 10: 125.4 rounds to 125 and shows as 12.5.
  return FormatReal(std::round(value * scale) / scale) + " " + units[unit];
}

void CheckMemory(std::size_t bytes, const std::string& what) {
  const std::size_t limit = MemoryLimit();
  if (bytes <= limit) return;
  throw MemoryLimitError(what + " needs " + MemoryText(bytes) + ", above the memory limit of " +
                         MemoryText(limit));
}

}  // namespace netrel
