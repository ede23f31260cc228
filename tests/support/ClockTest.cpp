/*
 * Checks DurationText against a table of durations in seconds: zero, fractions of a second, one
 * too short to show as a millisecond, hours, and more than a day.
 */
#include <gtest/gtest.h>

#include "support/Clock.h"

namespace netrel {
namespace {

TEST(DurationText, DecomposesLikeATimeOfDay) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0, "0 h 0 m 0 s 0 ms"},
               {1.25, "0 h 0 m 1 s 250 ms"},
               {0.0004, "0 h 0 m 0 s 0 ms"},
               {3723.004, "1 h 2 m 3 s 4 ms"},
               {86400 + 61, "0 h 1 m 1 s 0 ms"}};  // whole days are dropped
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace netrel
