#pragma once

#include <string>

namespace netrel {

// Seconds on a monotonic clock: differences of two readings are durations that never
// go backwards (a time-of-day reading would at midnight).
double Now();

// A duration written as hours " h " minutes " m " seconds " s " milliseconds " ms",
// decomposed like a time of day (whole days dropped), e.g. 1.25 s -> "0 h 0 m 1 s 250 ms".
std::string DurationText(double seconds);

}  // namespace netrel
