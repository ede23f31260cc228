#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "graph/GraphFile.h"
#include "tests/cli/Json.h"
#include "tests/cli/RunCommand.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutcome;
using ::testing::HasSubstr;
using testing::Json;
using ::testing::Not;

// mpirun refuses to start as root unless told so; CI may run as root or not. -q keeps
// mpirun's own notes off stderr, so what is left there is netrel's.
CommandOutcome Mpirun(int ranks, const std::vector<std::string>& args) {
  ::setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
  ::setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
  std::vector<std::string> all = {"-q", "--oversubscribe", "-np", std::to_string(ranks),
                                  NETREL_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  return testing::RunCommand(NETREL_MPIRUN, all);
}

CommandOutcome Alone(const std::vector<std::string>& args) {
  return testing::RunCommand(NETREL_BINARY, args);
}

// The report without the times, which differ from run to run: the rest is the run's record
// of every operation, both populations and the tallies, numbers in their shortest exact form.
std::string Untimed(const std::string& json) {
  static const std::regex times(
      R"re(, "(time_orig|time_cumul|seconds)": [^,}]*|"times": \{[^}]*\})re");
  return std::regex_replace(json, times, "");
}

// The CSV log without its two time columns (the last two).
std::string UntimedLog(const std::string& csv) {
  static const std::regex times(",[^,\n]*,[^,\n]*(\n|$)");
  return std::regex_replace(csv, times, "$1");
}

// A run whose checks overlap, so that rank 0's threads hand some to the other ranks: 16 nodes,
// one thread a rank.
std::vector<std::string> DesignRun(const std::string& log, bool compare) {
  return {"evolve",
          "--nodes",
          "16",
          "--links",
          "30",
          "--population",
          "8",
          "--iterations",
          "3",
          "--seed",
          "11",
          "--cost",
          "20",
          "--diameter",
          "5",
          "--threads",
          "1",
          "--json",
          "--log",
          log,
          compare ? "--compare" : "--no-compare"};
}

TEST(MpiRun, TheSameSeedGivesTheSameRunOnOneTwoAndThreeRanks) {
  for (const bool compare : {true, false}) {
    SCOPED_TRACE(compare ? "compared" : "design");
    const fs::path aloneLog = testing::TempPath("alone.csv");
    const CommandOutcome alone = Alone(DesignRun(aloneLog.string(), compare));
    ASSERT_EQ(alone.status, 0) << alone.err;
    const std::string expected = Untimed(alone.out);
    const std::string expectedLog = UntimedLog(testing::ReadText(aloneLog));
    ASSERT_THAT(expected, HasSubstr("\"operations\""));
    ASSERT_EQ(testing::Lines(expectedLog).size(), 1u + 2 * 8 * 3) << "a header and 48 operations";
    for (const int ranks : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(ranks) + " ranks");
      const fs::path log = testing::TempPath("ranks.csv");
      const CommandOutcome run = Mpirun(ranks, DesignRun(log.string(), compare));
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(Untimed(run.out), expected);
      EXPECT_EQ(UntimedLog(testing::ReadText(log)), expectedLog);
      fs::remove(log);
    }
    fs::remove(aloneLog);
  }
}

// A folder of the test networks whose reliabilities at p = 0.5 are known by hand: the triangle
// is up when at most one link is down, (1 + 3) / 8; K5 has 728 connected spanning subgraphs
// of its 1024; a tree of 6 nodes needs its 5 links, 1 / 32; the cube has 1083 of 4096.
struct Known {
  const char* file;
  int nodes, links;
  double R;
};
constexpr Known kKnown[] = {{"cube.txt", 8, 12, 1083.0 / 4096},
                            {"k5.txt", 5, 10, 728.0 / 1024},
                            {"tree.txt", 6, 5, 1.0 / 32},
                            {"triangle.txt", 3, 3, 0.5}};

fs::path FolderOf(const std::vector<std::string>& names) {
  const fs::path folder = testing::TempPath("networks");
  fs::create_directories(folder);
  for (const std::string& name : names) {
    fs::copy_file(fs::path(NETREL_TEST_DATA) / name, folder / name);
  }
  // A file of no network format is no network of the folder.
  std::ofstream(folder / "README") << "not a network\n";
  return folder;
}

