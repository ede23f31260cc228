// netrel poly as a user meets it: the counts of a multigraph's links, the refusals of what it
// cannot finish, and its stop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "graph/GraphFile.h"
#include "tests/cli/RunCommand.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

using testing::Child;
using testing::Folder;
using ::testing::HasSubstr;

constexpr double kStartBound = 120;  // seconds for a child to reach the phase under test
constexpr double kStopBound = 60;    // seconds for a stop to end it (it needs well under one)

testing::CommandOutcome RunNetrel(const std::vector<std::string>& args) {
  return testing::RunCommand(NETREL_BINARY, args);
}

std::string WriteText(const Folder& folder, const std::string& name, const std::string& text) {
  const std::string path = folder.File(name);
  std::ofstream(path) << text;
  return path;
}

std::string WriteGrid(const Folder& folder, int rows, int cols) {
  const std::string path =
      folder.File("grid" + std::to_string(rows) + "x" + std::to_string(cols) + ".txt");
  WriteGraphFile(path, testing::Grid(rows, cols));
  return path;
}

// Two links between a and b: each of them connects, N_1 = 2, and R(0.9) = 1 - 0.1^2.
TEST(PolyCommand, ParallelLinksCountApart) {
  const Folder folder;
  const std::string file = WriteText(folder, "double.edges", "a b\nb a\n");
  const testing::CommandOutcome run = RunNetrel({"poly", file, "--at", "0.9"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, file +
                         ": 2 nodes, 2 links\n"
                         "R(p) = sum of N_k p^k (1-p)^(2-k); the N_k not 0:\n"
                         "  N_1 = 2\n"
                         "  N_2 = 1\n"
                         "R(0.9) = 0.99000000000000005, 1 - R = 0.010000000000000001\n");
}

// A triangle with one link doubled (R(0.9) = 0.9882, not the 0.972 of the triangle), and a
// self-loop left out and said so; the same in JSON. The file's own reliabilities play no part.
TEST(PolyCommand, TriangleWithADoubledLinkAndASelfLoop) {
  const Folder folder;
  const std::string file =
      WriteText(folder, "triangle.edges", "a b 0.3\nb c 0.9\nc a 0.9\nb a 0.7\nc c 0.5\n");
  const testing::CommandOutcome text = RunNetrel({"poly", file, "--at", "0.9"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, file +
                          ": 3 nodes, 4 links (1 self-loop left out)\n"
                          "R(p) = sum of N_k p^k (1-p)^(4-k); the N_k not 0:\n"
                          "  N_2 = 5\n"
                          "  N_3 = 4\n"
                          "  N_4 = 1\n"
                          "R(0.9) = 0.98820000000000011, 1 - R = 0.011800000000000002\n");
  const testing::CommandOutcome json = RunNetrel({"poly", file, "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "{\"file\": \"" + file +
                          "\", \"nodes\": 3, \"links\": 4, \"self_loops\": 1, \"counts\": [\"0\", "
                          "\"0\", \"5\", \"4\", \"1\"]}\n");
}

// Beyond reach: refused at once (no sweep starts), in one line naming the file and why, with
// nothing on stdout.
TEST(PolyCommand, RefusesWhatItCannotFinishInOneLine) {
  const Folder folder;
  const std::string complete = folder.File("k40.txt");
  WriteGraphFile(complete, testing::Complete(40));
  const struct {
    std::string file;
    std::string why;
  } cases[] = {
      {WriteGrid(folder, 40, 40), "its sweep keeps 41 nodes open at once (at most 11"},
      {complete, "its sweep keeps 40 nodes open at once (at most 11"},
      {WriteGrid(folder, 13, 13), "is predicted to process 1.48e+09 states (at most 1e+09"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const testing::CommandOutcome run = RunNetrel({"poly", c.file});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, ::testing::StartsWith("netrel poly: " + c.file +
                                               ": the reliability polynomial is out of reach: "));
    EXPECT_THAT(run.err, HasSubstr(c.why));
    EXPECT_EQ(testing::Lines(run.err).size(), 1u) << run.err;
  }
}

// Within reach but over --memory: the range error naming the limit, long before the sweep's
// gigabyte.
TEST(PolyCommand, MemoryLimitEndsTheSweep) {
  const Folder folder;
  const testing::CommandOutcome run =
      RunNetrel({"poly", WriteGrid(folder, 12, 12), "--memory", "8M"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("the reliability polynomial by the frontier ("));
  EXPECT_THAT(run.err, HasSubstr("above the memory limit of 8 MiB\n"));
  EXPECT_EQ(testing::Lines(run.err).size(), 1u) << run.err;
}

// --timeout, SIGINT and SIGTERM end a sweep that takes seconds, with the status of each.
TEST(PolyCommand, TimeoutAndSignalsEndTheSweep) {
  const Folder folder;
  const std::string grid = WriteGrid(folder, 12, 12);
  const testing::CommandOutcome timed = RunNetrel({"poly", grid, "--timeout", "0.3"});
  EXPECT_EQ(timed.status, 124);
  EXPECT_EQ(timed.out, "");
  EXPECT_EQ(timed.err, "netrel poly: stopped: the time limit of 0.3 s (--timeout) ran out\n");
  const struct {
    int signal, status;
    const char* line;
  } signals[] = {{SIGINT, 130, "netrel poly: stopped by SIGINT (Ctrl-C)\n"},
                 {SIGTERM, 143, "netrel poly: stopped by SIGTERM\n"}};
  for (const auto& c : signals) {
    SCOPED_TRACE(c.line);
    Child run(NETREL_BINARY, {"poly", grid});
    ASSERT_TRUE(run.AwaitCaught(c.signal, kStartBound));
    run.Signal(c.signal);
    const auto status = run.Wait(kStopBound);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, c.status);
    EXPECT_EQ(run.Err(), c.line);
    EXPECT_EQ(run.Out(), "");
  }
}

}  // namespace
}  // namespace netrel
