// netrel design as a user meets it: the built binary, its report, its file, its refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "graph/Connectivity.h"
#include "graph/NetworkFile.h"
#include "tests/cli/Json.h"
#include "tests/cli/RunCommand.h"

namespace netrel {
namespace {

using testing::CommandOutcome;
using ::testing::HasSubstr;

// Each test goes through this helper, so what is checked is what a shell user would see: exit
// status, standard output and standard error of a separate process.
CommandOutcome Netrel(const std::vector<std::string>& args) {
  return testing::RunCommand(NETREL_BINARY, args);
}

// Ten nodes with 15 links average three links per node. The fixed seed lets a test compare against
// a known number. Neither --json nor --patience is set here, so each test appends the options it
// needs.
const std::vector<std::string> kPetersenProblem = {
    "design",     "--nodes", "10",  "--links", "15",     "--cost", "0",
    "--diameter", "3",       "--p", "0.9",     "--seed", "1"};

// The first list is taken by value, so appending changes a copy and the shared constant stays the
// same for the next test.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The JSON report names the design, its exact values, the floor and the gap; the file it
// writes reads back to the same reliability.
TEST(DesignCommand, ReportAndFileAgreeWithRel) {
  const std::filesystem::path best = testing::TempPath("design.gml");
  const CommandOutcome run = Netrel(With(kPetersenProblem, {"--json", "--best", best.string()}));
  ASSERT_EQ(run.status, 0) << run.err;
  const testing::Json report = testing::ParseJson(run.out);
  EXPECT_NEAR(report["unreliability"].number, 0.011433085356304, 1e-12);
  EXPECT_NEAR(report["reliability"].number + report["unreliability"].number, 1, 1e-15);
  // The floor has to be above zero, because the gap below divides by it.
  EXPECT_GT(report["unreliability_low"].number, 0);
  EXPECT_LE(report["unreliability_low"].number, report["unreliability"].number);
  // The gap is a ratio, not a difference: 1 would mean that the design reaches the floor, and 1.05
  // that its unreliability is 5% above it.
  EXPECT_NEAR(report["gap"].number,
              report["unreliability"].number / report["unreliability_low"].number, 1e-12);
  EXPECT_EQ(report["links"].number, 15);
  EXPECT_LE(report["diameter"].number, 3);
  EXPECT_EQ(report["link_budget"].number, 15);
  EXPECT_THAT(report["search"]["end"].text, HasSubstr("rounds without a better design"));

  // The link probabilities are read back from the file's "reliability" attribute, the same one
  // named to rel below.
  LinkReliabilityChoice choice;
  choice.attribute = "reliability";
  const LoadedNetwork design = ReadNetwork(best.string(), "", choice);
  EXPECT_EQ(LinkCount(design.G), 15);
  EXPECT_LE(Diameter(design.G), 3);
  const CommandOutcome rel = Netrel({"rel", best.string(), "--p-attr", "reliability", "--json"});
  ASSERT_EQ(rel.status, 0) << rel.err;
  // Dividing makes the tolerance relative: at an unreliability near 0.0114, 1e-12 allows a
  // difference of only about 1.1e-14, much tighter than an absolute 1e-12.
  EXPECT_NEAR(testing::ParseJson(rel.out)["original"]["unreliability"].number /
                  report["unreliability"].number,
              1.0, 1e-12);
  std::filesystem::remove(best);
}

TEST(DesignCommand, TextReportShowsTheGapAndWhyItEnded) {
  // The patience given here comes back in the report's closing reason, so the 3 in the last check
  // is this 3.
  const CommandOutcome run = Netrel(With(kPetersenProblem, {"--patience", "3"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("E = 15\n"));
  EXPECT_THAT(run.out, HasSubstr("Lower bound on 1 - R: "));
  EXPECT_THAT(run.out, HasSubstr("Gap: "));
  EXPECT_THAT(run.out, HasSubstr("3 rounds without a better design"));
}

// --time ends the search with the best design so far, as a success.
TEST(DesignCommand, TimeEndsWithTheBestSoFar) {
  // The search must still be running after 0.3 seconds; if it ran out of patience first, the end
  // text would speak of rounds instead of the time limit.
  const CommandOutcome run =
      Netrel({"design", "--nodes", "40", "--links", "60", "--cost", "0", "--diameter", "6", "--p",
              "0.9", "--seed", "2", "--time", "0.3", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const testing::Json report = testing::ParseJson(run.out);
  EXPECT_THAT(report["search"]["end"].text, HasSubstr("time limit"));
  EXPECT_EQ(report["links"].number, 60);
}

// --timeout stops the search as an error, also inside the rounds after the first design.
TEST(DesignCommand, TimeoutIsAnErrorAndWritesNothing) {
  const std::filesystem::path best = testing::TempPath("never.txt");
  // Same problem and seed as the --time test. Only the kind of limit differs: --time gives status
  // 0 and a report, --timeout gives 124, the status the timeout utility also uses.
  const CommandOutcome run =
      Netrel({"design", "--nodes", "40", "--links", "60", "--cost", "0", "--diameter", "6", "--p",
              "0.9", "--seed", "2", "--timeout", "0.5", "--best", best.string()});
  EXPECT_EQ(run.status, 124) << run.out << run.err;
  EXPECT_THAT(run.err, HasSubstr("time limit"));
  // A design may already exist when the limit strikes, yet neither a report nor the --best file
  // may appear.
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_FALSE(std::filesystem::exists(best));
}

TEST(DesignCommand, SameSeedSameDesignWhateverTheThreads) {
  // The search is bounded by rounds, not by --time, since a clock limit could stop the two runs at
  // different points.
  const std::vector<std::string> base = {"design", "--nodes",    "14", "--links", "21",  "--cost",
                                         "0",      "--diameter", "3",  "--p",     "0.9", "--seed",
                                         "9",      "--patience", "4",  "--json"};
  const CommandOutcome one = Netrel(With(base, {"--threads", "1"}));
  const CommandOutcome two = Netrel(With(base, {"--threads", "2"}));
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  const testing::Json a = testing::ParseJson(one.out), b = testing::ParseJson(two.out);
  EXPECT_EQ(a["adj"].size(), b["adj"].size());
  for (std::size_t i = 0; i < a["adj"].size(); ++i)
    EXPECT_EQ(a["adj"][i].number, b["adj"][i].number);
  // Exact equality, with no tolerance: the thread count may not change even the last bit of the
  // result.
  EXPECT_EQ(a["unreliability"].number, b["unreliability"].number);
}

// Over sites: within the length budget, and never written over the sites' own file.
TEST(DesignCommand, OverSitesWithinTheBudget) {
  const std::string sites = std::string(NETREL_TEST_DATA) + "/sites30.gml";
  // Here the sites file and a length budget take the place of --nodes, --links and --cost.
  const CommandOutcome run =
      Netrel({"design", "--sites", sites, "--budget", "12000", "--diameter", "6", "--p", "0.9",
              "--seed", "1", "--patience", "2", "--keep-existing", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const testing::Json report = testing::ParseJson(run.out);
  EXPECT_LE(report["sites"]["best_cost"].number, 12000);
  EXPECT_EQ(report["sites"]["keep_existing"].boolean, true);
  EXPECT_LE(report["unreliability_low"].number, report["unreliability"].number);
}

TEST(DesignCommand, RefusalsAreOneLineWithStatusTwo) {
  const std::string sites = std::string(NETREL_TEST_DATA) + "/sites30.gml";
  // One case names its input as the --best target, so it works on a copy; if the refusal failed,
  // the shared test data would remain intact.
  const std::filesystem::path copy = testing::TempPath("sites.gml");
  std::filesystem::copy_file(sites, copy);
  const std::string before = testing::ReadText(copy);
  // Each case pairs a command line with words its error must contain. In the first, diameter 1 on
  // 6 nodes needs 6 * 5 / 2 = 15 links, but only 9 are allowed.
  const struct {
    std::vector<std::string> args;
    std::string words;
  } cases[] = {
      {{"design", "--nodes", "6", "--links", "9", "--cost", "0", "--diameter", "1"},
       "Diameter: 1 needs every pair linked"},
      {{"design", "--population", "5"}, "--population"},
      {{"design", "--patience", "0"}, "--patience"},
      {{"design", "--time", "-1"}, "--time"},
      {{"design", "--sites", copy.string(), "--budget", "12000", "--best", copy.string()},
       "an input of the command"},
      {{"design", "--budget", "100"}, "--budget needs --sites FILE"},
  };
  for (const auto& c : cases) {
    const CommandOutcome run = Netrel(c.args);
    EXPECT_EQ(run.status, 2) << c.words;
    EXPECT_THAT(run.err, HasSubstr(c.words));
    EXPECT_EQ(testing::Lines(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  // An error message alone would not show that the file was left alone, so its text is compared
  // with what was read before the runs.
  EXPECT_EQ(testing::ReadText(copy), before);
  std::filesystem::remove(copy);
}

}  // namespace
}  // namespace netrel
