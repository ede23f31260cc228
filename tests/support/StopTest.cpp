/*
 * Checks cooperative stopping and the memory limit. A StopScope makes a signal current for its
 * thread until the scope ends, and PollStop throws Stopped once that signal or its parent is
 * requested or past its deadline. The memory limit has no such scope, so its test saves and
 * restores it by hand.
 */
#include <gtest/gtest.h>

#include <thread>

#include "support/Stop.h"

namespace netrel {
namespace {

TEST(Stop, PollRaisesOnlyUnderASignalThatAsksForIt) {
  EXPECT_NO_THROW(PollStop());  // no signal at all
  StopSignal signal;
  {
    const StopScope scope(&signal);
    EXPECT_EQ(CurrentStopSignal(), &signal);
    EXPECT_NO_THROW(PollStop());
    signal.Request();
    EXPECT_THROW(PollStop(), Stopped);
    {
      const StopScope inner(nullptr);  // work that nothing stops
      EXPECT_NO_THROW(PollStop());
    }
    // The end of the inner scope brings the requested signal back.
    EXPECT_THROW(PollStop(), Stopped);
  }
  EXPECT_EQ(CurrentStopSignal(), nullptr);
}

TEST(Stop, APassedDeadlineStopsWithItsOwnMessage) {
  StopSignal signal;
  // A negative limit is already over, so the first poll throws without waiting.
  signal.LimitTo(-1);
  const StopScope scope(&signal);
  try {
    PollStop();
    FAIL() << "no stop";
  } catch (const Stopped& e) {
    EXPECT_STREQ(e.what(), "the time limit ran out");
  }
}

// Work with a time limit of its own inside work that a request stops: both stop it.
TEST(Stop, AParentSignalStopsTheWorkInsideIt) {
  StopSignal outer, inner;
  inner.parent = &outer;
  const StopScope scope(&inner);
  EXPECT_NO_THROW(PollStop());
  outer.Request();
  EXPECT_THROW(PollStop(), Stopped);
  StopSignal late, limited;
  late.LimitTo(-1);
  limited.parent = &late;
  // This scope hides the requested signal of the outer one, so the stop can come only through
  // limited.parent.
  const StopScope second(&limited);
  try {
    PollStop();
    FAIL() << "no stop";
  } catch (const Stopped& e) {
    EXPECT_STREQ(e.what(), "the time limit ran out");
  }
}

TEST(Stop, ASignalIsPerThread) {
  StopSignal signal;
  signal.Request();
  const StopScope scope(&signal);
  // Starts true, so only a poll that returns normally clears it.
  bool otherStopped = true;
  std::thread other([&otherStopped] {
    try {
      PollStop();
      otherStopped = false;
    } catch (const Stopped&) {
    }
  });
  other.join();
  EXPECT_FALSE(otherStopped);
}

TEST(Stop, MemoryBeyondTheLimitIsRefusedWithSizes) {
  const std::size_t saved = MemoryLimit();
  SetMemoryLimit(std::size_t{3} << 20);
  // A need equal to the limit still passes.
  EXPECT_NO_THROW(CheckMemory(std::size_t{3} << 20, "a table"));
  try {
    // 5 MiB plus 2^19 bytes, half a MiB, gives the 5.5 in the message.
    CheckMemory((std::size_t{5} << 20) + (std::size_t{1} << 19), "a table");
    ADD_FAILURE() << "no refusal";
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "a table needs 5.5 MiB, above the memory limit of 3 MiB");
  }
  SetMemoryLimit(saved);
  EXPECT_EQ(MemoryText(512), "512 bytes");
  EXPECT_EQ(MemoryText(std::size_t{1536} << 30), "1.5 TiB");
}

}  // namespace
}  // namespace netrel
