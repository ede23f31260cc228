/*
 * Reads the steady clock in seconds and spells out a span, rounded to whole milliseconds, as text.
 */
#include "support/Clock.h"

#include <chrono>
#include <cmath>

namespace netrel {

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string DurationText(double seconds) {
  constexpr long long kMsPerDay = 86'400'000;
  long long ms = std::isfinite(seconds) ? std::llround(seconds * 1000.0) : 0;
  ms %= kMsPerDay;
  // The remainder keeps the sign of ms, so a negative span wraps: -0.5 s gives 23 h 59 m 59 s 500
  // ms.
  if (ms < 0) ms += kMsPerDay;
  const long long h = ms / 3'600'000, m = ms / 60'000 % 60, s = ms / 1000 % 60;
  return std::to_string(h) + " h " + std::to_string(m) + " m " + std::to_string(s) + " s " +
         std::to_string(ms % 1000) + " ms";
}

}  // namespace netrel