TEST(MpiRun, ABatchOverAFolderWritesOneRowPerNetworkInNameOrder) {
  // Copied in another order than their names'.
  const fs::path folder = FolderOf({"triangle.txt", "tree.txt", "cube.txt", "k5.txt"});
  const CommandOutcome alone = Alone({"rel", folder.string(), "--json"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  for (const int ranks : {0, 3}) {
    SCOPED_TRACE(std::to_string(ranks) + " ranks");
    const CommandOutcome run =
        ranks == 0 ? alone : Mpirun(ranks, {"rel", folder.string(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Untimed(run.out), Untimed(alone.out));
    const std::vector<std::string> rows = testing::Lines(run.out);
    ASSERT_EQ(rows.size(), std::size(kKnown)) << run.out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Known& k = kKnown[i];
      const Json row = testing::ParseJson(rows[i]);
      const std::string path = (folder / k.file).string();
      EXPECT_EQ(row["file"].text, path);
      EXPECT_EQ(row["nodes"].number, k.nodes) << k.file;
      EXPECT_EQ(row["links"].number, k.links) << k.file;
      EXPECT_NEAR(row["reliability"].number, k.R, 1e-15 * k.R) << k.file;
      EXPECT_NEAR(row["unreliability"].number, 1 - k.R, 1e-15) << k.file;
      // The values of rel on the one file, digit for digit.
      const CommandOutcome single = Alone({"rel", path, "--json"});
      ASSERT_EQ(single.status, 0) << single.err;
      const Json one = testing::ParseJson(single.out);
      const std::regex value(R"re("reliability": ([^,]*), .*"unreliability": ([^,]*),)re");
      std::smatch batchValues, singleValues;
      ASSERT_TRUE(std::regex_search(rows[i], batchValues, value)) << rows[i];
      const std::string original = single.out.substr(single.out.find("\"original\""));
      ASSERT_TRUE(std::regex_search(original, singleValues,
                                    std::regex(R"re("reliability": ([^,]*), )re"
                                               R"re("log10_reliability": [^,]*, )re"
                                               R"re("unreliability": ([^,]*),)re")))
          << single.out;
      EXPECT_EQ(batchValues[1], singleValues[1]) << k.file;
      EXPECT_EQ(batchValues[2], singleValues[2]) << k.file;
      EXPECT_EQ(row["method"].text, one["method"].text) << k.file;
    }
  }
  // CSV: a header, then the same rows, the files given one by one in this order.
  const std::string cube = (folder / "cube.txt").string(), tree = (folder / "tree.txt").string();
  const CommandOutcome csv = Mpirun(2, {"rel", tree, cube, "--csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> lines = testing::Lines(csv.out);
  ASSERT_EQ(lines.size(), 3u) << csv.out;
  EXPECT_EQ(lines[0], "file,nodes,links,R,1-R,method,seconds");
  EXPECT_THAT(lines[1], ::testing::StartsWith(tree + ",6,5,0.03125,0.96875,"));
  EXPECT_THAT(lines[2], ::testing::StartsWith(cube + ",8,12,"));
  fs::remove_all(folder);
}

TEST(MpiRun, ANetworkThatFailsEndsTheBatchInOneLineWithNoRows) {
  const fs::path folder = FolderOf({"triangle.txt", "bad_neighbour.txt", "k5.txt"});
  const fs::path output = testing::TempPath("rows.csv");
  for (const int ranks : {0, 3}) {
    SCOPED_TRACE(std::to_string(ranks) + " ranks");
    const std::vector<std::string> args = {"rel", folder.string(), "--output", output.string()};
    const CommandOutcome run = ranks == 0 ? Alone(args) : Mpirun(ranks, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = testing::Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_THAT(lines[0],
                ::testing::StartsWith("netrel rel: " + (folder / "bad_neighbour.txt").string()));
    EXPECT_THAT(lines[0], HasSubstr("line 2"));
    EXPECT_FALSE(fs::exists(output)) << "a partial output file";
    // Nor a temporary one left beside it.
    for (const auto& entry : fs::directory_iterator(output.parent_path())) {
      EXPECT_EQ(entry.path().filename().string().find(output.filename().string()),
                std::string::npos)
          << entry.path();
    }
  }
  // Without the bad file the rows go to the file, nothing to stdout.
  fs::remove(folder / "bad_neighbour.txt");
  const CommandOutcome good = Mpirun(3, {"rel", folder.string(), "--output", output.string()});
  ASSERT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "");
  EXPECT_EQ(testing::Lines(testing::ReadText(output)).size(), 3u);
  fs::remove(output);
  fs::remove_all(folder);
}

// The processes mpirun started: the ranks.
std::vector<std::string> ChildrenOf(pid_t pid) {
  std::vector<std::string> children;
  std::istringstream in(testing::ReadText("/proc/" + std::to_string(pid) + "/task/" +
                                          std::to_string(pid) + "/children"));
  for (std::string child; in >> child;) children.push_back(child);
  return children;
}

bool Running(const std::string& pid) {
  // A process that has ended is gone from /proc, or a zombie with no command line.
  return !testing::ReadText("/proc/" + pid + "/cmdline").empty();
}

// Ctrl-C on mpirun reaches every rank: rank 0 stops the run and says so in one line, the
// serving ranks leave, and no rank is left running.
TEST(MpiRun, CtrlCOnMpirunStopsEveryRank) {
  ::setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
  ::setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
  const fs::path log = testing::TempPath("stopped.csv");
  testing::Child mpirun(NETREL_MPIRUN, {"-q",           "--oversubscribe",
                                        "-np",          "3",
                                        NETREL_BINARY,  "evolve",
                                        "--nodes",      "30",
                                        "--links",      "50",
                                        "--population", "12",
                                        "--iterations", "2000",
                                        "--seed",       "3",
                                        "--threads",    "1",
                                        "--progress",   "--log",
                                        log.string()});
  ASSERT_TRUE(mpirun.AwaitError("generation 1:", 120)) << mpirun.Err();
  const std::vector<std::string> ranks = ChildrenOf(mpirun.Pid());
  ASSERT_EQ(ranks.size(), 3u) << "mpirun's children";
  mpirun.Signal(SIGINT);
  // A bound that only a rank that never stops misses.
  const std::optional<int> status = mpirun.Wait(30);
  ASSERT_TRUE(status.has_value()) << "mpirun did not end after Ctrl-C: " << mpirun.Err();
  EXPECT_NE(*status, 0);
  EXPECT_THAT(mpirun.Err(), HasSubstr("netrel evolve: stopped by SIG"));
  // Every rank lived to the stop: none is named as silent.
  EXPECT_THAT(mpirun.Err(), Not(HasSubstr("stopped answering")));
  for (const std::string& rank : ranks) EXPECT_FALSE(Running(rank)) << "rank process " << rank;
  EXPECT_FALSE(fs::exists(log)) << "a stopped run writes no log";
}

// The rank of one of mpirun's processes, from its environment; -1 when it gives none.
int RankOf(const std::string& pid) {
  std::istringstream environment(testing::ReadText("/proc/" + pid + "/environ"));
  const std::string key = "OMPI_COMM_WORLD_RANK=";
  for (std::string entry; std::getline(environment, entry, '\0');) {
    if (entry.rfind(key, 0) == 0) return std::stoi(entry.substr(key.size()));
  }
  return -1;
}

// A rank that stops answering in the middle of a run (stopped by SIGSTOP, as a machine that
// hangs or a network that drops it): after 10 s without a word from it, rank 0 ends the run
// with one line naming it and status 2, and writes no output file. The test lasts those
// 10 s and mpirun's start.
TEST(MpiRun, ARankSilentForTenSecondsEndsTheRunNamingIt) {
  ::setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
  ::setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
  const testing::Folder outputs;
  const std::string log = outputs.File("log.csv");
  // One thread a rank: rank 0 hands checks to rank 1 all along.
  std::vector<std::string> run = {"-q", "--oversubscribe", "-np", "2", NETREL_BINARY, "evolve"};
  run.insert(run.end(), {"--nodes", "30", "--links", "50", "--population", "12"});
  run.insert(run.end(), {"--iterations", "2000", "--seed", "3", "--threads", "1"});
  run.insert(run.end(), {"--progress", "--log", log});
  testing::Child mpirun(NETREL_MPIRUN, run);
  ASSERT_TRUE(mpirun.AwaitError("generation 1:", 120)) << mpirun.Err();
  std::string silent;
  for (const std::string& child : ChildrenOf(mpirun.Pid())) {
    if (RankOf(child) == 1) silent = child;
  }
  ASSERT_FALSE(silent.empty()) << "no rank 1 among mpirun's children";
  ::kill(std::stoi(silent), SIGSTOP);
  // A bound that only a run that never notices the silence misses.
  const std::optional<int> status = mpirun.Wait(60);
  // Whatever happened, the stopped rank is not left behind.
  if (Running(silent)) {
    ::kill(std::stoi(silent), SIGKILL);
    ADD_FAILURE() << "rank 1 was left running";
  }
  ASSERT_TRUE(status.has_value()) << "mpirun did not end: " << mpirun.Err();
  EXPECT_EQ(*status, 2) << mpirun.Err();
  EXPECT_THAT(mpirun.Out(), Not(HasSubstr("Best:"))) << "a report of the run";
  // Besides the progress, one line.
  std::vector<std::string> said;
  for (const std::string& line : testing::Lines(mpirun.Err())) {
    if (line.rfind("generation ", 0) != 0 && line.rfind("initial population: ", 0) != 0)
      said.push_back(line);
  }
  EXPECT_EQ(said, std::vector<std::string>{"netrel evolve: rank 1 of the MPI run stopped "
                                           "answering (nothing from it for 10 s)"})
      << mpirun.Err();
  EXPECT_THAT(outputs.Names(), ::testing::IsEmpty()) << "a stopped run writes no log";
}

// The test hook of the serving ranks: while it lives, the rank it names kills itself with
// SIGKILL when its first job arrives, as kill -9 or the out-of-memory killer would.
class RankKilledAtFirstJob {
 public:
  explicit RankKilledAtFirstJob(int rank) {
    ::setenv("NETREL_TEST_KILL_RANK_AT_FIRST_JOB", std::to_string(rank).c_str(), 1);
  }
  ~RankKilledAtFirstJob() { ::unsetenv("NETREL_TEST_KILL_RANK_AT_FIRST_JOB"); }
  RankKilledAtFirstJob(const RankKilledAtFirstJob&) = delete;
  RankKilledAtFirstJob& operator=(const RankKilledAtFirstJob&) = delete;
};

// A rank that dies in the middle of a run: mpirun stops the others with SIGTERM, and rank 0
// ends with one line naming the rank that no longer answers, writes no output file and
// leaves none behind. mpirun's own report is kept off stderr by -q; its status is the dead
// rank's, killed by signal 9: 128 + 9.
TEST(MpiRun, ARankThatDiesEndsTheRunInOneLineNamingItAndLeavesNoFile) {
  ::setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
  ::setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
  // Every rank is sure to get a job: no job here can finish in any time (factoring networks
  // of 100 nodes and 300 links, or the 12 x 12 grid of 264 links, more than 2^100 steps), so
  // the job that takes rank 0's one local place holds it, and the next ones, one per serving
  // rank with its one thread, must go out. The run can end only by the rank's death.
  const testing::Folder networks;
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    WriteGraphFile(networks.File(name), testing::Grid(12, 12));
  const std::vector<std::string> design = {
      "evolve",    "--nodes",    "100", "--links", "300", "--cost",    "10", "--method",
      "factoring", "--diameter", "20",  "--seed",  "1",   "--threads", "1",  "--json"};
  const std::vector<std::string> batch = {
      "rel", networks.path.string(), "--method", "factoring", "--threads", "1"};
  struct Case {
    std::vector<std::string> command;
    int ranks, dies;
    std::vector<std::pair<std::string, std::string>> outputs;  // option, file name
  };
  const std::vector<Case> cases = {
      {design, 3, 2, {{"--log", "log.csv"}, {"--best", "best.txt"}, {"--plot", "plot.svg"}}},
      {design, 2, 1, {{"--log", "log.csv"}}},
      {batch, 3, 1, {{"--output", "rows.csv"}}},
      {batch, 3, 2, {{"--output", "rows.csv"}}},
  };
  for (const Case& c : cases) {
    const std::string name = c.command[0];
    SCOPED_TRACE(name + " on " + std::to_string(c.ranks) + " ranks, rank " +
                 std::to_string(c.dies) + " dies");
    const testing::Folder outputs;
    std::vector<std::string> all = {"-q", "--oversubscribe", "-np", std::to_string(c.ranks),
                                    NETREL_BINARY};
    all.insert(all.end(), c.command.begin(), c.command.end());
    for (const auto& [option, file] : c.outputs)
      all.insert(all.end(), {option, outputs.File(file)});
    const RankKilledAtFirstJob hook(c.dies);
    testing::Child mpirun(NETREL_MPIRUN, all);
    // mpirun kills what is left a second after its SIGTERM: a bound that only a hang (a rank
    // that never got its job, say) misses.
    const std::optional<int> status = mpirun.Wait(60);
    ASSERT_TRUE(status.has_value()) << "mpirun did not end: " << mpirun.Err();
    EXPECT_EQ(*status, 128 + SIGKILL) << mpirun.Err();
    EXPECT_EQ(mpirun.Out(), "");
    const std::vector<std::string> lines = testing::Lines(mpirun.Err());
    ASSERT_EQ(lines.size(), 1u) << mpirun.Err();
    EXPECT_THAT(lines[0], ::testing::StartsWith("netrel " + name + ": "));
    EXPECT_THAT(lines[0], HasSubstr(" rank " + std::to_string(c.dies) + " of the MPI run"));
    for (int r = 1; r < c.ranks; ++r) {
      if (r != c.dies) {
        EXPECT_THAT(lines[0], Not(HasSubstr(std::to_string(r) + " of the MPI run")))
            << "rank " << r << " lived";
      }
    }
    // Neither the outputs nor a temporary file beside them.
    EXPECT_THAT(outputs.Names(), ::testing::IsEmpty());
  }
}

}  // namespace
}  // namespace netrel
