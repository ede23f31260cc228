// What netrel writes: the report on stdout and the files of evolve, each complete or not at
// all, with one line and status 2 whenever a write fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/RunCommand.h"

namespace netrel {
namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::Folder;
using ::testing::HasSubstr;

// The extra arguments go last, so args.back() in a caller is the last of them, or the seed 7 when
// there are none.
std::vector<std::string> SmallRun(std::vector<std::string> extra) {
  std::vector<std::string> args = {"evolve", "--nodes",      "8", "--links",      "10", "--cost",
                                   "30",     "--population", "6", "--iterations", "2",  "--seed",
                                   "7"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// A status of -1 stands for a child that did not end in time; it also fails the tests' checks for
// 0 or 2.
struct Finished {
  int status = -1;
  std::string out, err;
};

// The tests pass /dev/full as stdoutPath to make the child's writes fail, an empty string where
// they expect a closed stdout, and nullopt where no path takes its stdout.
Finished RunNetrel(const std::vector<std::string>& args, std::optional<std::string> stdoutPath) {
  Child child(NETREL_BINARY, args, std::move(stdoutPath));
  const auto status = child.Wait(60);
  // EXPECT records the failure and goes on; ASSERT would return without a value, which a function
  // with a result does not allow.
  EXPECT_TRUE(status) << "still running";
  return {status.value_or(-1), child.Out(), child.Err()};
}

// Each command runs twice, with a stdout that refuses writes for lack of space and with a closed
// one. Both runs must end with status 2 and one line on stderr.
TEST(Outputs, ReportThatCannotBeWrittenIsAnError) {
  const std::string k5 = std::string(NETREL_TEST_DATA) + "/k5.txt";
  const std::vector<std::vector<std::string>> commands = {
      {"rel", k5},  {"rel", k5, "--json"}, {"generate", "--nodes", "5", "--links", "6"},
      SmallRun({}), SmallRun({"--json"}),
  };
  for (const auto& args : commands) {
    // The first and last arguments name the case: "rel --json", or "evolve 7" for the plain
    // SmallRun.
    SCOPED_TRACE(args[0] + " " + args.back());
    const Finished full = RunNetrel(args, "/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_THAT(full.err, ::testing::EndsWith(": standard output: cannot write the report: No "
                                              "space left on device\n"));
    EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;

    const Finished closed = RunNetrel(args, "");
    EXPECT_EQ(closed.status, 2);
    EXPECT_EQ(closed.err, "netrel: standard output is closed: nowhere to write the report\n");
  }
}

TEST(Outputs, FilesAreWholeAndAFailedOneChangesNone) {
  Folder folder;
  const std::string log = folder.File("log.csv"), best = folder.File("best.txt");
  std::ofstream(log) << "an earlier log\n";
  std::ofstream(best) << "an earlier network\n";

  // The chart cannot be written: neither file changes and nothing else is left behind.
  const Finished failed =
      RunNetrel(SmallRun({"--log", log, "--best", best, "--plot", "/dev/full"}), std::nullopt);
  // The log and the network have writable paths, yet the failure of the chart must keep both from
  // being replaced.
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.err,
            "netrel evolve: /dev/full: cannot write the convergence chart: No space left on "
            "device\n");
  EXPECT_EQ(testing::ReadText(log), "an earlier log\n");
  EXPECT_EQ(testing::ReadText(best), "an earlier network\n");
  EXPECT_THAT(folder.Names(), ::testing::UnorderedElementsAre("log.csv", "best.txt"));

  // They are replaced in full when the run succeeds, a device taking its output as it comes.
  const Finished done =
      RunNetrel(SmallRun({"--log", log, "--best", best, "--plot", "/dev/null"}), std::nullopt);
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_THAT(testing::ReadText(log), ::testing::StartsWith("column,header,verdict"));
  const std::string network = testing::ReadText(best);
  EXPECT_EQ(std::count(network.begin(), network.end(), '\n'), 2) << network;
  EXPECT_THAT(folder.Names(), ::testing::UnorderedElementsAre("log.csv", "best.txt"));
  // Renaming a finished file over the path would put a regular file where the device was.
  EXPECT_FALSE(fs::is_regular_file("/dev/null")) << "a device stays a device";
}

TEST(Outputs, PathsRefusedBeforeTheRun) {
  Folder folder;
  const std::string log = folder.File("log.csv");
  // Joining paths does not normalise them, so this keeps the "." and differs from log as text
  // while leading to the same file. The comparison of the two names must see past the spelling.
  const std::string sameLog = (folder.path / "." / "log.csv").string();
  const struct {
    std::vector<std::string> extra;
    const char* message;
  } cases[] = {
      {{"--log", ""}, "--log needs a file name, not ''"},
      {{"--best", log, "--plot", log}, "--best and --plot name one file, "},
      {{"--log", log, "--plot", sameLog}, "--log and --plot name one file, "},
      {{"--best", folder.path.string()}, "cannot write the graph file: it is a folder"},
      {{"--plot", folder.File("missing/chart.svg")},
       "cannot write the convergence chart: the "
       "folder"},
      // There, but no file can be made beside it: refused before the run, saying where.
      {{"--best", "/proc/version"},
       "cannot write the graph file: no new file can be made in /proc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Finished run = RunNetrel(SmallRun(c.extra), std::nullopt);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "") << "refused before the run";
    EXPECT_THAT(run.err, ::testing::StartsWith("netrel evolve: "));
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // The folder is shared by all cases, so a file left by one run would also fail the ones after
    // it.
    EXPECT_TRUE(folder.Names().empty()) << "nothing created";
  }
}

TEST(Outputs, ASymbolicLinkKeepsPointingAtTheNewContent) {
  Folder folder;
  const std::string real = folder.File("real.csv"), link = folder.File("link.csv");
  std::ofstream(real) << "old\n";
  fs::create_symlink(real, link);
  const Finished run = RunNetrel(SmallRun({"--log", link}), std::nullopt);
  EXPECT_EQ(run.status, 0) << run.err;
  // A file renamed onto the link's own path would replace the link and leave "old" in real.csv, so
  // the link and the content of its target are both checked.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_THAT(testing::ReadText(real), ::testing::StartsWith("column,header"));
}

}  // namespace
}  // namespace netrel
