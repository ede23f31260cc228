/*
 * Runs the built netrel program's evolve command as a child process and checks its exit status,
 * stdout, stderr and the files it writes. The tests start from one small, seeded argument list and
 * append options to it, so the expected counts (6 individuals, 36 operations, a link budget of 15)
 * follow from that list. Networks found in a report or file are rebuilt as Graph objects and
 * measured again with the library's own functions, and the results must match the printed figures.
 * Runs that should be identical are compared through the operation log with its time columns cut
 * off.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "graph/Connectivity.h"
#include "graph/GraphFile.h"
#include "reliability/AllTReliabCalculation.h"
#include "support/Text.h"
#include "tests/cli/Json.h"
#include "tests/cli/RunCommand.h"

namespace netrel {
namespace {

using testing::CommandOutcome;
using ::testing::HasSubstr;
using testing::Json;

CommandOutcome Netrel(const std::vector<std::string>& args) {
  return testing::RunCommand(NETREL_BINARY, args);
}

// 8 nodes, 10 links, cost 30 % (E = 10 + Trunc(30 * 18 / 100) = 15), 6 individuals, 3
// generations: 36 operations.
std::vector<std::string> SmallRun(std::vector<std::string> extra) {
  std::vector<std::string> args = {
      "evolve", "--nodes", "8",  "--links",    "10", "--population", "6", "--iterations",
      "3",      "--cost",  "30", "--diameter", "4",  "--tournament", "2", "--mutation",
      "0.05",   "--seed",  "7"};
  // The extras go last, and the tests count on a repeated option replacing the value given above:
  // with --cost 150 appended the run uses 150, not 30.
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Rebuilds a Graph from the start and adj arrays of one reported individual. The report's link
// reliability is not read: each entry gets 0.5, the default of --p, so the result can be compared
// with the report only for runs that leave --p alone.
Graph NetworkOf(const Json& individual) {
  Graph g;
  for (const Json& v : individual["start"].items) g.Start.push_back(v.number);
  for (const Json& v : individual["adj"].items) g.Adj.push_back(v.number);
  g.Pr.assign(g.Adj.size(), 0.5);
  return g;
}

// CheckRel hands its result back through the reference R. Calling it here gives a value computed
// in the test's own process, apart from the run that printed the report.
long double Exact(const Graph& g) {
  long double R = 0;
  CheckRel(g, R, 0);
  return R;
}

// The CSV log without its two time columns.
std::string Untimed(const std::string& csv) {
  std::string out;
  for (const std::string& line : testing::Lines(csv)) {
    std::size_t cut = line.size();
    // Each pass moves cut back to the previous comma, so "1,cr1,2,15,0.9,10,20" is cut before
    // "20", then before "10", and leaves "1,cr1,2,15,0.9". A line without enough commas turns cut
    // into npos, which ends the loop and keeps the whole line.
    for (int commas = 0; commas < 2 && cut != std::string::npos; ++commas) {
      cut = line.rfind(',', cut - 1);
    }
    out += line.substr(0, cut) + "\n";
  }
  return out;
}

// Checks the figures fixed by SmallRun: 6 individuals of 8 nodes, at most 15 links and a diameter
// of at most 4. A caller that changes the nodes, population, cost or diameter cannot use it. A
// failed ASSERT leaves only this helper; the calling test goes on.
void ExpectValidPopulation(const Json& population) {
  ASSERT_EQ(population.size(), 6u);
  for (const Json& individual : population.items) {
    const Graph g = NetworkOf(individual);
    EXPECT_EQ(NodeCount(g), 8);
    EXPECT_LE(LinkCount(g), 15);
    // Connectivity is asserted before the diameter and the reliability are compared, so a
    // disconnected network stops the check here.
    ASSERT_TRUE(IsConnected(g));
    EXPECT_EQ(Diameter(g), individual["diameter"].number);
    EXPECT_LE(individual["diameter"].number, 4);
    // Compared without a tolerance: the long double is rounded to double first, so the report must
    // print enough digits for the same double to be read back.
    EXPECT_EQ(individual["reliability"].number, static_cast<double>(Exact(g)));
  }
}

TEST(EvolveCommand, JsonReportAgreesWithItself) {
  const CommandOutcome run = Netrel(SmallRun({"--json"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "no progress bar when stderr is no terminal";
  const Json report = testing::ParseJson(run.out);

  const Json& p = report["parameters"];
  EXPECT_EQ(p["nodes"].number, 8);
  EXPECT_EQ(p["mutation"].number, 0.05);
  EXPECT_EQ(p["seed"].number, 7);
  EXPECT_EQ(report["link_budget"].number, 15);
  ExpectValidPopulation(report["initial"]);
  ExpectValidPopulation(report["final"]);

  const Json& ops = report["operations"];
  ASSERT_EQ(ops.size(), 36u);
  // Indexed by verdict: 0 is counted as dcut, 1 as rcut and 2 as approved, as the comparisons
  // after the loop show.
  double tallies[3] = {0, 0, 0};
  for (std::size_t k = 0; k < ops.size(); ++k) {
    EXPECT_EQ(ops[k]["column"].number, k + 1);
    // Crossovers and mutations alternate and share one running number, so k = 0 is "cr1", k = 1 is
    // "mut2" and k = 35 is "mut36".
    EXPECT_EQ(ops[k]["header"].text, (k % 2 ? "mut" : "cr") + std::to_string(k + 1));
    const int verdict = static_cast<int>(ops[k]["verdict"].number);
    // Must stay an ASSERT ahead of the increment: the verdict is used as an index into tallies,
    // which has three elements.
    ASSERT_TRUE(verdict >= 0 && verdict <= 2);
    ++tallies[verdict];
    if (verdict == 0) {
      // A candidate with verdict 0 must carry no evaluation time; one check on the sum covers both
      // columns, as times are not negative.
      EXPECT_EQ(ops[k]["time_orig"].number + ops[k]["time_cumul"].number, 0);
    }
  }
  EXPECT_EQ(report["tallies"]["dcut"].number, tallies[0]);
  EXPECT_EQ(report["tallies"]["rcut"].number, tallies[1]);
  EXPECT_EQ(report["tallies"]["approved"].number, tallies[2]);
  // Only an upper limit can be checked, since the operations themselves do not say which of the
  // RCut were turned away by the bound.
  EXPECT_LE(report["tallies"]["rejected_by_bound"].number, tallies[1]);

  const Json& t = report["times"];
  // The parts are added after being read back from decimal text, so the sum may differ from the
  // printed total in its last digits.
  EXPECT_NEAR(t["time1"].number, t["timec1"].number + t["timem1"].number, 1e-9);
  EXPECT_NEAR(t["time2"].number, t["timec2"].number + t["timem2"].number, 1e-9);
  EXPECT_GE(t["total"].number, t["time1"].number);
  // The part of the run on one thread is a part of it.
  EXPECT_GT(t["sequential"].number, 0);
  EXPECT_LE(t["sequential"].number, t["total"].number);

  const Json& generations = report["generations"];
  // Three generations give four entries, because entry 0 describes the initial population.
  ASSERT_EQ(generations.size(), 4u);
  double best = 0;
  for (const Json& i : report["final"].items) best = std::max(best, i["reliability"].number);
  EXPECT_EQ(generations[3]["generation"].number, 3);
  // The last generation's best must be exactly the highest reliability in the final population, so
  // the two sections of the report cannot drift apart.
  EXPECT_EQ(generations[3]["best"].number, best);
}

// With --progress, stderr holds the initial population's last state and one line per
// generation whose best, mean and worst are the report's and whose operations count up to 36
// (6 individuals, 3 generations, 2 operations each).
TEST(EvolveCommand, ProgressLinesFollowTheGenerations) {
  // The run's stderr is captured and is no terminal, so the lines appear only because --progress
  // asks for them. JSON still goes to stdout, which must stay parseable.
  const CommandOutcome run = Netrel(SmallRun({"--json", "--progress"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const Json generations = testing::ParseJson(run.out)["generations"];
  ASSERT_EQ(generations.size(), 4u);
  const std::regex generation(
      "generation (\\d+): best (\\S+), mean (\\S+), worst (\\S+), (\\d+) of 36 operations");
  const std::regex population(
      "initial population: individual (\\d+) of 6, \\d+ tries(, (\\d+) of 6 evaluated)?");
  std::size_t next = 0;
  bool populationDone = false;
  for (const std::string& line : testing::Lines(run.err)) {
    std::smatch m;
    if (std::regex_match(line, m, population)) {
      EXPECT_EQ(next, 0u) << "the population's lines come first: " << line;
      // Group 3 is empty when the optional "evaluated" part is missing, so the comparison with "6"
      // is then false. Once the complete state has been seen the flag stays set.
      populationDone = populationDone || (m[1] == "6" && m[3] == "6");
    } else if (std::regex_match(line, m, generation)) {
      // Guards the index below: a fifth generation line would otherwise read past the end of the
      // report's four entries.
      ASSERT_LT(next, generations.size()) << line;
      const Json& g = generations[next];
      EXPECT_EQ(std::stoi(m[1]), static_cast<int>(next)) << line;
      EXPECT_NEAR(std::stod(m[2]), g["best"].number, 1e-15) << line;
      EXPECT_NEAR(std::stod(m[3]), g["mean"].number, 1e-15) << line;
      EXPECT_NEAR(std::stod(m[4]), g["worst"].number, 1e-15) << line;
      // Each generation adds 12 operations, 6 individuals times 2, so the lines for generations 0
      // to 3 must read 0, 12, 24 and 36.
      EXPECT_EQ(std::stoi(m[5]), static_cast<int>(12 * next)) << line;
      ++next;
    } else {
      ADD_FAILURE() << "unexpected line on stderr: " << line;
    }
  }
  // The loop alone would pass on an empty stderr; these two checks require the finished population
  // line and all four generation lines.
  EXPECT_TRUE(populationDone) << run.err;
  EXPECT_EQ(next, generations.size()) << run.err;
}

// The memory limit bounds every evaluation of a design run as it does one of rel: far too
// little refuses the run in one line, enough changes nothing.
TEST(EvolveCommand, MemoryLimitBoundsEachEvaluation) {
  const CommandOutcome refused = Netrel(SmallRun({"--method", "frontier", "--memory", "1K"}));
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, ::testing::StartsWith("netrel evolve: "));
  EXPECT_THAT(refused.err, HasSubstr("memory limit of 1 KiB"));
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
  const CommandOutcome plain = Netrel(SmallRun({"--method", "frontier", "--json"}));
  // The same seed and method with a generous limit: any difference from the plain run would mean
  // that the limit itself steers the search.
  const CommandOutcome enough =
      Netrel(SmallRun({"--method", "frontier", "--memory", "1G", "--json"}));
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(enough.status, 0) << enough.err;
  const Json a = testing::ParseJson(plain.out), b = testing::ParseJson(enough.out);
  ASSERT_EQ(a["final"].size(), b["final"].size());
  for (std::size_t i = 0; i < a["final"].size(); ++i) {
    EXPECT_EQ(a["final"][i]["reliability"].number, b["final"][i]["reliability"].number) << i;
  }
}

TEST(EvolveCommand, TextReportLogAndBestNetwork) {
  const auto log = testing::TempPath("log.csv"), best = testing::TempPath("best.txt");
  const CommandOutcome run = Netrel(SmallRun({"--log", log.string(), "--best", best.string()}));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = testing::Lines(run.out);
  // One line for E, seven times, three tallies, the bound rejections and the best network make 13.
  // The fixed indices below depend on this order: times at 1 to 7, tallies at 8 to 10, then 11 and
  // 12.
  ASSERT_EQ(lines.size(), 13u) << run.out;
  EXPECT_EQ(lines[0], "E = 15");
  const char* timeLabels[] = {"Time", "Time1", "Time2", "TimeC1", "TimeM1", "TimeC2", "TimeM2"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(std::regex_match(
        lines[1 + i], std::regex(std::string(timeLabels[i]) + ": \\d+ h \\d+ m \\d+ s \\d+ ms")))
        << lines[1 + i];
  }
  std::smatch m;
  int total = 0;
  const char* tallyLabels[] = {"DCut", "RCut", "Approved"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(
        std::regex_match(lines[8 + i], m, std::regex(std::string(tallyLabels[i]) + ": (\\d+)")))
        << lines[8 + i];
    total += std::stoi(m[1]);
  }
  // Each of the 36 operations must fall under exactly one of the three verdicts.
  EXPECT_EQ(total, 36);
  // Candidates whose upper bound on R missed the value to beat: some of the RCut.
  const int rcut = std::stoi(lines[9].substr(6));
  ASSERT_TRUE(std::regex_match(lines[11], m,
                               std::regex("Rejected by bound: (\\d+) of the RCut, without an "
                                          "exact check")))
      << lines[11];
  EXPECT_LE(std::stoi(m[1]), rcut);

  const std::vector<std::string> rows = testing::Lines(testing::ReadText(log));
  // A header and 36 operations, which makes rows[36] the last one.
  ASSERT_EQ(rows.size(), 37u);
  EXPECT_EQ(rows[0], "column,header,verdict,edges,rel,time_orig,time_cumul");
  EXPECT_THAT(rows[1], ::testing::StartsWith("1,cr1,"));
  EXPECT_THAT(rows[36], ::testing::StartsWith("36,mut36,"));

  // Reads the network back from the file and measures it afresh, so the summary line has to
  // describe the network that was really saved.
  const Graph g = ReadGraphFile(best.string());
  EXPECT_LE(LinkCount(g), 15);
  EXPECT_EQ(lines[12], "Best: reliability " + FormatReal(static_cast<double>(Exact(g))) +
                           ", diameter " + std::to_string(Diameter(g)) + ", links " +
                           std::to_string(LinkCount(g)));
  std::filesystem::remove(log);
  std::filesystem::remove(best);
}

TEST(EvolveCommand, PlotDrawsEveryGenerationOfTheJsonReport) {
  const auto plot = testing::TempPath("chart.svg");
  const CommandOutcome run = Netrel(SmallRun({"--plot", plot.string(), "--json"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = testing::ReadText(plot);
  EXPECT_THAT(svg, ::testing::StartsWith("<svg xmlns=\"http://www.w3.org/2000/svg\""));
  EXPECT_THAT(svg, ::testing::EndsWith("</svg>\n"));
  // Three curves (best, mean, worst), each a point for generations 0 to 3.
  const std::regex polyline("<polyline[^>]*points=\"([^\"]*)\"");
  int curves = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), polyline);
       it != std::sregex_iterator(); ++it, ++curves) {
    const std::string points = (*it)[1];
    // Each point is written as "x,y" and so holds one comma: four commas are four points.
    EXPECT_EQ(std::count(points.begin(), points.end(), ','), 4) << points;
  }
  // Needed because the loop body never runs, and so never fails, when the chart holds no polyline.
  EXPECT_EQ(curves, 3);
  std::filesystem::remove(plot);
}

// Runs seed 7 once on one thread and once on two. The log and the best network must match as text,
// so the order of the logged operations may not depend on which thread finishes first.
TEST(EvolveCommand, SameSeedRepeatsTheRunWhateverTheThreads) {
  std::string logs[2], bests[2];
  for (int i = 0; i < 2; ++i) {
    const auto log = testing::TempPath("log.csv"), best = testing::TempPath("best.txt");
    const CommandOutcome run = Netrel(SmallRun(
        {"--threads", i == 0 ? "1" : "2", "--log", log.string(), "--best", best.string()}));
    ASSERT_EQ(run.status, 0) << run.err;
    // The time columns differ from run to run, so they are removed before the comparison.
    logs[i] = Untimed(testing::ReadText(log));
    bests[i] = testing::ReadText(best);
    std::filesystem::remove(log);
    std::filesystem::remove(best);
  }
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_EQ(bests[0], bests[1]);
  // Two empty logs would also be equal; this makes sure that there was a whole run to compare.
  EXPECT_EQ(testing::Lines(logs[0]).size(), 37u);
}

// Gives only a seed and one generation, so the remaining parameters show their defaults.
TEST(EvolveCommand, WindowDefaults) {
  const CommandOutcome run = Netrel({"evolve", "--seed", "3", "--iterations", "1", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json report = testing::ParseJson(run.out);
  const Json& p = report["parameters"];
  EXPECT_EQ(p["nodes"].number, 20);
  EXPECT_EQ(p["links"].number, 35);
  EXPECT_EQ(p["population"].number, 30);
  EXPECT_EQ(p["mutation"].number, 0.005);
  EXPECT_EQ(p["cost"].number, 0.5);
  EXPECT_EQ(p["diameter"].number, 5);
  EXPECT_EQ(p["tournament"].number, 3);
  // The default cost is 0.5 %, not 50 %: 20 nodes have 190 pairs, so E = 35 + Trunc(0.5 * 155 /
  // 100) = 35, and no link is added to the budget.
  EXPECT_EQ(report["link_budget"].number, 35);
  // 30 individuals, 1 generation, 2 operations each.
  EXPECT_EQ(report["operations"].size(), 60u);
  EXPECT_EQ(report["final"].size(), 30u);
}

// 8 nodes have 8 * 7 / 2 = 28 pairs. Cost 150 would give 10 + 27 = 37 by the formula and is held
// at 28 with a warning; cost 100 gives 10 + 18 = 28 by itself and must stay silent.
TEST(EvolveCommand, CostAboveHundredTakesEveryNodePairWithOneWarning) {
  const CommandOutcome run = Netrel(SmallRun({"--cost", "150", "--iterations", "1"}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "netrel evolve: Cost (%): 150 is above 100, so the link budget is every node pair: "
            "E = 28\n");
  EXPECT_THAT(run.out, ::testing::StartsWith("E = 28\n"));
  const CommandOutcome hundred = Netrel(SmallRun({"--cost", "100", "--iterations", "1"}));
  EXPECT_EQ(hundred.status, 0) << hundred.err;
  EXPECT_EQ(hundred.err, "");
  EXPECT_THAT(hundred.out, ::testing::StartsWith("E = 28\n"));
}

TEST(EvolveCommand, DesignModeAndSeedsAsWritten) {
  const CommandOutcome run = Netrel(
      SmallRun({"--iterations", "1", "--no-compare", "--method", "auto", "--p", "0.9", "--json"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const Json p = testing::ParseJson(run.out)["parameters"];
  EXPECT_FALSE(p["compare"].boolean);
  EXPECT_EQ(p["method"].text, "auto");
  EXPECT_EQ(p["p"].number, 0.9);

  const CommandOutcome defaults = Netrel(SmallRun({"--iterations", "1", "--json"}));
  ASSERT_EQ(defaults.status, 0) << defaults.err;
  const Json d = testing::ParseJson(defaults.out)["parameters"];
  EXPECT_TRUE(d["compare"].boolean);
  EXPECT_EQ(d["method"].text, "factoring");
  EXPECT_EQ(d["p"].number, 0.5);

  // "+7" and " 7" are 7 in every whole-number field; the largest seed is taken.
  const auto log = [](const std::vector<std::string>& extra) {
    const auto file = testing::TempPath("log.csv");
    std::vector<std::string> args = SmallRun({"--log", file.string()});
    args.insert(args.end(), extra.begin(), extra.end());
    const CommandOutcome outcome = Netrel(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string text = Untimed(testing::ReadText(file));
    std::filesystem::remove(file);
    return text;
  };
  const std::string plain = log({});
  // Seed 7, 8 nodes and population 6 are already SmallRun's values, so only the spelling differs
  // from the plain run.
  EXPECT_EQ(log({"--seed", "+7", "--nodes", "+8", "--population", " 6"}), plain);
}

// The largest seed is a seed like any other: it repeats its run, and its run is none of the
// runs it would become if it were cut to fewer bits, wrapped or read as a signed number (0,
// 2^32 - 1, 2^63 - 1, one below it). The report gives it back digit for digit.
TEST(EvolveCommand, TheLargestSeedRepeatsARunOfItsOwn) {
  // 2^64 - 1, kept as text so that no conversion in the test can alter it.
  const std::string largest = "18446744073709551615";
  const auto run = [](const std::string& seed) {
    const auto file = testing::TempPath("log.csv");
    const CommandOutcome outcome = Netrel(SmallRun({"--seed", seed, "--log", file.string()}));
    EXPECT_EQ(outcome.status, 0) << seed << ": " << outcome.err;
    const std::string log = Untimed(testing::ReadText(file));
    std::filesystem::remove(file);
    EXPECT_EQ(testing::Lines(log).size(), 37u) << seed << ": a header and 36 operations";
    return log;
  };
  const std::string log = run(largest);
  EXPECT_EQ(run(largest), log);
  for (const char* other : {"0", "4294967295", "9223372036854775807", "18446744073709551614"}) {
    EXPECT_NE(run(other), log) << "seed " << other;
  }
  const CommandOutcome json = Netrel(SmallRun({"--seed", largest, "--json"}));
  ASSERT_EQ(json.status, 0) << json.err;
  // Searched for in the raw output because Json holds numbers as double, which has too few bits
  // for this seed and would hide a wrong last digit.
  EXPECT_THAT(json.out, HasSubstr("\"seed\": " + largest + ","));
}

// These runs do not use SmallRun, so options left out have their defaults, and the messages show
// it: 19..190 links for 20 nodes, a tournament of 1..30 for 30 individuals. One option can be
// refused with two ranges: 70000 nodes fail the whole-number field's 0..65535, while 300 pass it
// and fail the command's 2..255. 300 individuals over 200 generations make 300 * 200 * 2 = 120000
// operations.
TEST(EvolveCommand, RefusalsAreOneLineWithStatusTwo) {
  const std::string unwritable = "/nonexistent-folder/log.csv";
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--population", "1"},
       "Size of Population: 1 is outside 2..65535: tournament selection needs at least 2 "
       "individuals"},
      {{"--tournament", "0"}, "Tournament: 0 is outside 1..65535"},
      {{"--population", "300", "--iterations", "200"}, "make 120000 operations"},
      {{"--nodes", "300", "--links", "400"}, "Number of Vertex: 300 is outside 2..255"},
      {{"--links", "200"}, "Number of Edges: 200 is outside 19..190 for 20 nodes"},
      // A negative cost is refused, also where the formula's rounding would leave E = m.
      {{"--cost", "-10"}, "--cost -10 is below 0"},
      {{"--cost", "-1"}, "--cost -1 is below 0"},
      {{"--mutation", "abc"}, "Mutation Prob.: 'abc' is not a number"},
      {{"--mutation", "2"}, "Mutation Prob.: 2 is outside 0..1"},
      {{"--mutation", "-1"}, "Mutation Prob.: -1 is outside 0..1"},
      {{"--nodes", "70000"}, "Number of Vertex: 70000 is outside 0..65535"},
      {{"--tournament", "400"}, "Tournament: 400 is outside 1..30"},
      {{"--threads", "-2"}, "Threads: -2 is outside 0..256"},
      {{"--threads", "99999999999999999999"}, "Threads: 99999999999999999999 is outside 0..256"},
      {{"--seed", "18446744073709551616"},
       "Seed: 18446744073709551616 is outside 0..18446744073709551615"},
      {{"--method", "fast"}, "Method: 'fast' is not one of factoring, frontier, subsets, auto"},
      {{"--p", "1.5"}, "Link reliability: 1.5 is outside 0..1"},
      {{"--compare", "--no-compare"}, "--compare and --no-compare contradict each other"},
      {{"--generations", "3"}, "unknown option --generations"},
      {{"--log", unwritable}, "/nonexistent-folder/log.csv: cannot write the operation log"},
      {{"--plot", "/nonexistent-folder/c.svg"},
       "/nonexistent-folder/c.svg: cannot write the convergence chart"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"evolve"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandOutcome outcome = Netrel(args);
    EXPECT_EQ(outcome.status, 2) << c.message;
    // A refused run must leave stdout empty, so a caller that pipes it never receives part of a
    // report.
    EXPECT_EQ(outcome.out, "") << c.message;
    EXPECT_THAT(outcome.err, ::testing::StartsWith("netrel evolve: ")) << c.message;
    EXPECT_THAT(outcome.err, HasSubstr(c.message));
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
}

// Asking for help is a success: status 0, with the text on stdout rather than stderr.
TEST(EvolveCommand, HelpDescribesTheOptions) {
  const CommandOutcome help = Netrel({"evolve", "--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"--nodes", "--links", "--population", "--mutation", "--cost", "--diameter", "--tournament",
        "--iterations", "--seed", "--threads", "--json", "--log", "--best", "--plot", "--compare",
        "--no-compare", "--method", "--p"}) {
    EXPECT_THAT(help.out, HasSubstr(option));
  }
}

}  // namespace
}  // namespace netrel
