#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <new>
#include <stdexcept>

#include "support/Errors.h"
#include "support/RemoteWork.h"
#include "support/Stop.h"

namespace netrel {
namespace {

using ::testing::HasSubstr;

// The 80 bits of an x87 long double that carry its value (the rest of its 16 bytes is
// padding), or all its bytes where long double is another format.
bool SameBits(long double a, long double b) {
  constexpr std::size_t used = std::numeric_limits<long double>::digits == 64 ? 10 : sizeof a;
  return std::memcmp(&a, &b, used) == 0;
}

TEST(ByteWriter, NumbersComeBackWithTheirBits) {
  // Values a reliability or its complement takes: beyond the range of double, subnormal,
  // the extremes, a negative zero and a NaN.
  const long double extended[] = {1e-4000L,
                                  std::numeric_limits<long double>::denorm_min(),
                                  std::numeric_limits<long double>::max(),
                                  -0.0L,
                                  1 - 1e-19L,
                                  std::numeric_limits<long double>::quiet_NaN()};
  const double plain[] = {0.1, std::numeric_limits<double>::denorm_min(), -0.0, 1 - 1e-16};
  ByteWriter out;
  for (const long double x : extended) out.Put(x);
  for (const double x : plain) out.Put(x);
  out.PutVector(std::vector<std::uint16_t>{0, 65535, 7}).PutText(std::string("a\0b", 3));
  const std::string bytes = out.Take();
  ByteReader in(bytes);
  for (const long double x : extended) {
    EXPECT_TRUE(SameBits(in.Get<long double>(), x)) << static_cast<double>(x);
  }
  for (const double x : plain) {
    const double y = in.Get<double>();
    EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << x;
  }
  EXPECT_EQ(in.GetVector<std::uint16_t>(), (std::vector<std::uint16_t>{0, 65535, 7}));
  EXPECT_EQ(in.GetText(), std::string("a\0b", 3));
  EXPECT_TRUE(in.AtEnd());
}

TEST(ByteReader, BytesThatEndTooSoonAreAnInputError) {
  ByteWriter out;
  out.PutVector(std::vector<double>{1, 2, 3});
  const std::string whole = out.Take();
  // Every cut of the message, the count included, is refused rather than read past its end.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    ByteReader in(std::string_view(whole).substr(0, cut));
    EXPECT_THROW(in.GetVector<double>(), IoError) << "cut at " << cut;
  }
  // A count far beyond the bytes there are allocates nothing before it is refused.
  ByteWriter huge;
  huge.Put<std::uint64_t>(std::uint64_t{1} << 60);
  const std::string bytes = huge.Take();
  ByteReader in(bytes);
  EXPECT_THROW(in.GetText(), IoError);
}

template <class Error>
JobHandler Raising(const char* message) {
  return [message](std::string_view) -> std::string { throw Error(message); };
}

TEST(AnswerJob, TheHandlersErrorComesBackOfItsKindWithItsMessage) {
  const std::string done =
      AnswerJob([](std::string_view job) { return std::string(job) + "!"; }, "job");
  EXPECT_EQ(OpenAnswer(done), "job!");

  EXPECT_THROW(OpenAnswer(AnswerJob(Raising<RangeError>("too wide"), "")), RangeError);
  EXPECT_THROW(OpenAnswer(AnswerJob(Raising<ConversionError>("not a number"), "")),
               ConversionError);
  EXPECT_THROW(OpenAnswer(AnswerJob(Raising<IoError>("cut short"), "")), IoError);
  EXPECT_THROW(OpenAnswer(AnswerJob(Raising<Stopped>("stopped"), "")), Stopped);
  EXPECT_THROW(
      OpenAnswer(AnswerJob([](std::string_view) -> std::string { throw std::bad_alloc(); }, "")),
      std::bad_alloc);
  // A standard error becomes the system's own, so a command shows it in one line.
  EXPECT_THROW(OpenAnswer(AnswerJob(Raising<std::out_of_range>("index"), "")), NetrelError);
  try {
    OpenAnswer(AnswerJob(Raising<RangeError>("block of 900 links beyond factoring"), ""));
    FAIL() << "no error";
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "block of 900 links beyond factoring");
  }
  // A range error is not taken for a conversion error or the other way round.
  try {
    OpenAnswer(AnswerJob(Raising<ConversionError>("x"), ""));
  } catch (const RangeError&) {
    ADD_FAILURE() << "a conversion error came back as a range error";
  } catch (const ConversionError&) {
  }
  EXPECT_THROW(OpenAnswer(""), IoError);
  EXPECT_THROW(OpenAnswer("?what"), IoError);
}

// Remote workers that answer at once, counting the jobs they got.
struct CountingRemote : RemoteWorkers {
  int slots = 3;
  std::atomic<int> calls{0};
  void Open(int, std::size_t) override {}
  int Slots() const override { return slots; }
  std::string Call(const std::string& job) override {
    ++calls;
    return "remote " + job;
  }
};

TEST(JobPlaces, LocalPlacesFirstThenTheOtherProcesses) {
  CountingRemote remote;
  JobPlaces places(2, &remote);
  EXPECT_EQ(places.Total(), 5);
  // Two jobs hold both local places; a third goes elsewhere, and once one local job ends
  // the next runs here again.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> firstIn, secondIn;
  auto hold = [&](std::promise<void>& in) {
    return std::async(std::launch::async, [&] {
      return places.Run([] { return std::string("job"); },
                        [&] {
                          in.set_value();
                          released.wait();
                          return std::string("here");
                        });
    });
  };
  auto first = hold(firstIn);
  auto second = hold(secondIn);
  firstIn.get_future().wait();
  secondIn.get_future().wait();
  bool builtJob = false;
  EXPECT_EQ(places.Run(
                [&] {
                  builtJob = true;
                  return std::string("third");
                },
                [] { return std::string("here"); }),
            "remote third");
  EXPECT_TRUE(builtJob);
  release.set_value();
  EXPECT_EQ(first.get(), "here");
  EXPECT_EQ(second.get(), "here");
  EXPECT_EQ(places.Run([] { return std::string("fourth"); }, [] { return std::string("here"); }),
            "here");
  EXPECT_EQ(remote.calls.load(), 1);

  // Without other processes every job runs here, however many come at once.
  JobPlaces alone(1, nullptr);
  EXPECT_EQ(alone.Total(), 1);
  EXPECT_EQ(alone.Run([] { return std::string("x"); },
                      [&] {
                        return alone.Run([] { return std::string("y"); },
                                         [] { return std::string("inner here"); });
                      }),
            "inner here");
}

// A local job that raises gives its place back.
TEST(JobPlaces, AJobThatRaisesFreesItsPlace) {
  CountingRemote remote;
  JobPlaces places(1, &remote);
  EXPECT_THROW(places.Run([] { return std::string("job"); },
                          []() -> std::string { throw RangeError("refused"); }),
               RangeError);
  EXPECT_EQ(places.Run([] { return std::string("job"); }, [] { return std::string("here"); }),
            "here");
  EXPECT_EQ(remote.calls.load(), 0);
}

}  // namespace
}  // namespace netrel
