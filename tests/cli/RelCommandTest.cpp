#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "graph/GraphFile.h"
#include "tests/cli/Json.h"
#include "tests/cli/RunCommand.h"
#include "tests/support/Enumeration.h"
#include "tests/support/GridCount.h"

namespace netrel {
namespace {

namespace fs = std::filesystem;

const fs::path kData = NETREL_TEST_DATA;

using Outcome = testing::CommandOutcome;

Outcome RunNetrel(const std::vector<std::string>& args) {
  return testing::RunCommand(NETREL_BINARY, args);
}

std::string Data(const std::string& file) { return (kData / file).string(); }

// The text of the value that follows "key": inside the object that follows "object": (or at
// the top level when object is empty), up to the next comma or closing brace.
std::optional<std::string> JsonField(const std::string& json, const std::string& object,
                                     const std::string& key) {
  std::size_t from = 0;
  if (!object.empty()) {
    from = json.find("\"" + object + "\": {");
    if (from == std::string::npos) return std::nullopt;
  }
  const std::string pattern = "\"" + key + "\": ";
  const std::size_t at = json.find(pattern, from);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t begin = at + pattern.size();
  const std::size_t end = json.find_first_of(",}", begin);
  return json.substr(begin, end - begin);
}

long double JsonNumber(const std::string& json, const std::string& object, const std::string& key) {
  const auto text = JsonField(json, object, key);
  if (!text) {
    ADD_FAILURE() << "no " << object << "." << key << " in " << json;
    return NAN;
  }
  char* end = nullptr;
  const long double value = std::strtold(text->c_str(), &end);
  EXPECT_EQ(*end, '\0') << "not a number: " << *text;
  return value;
}

TEST(RelCommand, EveryDataNetworkGetsItsExactReliability) {
  // Known values come from an independent count of connected link states; the rest are
  // enumerated here.
  const struct {
    const char* file;
    int nodes, links;
    std::optional<long double> known;
  } cases[] = {
      {"triangle.txt", 3, 3, 0.5L},           {"triangle_windows.txt", 3, 3, 0.5L},
      {"k5.txt", 5, 10, 0.7109375L},          {"cube.txt", 8, 12, 0.264404296875L},
      {"petersen.txt", 10, 15, std::nullopt}, {"grid4x4.txt", 16, 24, 555195.0L / (1 << 24)},
      {"tree.txt", 6, 5, 1.0L / 32},          {"triangle_tail.txt", 4, 4, 0.25L},
      {"disconnected.txt", 6, 6, 0.0L},       {"single_node.txt", 1, 0, 1.0L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const long double expected =
        c.known ? *c.known : testing::EnumeratedReliability(ReadGraphFile(Data(c.file)));
    const Outcome run = RunNetrel({"rel", Data(c.file), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonNumber(run.out, "", "nodes"), c.nodes);
    EXPECT_EQ(JsonNumber(run.out, "", "links"), c.links);
    const long double original = JsonNumber(run.out, "original", "reliability");
    EXPECT_NEAR(original, expected, 1e-15L) << run.out;
    EXPECT_EQ(JsonField(run.out, "cumulative", "reliability"),
              JsonField(run.out, "original", "reliability"));
  }
}

TEST(RelCommand, MethodsAgreeAndAutoNamesTheOneItTook) {
  // Petersen: 5968 of its 2^15 link states connect it; the 5x5 grid's value is the exact count
  // of its connected spanning subgraphs over 2^40.
  const long double petersen = 0.18212890625L, grid5x5 = testing::GridReliabilityAtHalf(5, 5);
  const struct {
    const char* file;
    const char* method;
    const char* used;
    long double reliability;
  } cases[] = {
      {"grid5x5.txt", "factoring", "factoring", grid5x5},
      {"grid5x5.txt", "frontier", "frontier", grid5x5},
      {"grid5x5.txt", "auto", "frontier", grid5x5},
      {"petersen.txt", "auto", "factoring", petersen},
      {"petersen.txt", "factoring", "factoring", petersen},
      {"petersen.txt", "frontier", "frontier", petersen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.method);
    const Outcome run = RunNetrel({"rel", Data(c.file), "--method", c.method, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonField(run.out, "", "method"), std::string("\"") + c.used + "\"");
    EXPECT_NEAR(JsonNumber(run.out, "original", "reliability"), c.reliability, 1e-15L);
  }
  // Beyond factoring's reach: 180 links, frontier 11 nodes wide. The truth is the exact count
  // of the grid's connected spanning subgraphs (a 162-bit number) over 2^180.
  const Outcome grid = RunNetrel({"rel", Data("grid10x10.txt"), "--json"});
  ASSERT_EQ(grid.status, 0) << grid.err;
  EXPECT_EQ(JsonField(grid.out, "", "method"), "\"frontier\"");
  EXPECT_NEAR(
      JsonNumber(grid.out, "original", "reliability") / testing::GridReliabilityAtHalf(10, 10), 1,
      1e-12);
}

TEST(RelCommand, TheFrontierPlanIsReportedWhereItSwept) {
  // grid10x10: one block of 100 nodes and 180 links, folded at its corners to 96 and 176. A
  // row-major sweep holds 11 nodes; no order holds fewer than 10 (the grid's separations).
  const Outcome grid = RunNetrel({"rel", Data("grid10x10.txt"), "--json"});
  ASSERT_EQ(grid.status, 0) << grid.err;
  const testing::Json frontier = testing::ParseJson(grid.out)["frontier"];
  ASSERT_EQ(frontier.kind, testing::Json::kObject) << grid.out;
  EXPECT_GE(frontier["width"].number, 10);
  EXPECT_LE(frontier["width"].number, 11);
  EXPECT_GE(frontier["predicted_states"].number, 1);
  ASSERT_EQ(frontier["blocks"].size(), 1u);
  EXPECT_EQ(frontier["blocks"][0]["nodes"].number, 100);
  EXPECT_EQ(frontier["blocks"][0]["links"].number, 180);
  EXPECT_EQ(frontier["blocks"][0]["width"].number, frontier["width"].number);
  EXPECT_EQ(frontier["blocks"][0]["predicted_states"].number, frontier["predicted_states"].number);

  const Outcome text = RunNetrel({"rel", Data("grid10x10.txt")});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::string line =
      "Frontier: " + std::to_string(static_cast<int>(frontier["width"].number)) + " nodes wide, ";
  EXPECT_NE(text.out.find(line), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" states predicted\n"), std::string::npos) << text.out;

  // Factoring sweeps nothing: null, and no line.
  const Outcome factoring = RunNetrel({"rel", Data("petersen.txt"), "--json"});
  ASSERT_EQ(factoring.status, 0) << factoring.err;
  EXPECT_EQ(testing::ParseJson(factoring.out)["frontier"].kind, testing::Json::kNull);
  const Outcome plain = RunNetrel({"rel", Data("petersen.txt")});
  EXPECT_EQ(plain.out.find("Frontier:"), std::string::npos) << plain.out;
}

TEST(RelCommand, PlainOutputShowsCountsProbabilitiesAndTimes) {
  const Outcome run = RunNetrel({"rel", Data("triangle.txt")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  std::string first, original, cumulative, r, q, blocks, extra;
  for (std::string* line : {&first, &original, &cumulative, &r, &q, &blocks}) {
    std::getline(lines, *line);
  }
  EXPECT_FALSE(std::getline(lines, extra)) << run.out;
  EXPECT_EQ(first, Data("triangle.txt") + ": 3 nodes, 3 links, method factoring");
  EXPECT_EQ(original.rfind("Original    Prob: 0.5    Time: ", 0), 0u) << original;
  EXPECT_EQ(cumulative.rfind("Cumulative  Prob: 0.5    Time: ", 0), 0u) << cumulative;
  for (const auto& line : {original, cumulative}) {
    EXPECT_NE(line.find(" h "), std::string::npos) << line;
    EXPECT_NE(line.find(" ms"), std::string::npos) << line;
  }
  // 17 significant digits: the last ones show how the factoring rounded.
  for (const auto& [line, label] : {std::pair{r, "R       "}, {q, "1 - R   "}}) {
    ASSERT_EQ(line.rfind(label, 0), 0u) << line;
    const std::string digits = line.substr(std::string(label).size());
    EXPECT_NEAR(std::stold(digits), 0.5L, 1e-16L) << line;
    EXPECT_LE(digits.size(), std::string("0.12345678901234567").size()) << line;
  }
  EXPECT_EQ(blocks,
            "Blocks: 1, 0 bridges, largest 3 nodes 3 links; blocks per method: factoring 1");
}

TEST(RelCommand, PlainOutputShowsSeventeenDigitsTheComponentsAndWhatWasMerged) {
  // The parallel links 0.9 and 0.5 fail together with 0.1 * 0.5 = 0.05, so Amsterdam-London
  // works with 0.95; the triangle with Paris holds with 0.95 * 0.8 + 0.95 * 0.6 + 0.8 * 0.6 -
  // 2 * 0.95 * 0.8 * 0.6 = 0.898, New York hangs on by 0.7: R = 0.6286, 1 - R = 0.3714, each
  // shown to 17 digits and right to the last few.
  const Outcome merged = RunNetrel({"rel", Data("comments.edges")});
  ASSERT_EQ(merged.status, 0) << merged.err;
  for (const auto& [label, value] : {std::pair{"\nR       ", 0.6286L}, {"\n1 - R   ", 0.3714L}}) {
    const std::size_t at = merged.out.find(label);
    ASSERT_NE(at, std::string::npos) << merged.out;
    const std::string digits =
        merged.out.substr(at + std::string(label).size(),
                          merged.out.find('\n', at + 1) - at - std::string(label).size());
    EXPECT_LE(digits.size(), std::string("0.12345678901234567").size()) << digits;
    EXPECT_NEAR(static_cast<double>(std::stold(digits) / value), 1.0, 1e-15) << digits;
  }
  EXPECT_NE(merged.out.find("\nRead: 1 parallel link merged, 1 self-loop left out\n"),
            std::string::npos)
      << merged.out;
  const Outcome apart = RunNetrel({"rel", Data("two_parts.edges")});
  ASSERT_EQ(apart.status, 0) << apart.err;
  EXPECT_NE(apart.out.find("\nR       0\n1 - R   1\nNot connected: 2 components, so R = 0\n"),
            std::string::npos)
      << apart.out;
}

TEST(RelCommand, EveryFormatGivesItsReliability) {
  const fs::path renamed = testing::TempPath("zoo.txt");
  fs::copy_file(Data("zoo.gml"), renamed);
  // The split of each file, read off its links: a triangle with a pendant link is one block
  // of 3 nodes and 3 links plus a bridge; a ring of four is one block; a network in pieces is
  // not split.
  const struct {
    std::vector<std::string> args;
    long double reliability;
    int components, blocks, bridges, largestNodes, largestLinks;
  } cases[] = {
      {{Data("zoo.gml")}, 0.3125L, 1, 2, 1, 3, 3},
      {{renamed.string(), "--format", "gml"}, 0.3125L, 1, 2, 1, 3, 3},
      {{Data("drawing.gml"), "--p", "0.9"}, 0.972L, 1, 1, 0, 3, 3},
      {{Data("reliabilities.gml"), "--p-attr", "reliability", "--p", "0.3"},
       0.6487L,
       1,
       1,
       0,
       4,
       4},
      {{Data("gephi.graphml"), "--p-attr=reliability", "--p=0.6"}, 0.902L * 0.6L, 1, 2, 1, 3, 3},
      {{Data("comments.edges")}, 0.6286L, 1, 2, 1, 3, 3},
      {{Data("mixed.edges"), "--p", "1"}, 0.9L + 0.8L - 0.72L, 1, 1, 0, 3, 3},
      {{Data("k5.txt"), "--p", "0.5"}, 0.7109375L, 1, 1, 0, 5, 10},
      {{Data("airports.net"), "--p-attr", "weight", "--p", "0.4"}, 0, 2, 0, 0, 0, 0},
      {{Data("two_parts.edges")}, 0, 2, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    std::vector<std::string> args = {"rel", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = RunNetrel(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const long double r = JsonNumber(run.out, "original", "reliability");
    EXPECT_NEAR(r, c.reliability, 1e-15L) << run.out;
    EXPECT_NEAR(JsonNumber(run.out, "original", "unreliability"), 1 - c.reliability, 1e-15L);
    EXPECT_EQ(JsonField(run.out, "cumulative", "unreliability"),
              JsonField(run.out, "original", "unreliability"));
    EXPECT_EQ(JsonNumber(run.out, "", "components"), c.components);
    EXPECT_EQ(JsonNumber(run.out, "", "blocks"), c.blocks);
    EXPECT_EQ(JsonNumber(run.out, "", "bridges"), c.bridges);
    EXPECT_EQ(JsonNumber(run.out, "largest_block", "nodes"), c.largestNodes);
    EXPECT_EQ(JsonNumber(run.out, "largest_block", "links"), c.largestLinks);
    if (c.components == 1) {
      EXPECT_GE(
          JsonNumber(run.out, "methods", "factoring") + JsonNumber(run.out, "methods", "frontier"),
          1);
    }
  }
  fs::remove(renamed);
}

TEST(RelCommand, MissedThresholdShowsZeroUnderCumulative) {
  const Outcome run = RunNetrel({"rel", Data("k5.txt"), "--threshold", "0.8"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Original    Prob: 0.7109375 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Cumulative  Prob: 0 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("required 0.8: not reached"), std::string::npos) << run.out;
}

TEST(RelCommand, CumulativeAgainstThresholds) {
  // K5 has reliability 0.7109375 (728 of its 1024 link states connect it): a bound equal to
  // the threshold passes, under every method.
  const struct {
    std::string threshold;
    bool passed;
  } cases[] = {
      {"0", true}, {"0.5", true}, {"0,7", true}, {"0.7109375", true}, {"0.72", false}, {"1", false},
  };
  for (const char* method : {"factoring", "frontier", "auto"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.threshold + " by " + method);
      const Outcome run = RunNetrel(
          {"rel", Data("k5.txt"), "--json", "--method", method, "--threshold=" + c.threshold});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_NEAR(JsonNumber(run.out, "original", "reliability"), 0.7109375L, 1e-16L);
      EXPECT_EQ(JsonField(run.out, "cumulative", "passed"), c.passed ? "true" : "false");
      if (c.passed) {
        EXPECT_EQ(JsonField(run.out, "cumulative", "reliability"),
                  JsonField(run.out, "original", "reliability"));
      } else {
        EXPECT_EQ(JsonNumber(run.out, "cumulative", "reliability"), 0.0L);
      }
      std::string required = c.threshold;
      for (char& ch : required) ch = ch == ',' ? '.' : ch;
      EXPECT_EQ(JsonNumber(run.out, "cumulative", "required"), std::stold(required));
      EXPECT_GE(JsonNumber(run.out, "original", "seconds"), 0);
      EXPECT_GE(JsonNumber(run.out, "cumulative", "seconds"), 0);
    }
  }
}

TEST(RelCommand, JsonIsOneObjectWithTheFileNameEscaped) {
  const fs::path dir =
      fs::temp_directory_path() / ("netrel_rel_json_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "say \"hi\"\\tab\there.txt";
  fs::copy_file(Data("triangle.txt"), file, fs::copy_options::overwrite_existing);
  const Outcome run = RunNetrel({"rel", "--json", file.string()});
  fs::remove_all(dir);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.front(), '{');
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "more than one line";
  const std::string name = "say \\\"hi\\\"\\\\tab\\u0009here.txt";
  EXPECT_EQ(run.out.rfind("{\"file\": \"" + dir.string() + "/" + name + "\", \"nodes\": 3", 0), 0u)
      << run.out;
  EXPECT_NEAR(JsonNumber(run.out, "original", "reliability"), 0.5L, 1e-15L);
}

TEST(RelCommand, BadInputsExitWithStatus2AndOneLine) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // expected in the line after "netrel rel: "
  } cases[] = {
      {"missing file", {"rel", Data("absent.txt")}, Data("absent.txt") + ": cannot open the file"},
      {"bad neighbour",
       {"rel", Data("bad_neighbour.txt")},
       Data("bad_neighbour.txt") + ", line 2: neighbour 9 is outside 1..3"},
      {"link in one run", {"rel", Data("one_sided_link.txt")}, "node 3 does not list 1"},
      {"no file", {"rel"}, "no graph file given"},
      // Several files make rows (RelBatchTest); an option of one network is refused for them.
      {"two files, importance",
       {"rel", Data("k5.txt"), Data("cube.txt"), "--importance"},
       "unknown option --importance for several networks"},
      {"unknown option", {"rel", Data("k5.txt"), "--fast"}, "unknown option --fast"},
      {"threshold not a number", {"rel", Data("k5.txt"), "--threshold", "high"}, "'high'"},
      {"threshold not finite", {"rel", Data("k5.txt"), "--threshold", "inf"}, "'inf'"},
      {"threshold below 0", {"rel", Data("k5.txt"), "--threshold", "-0.1"}, "-0.1 is below 0"},
      {"threshold above 1", {"rel", Data("k5.txt"), "--threshold", "1.5"}, "1.5 is above 1"},
      {"threshold without value", {"rel", Data("k5.txt"), "--threshold"}, "needs a value"},
      {"json with a value", {"rel", Data("k5.txt"), "--json=yes"}, "takes no value"},
      {"unknown method",
       {"rel", Data("k5.txt"), "--method", "fast"},
       "method: 'fast' is not one of factoring, frontier, subsets, estimate, auto"},
      {"GML syntax",
       {"rel", Data("broken.gml")},
       Data("broken.gml") + ", line 1: the graph list opened here is not closed"},
      {"GraphML tags",
       {"rel", Data("broken.graphml")},
       Data("broken.graphml") + ", line 7: Opening and ending tag mismatch"},
      {"unknown extension",
       {"rel", Data("reliability_corpus.txt") + ".csv"},
       ".csv: the extension '.csv' names no network format; name the format, one of graph"},
      {"unknown format", {"rel", Data("k5.txt"), "--format", "dot"}, "--format: 'dot' is not"},
      {"p above 1", {"rel", Data("k5.txt"), "--p", "2"}, "--p: 2 is outside 0..1"},
      {"p not a number", {"rel", Data("k5.txt"), "--p", "half"}, "'half'"},
      {"attribute missing",
       {"rel", Data("reliabilities.gml"), "--p-attr", "reliability"},
       Data("reliabilities.gml") + ", line 10 (C - D) has no attribute 'reliability'"},
      {"value out of range",
       {"rel", Data("bad_value.edges")},
       Data("bad_value.edges") + ", line 2 (b - c): reliability: '0,8' is not a number"},
      {"p given twice", {"rel", Data("k5.txt"), "--p", "0.9", "--p", "0.5"}, "--p is given twice"},
      {"p and q", {"rel", Data("k5.txt"), "--p", "0.9", "--q", "0.1"}, "--p and --q both"},
      {"p-attr and q-attr",
       {"rel", Data("zoo.gml"), "--p-attr", "a", "--q-attr", "b"},
       "--p-attr and --q-attr"},
      {"q not a number", {"rel", Data("k5.txt"), "--q", "0x1p-3"}, "--q: '0x1p-3' is not a number"},
      {"q above 1", {"rel", Data("k5.txt"), "--q", "1.5"}, "--q: 1.5 is outside 0..1"},
      {"directed-as", {"rel", Data("k5.txt"), "--directed-as", "both"}, "'both' is not one of"},
      {"lone arc",
       {"rel", Data("one_way.gml")},
       Data("one_way.gml") + ", line 6 (a -> b): an arc without its reverse"},
      {"endless file",
       {"rel", "/dev/zero", "--format", "edgelist"},
       "/dev/zero: the file is larger"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunNetrel(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("netrel rel: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

// A file of the test's own whose name holds a byte that is not UTF-8 and an escape character.
class OddlyNamedFile {
 public:
  explicit OddlyNamedFile(const std::string& text)
      : path_(fs::temp_directory_path() /
              ("netrel_" + std::to_string(::getpid()) + "_\xff\x1b[2J.edges")) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~OddlyNamedFile() { fs::remove(path_); }
  std::string Path() const { return path_.string(); }

 private:
  fs::path path_;
};

TEST(RelCommand, NamesFromOutsideAreEscapedInTextAndJson) {
  const OddlyNamedFile file("a b 0.9\n");
  const Outcome text = RunNetrel({"rel", file.Path()});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("_\\xff\\x1b[2J.edges: 2 nodes"), std::string::npos) << text.out;
  const Outcome json = RunNetrel({"rel", file.Path(), "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  for (const Outcome* run : {&text, &json}) {
    EXPECT_EQ(run->out.find('\xff'), std::string::npos);
    EXPECT_EQ(run->out.find('\x1b'), std::string::npos);
  }
  const testing::Json document = testing::ParseJson(json.out);
  EXPECT_NE(JsonField(json.out, "", "file")->find("\\\\xff\\u001b[2J.edges"), std::string::npos)
      << json.out;
  const OddlyNamedFile bad("a b 2\n");
  const Outcome refused = RunNetrel({"rel", bad.Path()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err.find('\xff'), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << refused.err;
}

// 17000 links in series at 0.5: R = 2^-17000, below even the long double's range. By hand,
// log10 R = -17000 log10 2 = -17000 x 0.30102999566398120 = -5117.5099262876804.
TEST(RelCommand, ReliabilityBelowTheRangeIsAPowerOfTen) {
  const fs::path path =
      fs::temp_directory_path() / ("netrel_path_" + std::to_string(::getpid()) + ".edges");
  {
    std::ofstream out(path);
    for (int i = 0; i < 17000; ++i) out << i << " " << i + 1 << "\n";
  }
  const Outcome text = RunNetrel({"rel", path.string(), "--p", "0.5"});
  EXPECT_NE(text.out.find("\nR       10^-5117.51 (below the range"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Original    Prob: 10^-5117.51"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Blocks: 17000, 17000 bridges (every block a bridge)"), std::string::npos)
      << text.out;
  const Outcome json = RunNetrel({"rel", path.string(), "--p", "0.5", "--json"});
  fs::remove(path);
  EXPECT_NEAR(JsonNumber(json.out, "original", "log10_reliability"), -5117.5099262876804L, 1e-10L);
  // Within the range the logarithm is that of the value: log10 0.5 for the triangle.
  const Outcome triangle = RunNetrel({"rel", Data("triangle.txt"), "--json"});
  EXPECT_NEAR(JsonNumber(triangle.out, "original", "log10_reliability"), -0.30102999566398120L,
              1e-14L);
}

// --q gives the failure probability of every link without a value, and makes an edge list's
// third column failure probabilities: R = (1 - 0.25)(1 - 0.5) = 0.375 for a - b - c.
TEST(RelCommand, QStatesFailureProbabilities) {
  const fs::path path =
      fs::temp_directory_path() / ("netrel_q_" + std::to_string(::getpid()) + ".edges");
  std::ofstream(path) << "a b 0.25\nb c\n";
  const Outcome run = RunNetrel({"rel", path.string(), "--q", "0.5", "--json"});
  fs::remove(path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NEAR(JsonNumber(run.out, "original", "reliability"), 0.375L, 1e-15L);
}

TEST(RelCommand, HelpDescribesTheUsage) {
  const Outcome run = RunNetrel({"rel", "--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind(
                "usage: netrel rel FILE [--format NAME] [--p X | --q X] [--p-attr NAME | --q-attr "
                "NAME]\n",
                0),
            0u)
      << run.out;
  for (const char* word :
       {"Original", "Cumulative", "--threshold X", "--json", "--format NAME", "--p X",
        "--p-attr NAME", ".gml", ".graphml", ".edges", ".net", "1 - (1-p1)(1-p2)"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
}

// --bounds adds certified bounds around the exact value, for R and for 1 - R, in the text and
// in the JSON; without it the JSON says null. K5 at q = 1e-3: 1 - R is about 5 q^4 = 5e-12.
TEST(RelCommand, BoundsSurroundTheExactValue) {
  Graph k5 = ReadGraphFile(Data("k5.txt"));
  k5.Q.assign(k5.Pr.size(), 1e-3);
  for (double& p : k5.Pr) p = 1 - 1e-3;
  const testing::EnumeratedValue exact = testing::Enumerated(k5);
  const Outcome json = RunNetrel({"rel", Data("k5.txt"), "--q", "0.001", "--bounds", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_LE(JsonNumber(json.out, "bounds", "reliability_low"), exact.R);
  EXPECT_GE(JsonNumber(json.out, "bounds", "reliability_high"), exact.R);
  EXPECT_LE(JsonNumber(json.out, "bounds", "unreliability_low"), exact.Unreliability);
  EXPECT_GE(JsonNumber(json.out, "bounds", "unreliability_high"), exact.Unreliability);
  EXPECT_GT(JsonNumber(json.out, "bounds", "unreliability_low"), 1e-12L);
  EXPECT_LT(JsonNumber(json.out, "bounds", "unreliability_high"), 1e-10L);

  const Outcome text = RunNetrel({"rel", Data("k5.txt"), "--q", "0.001", "--bounds"});
  EXPECT_NE(text.out.find(" <= 1 - R <= "), std::string::npos) << text.out;
  const Outcome plain = RunNetrel({"rel", Data("k5.txt"), "--json"});
  EXPECT_NE(plain.out.find("\"bounds\": null"), std::string::npos) << plain.out;
  EXPECT_EQ(RunNetrel({"rel", Data("k5.txt"), "--bounds=yes"}).status, 2);
}

// Within exact reach, --fallback estimate changes nothing: the exact report of K5 (728 of its
// 1024 link states connect it), its threshold row and its importances, as without the option,
// and no word of an estimate.
TEST(RelCommand, TheFallbackWithinReachGivesTheExactReport) {
  const std::regex seconds(R"re("seconds": [^,}]*)re");
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--json"},
        std::vector<std::string>{"--json", "--threshold", "0.8", "--importance", "--bounds"}}) {
    std::vector<std::string> plainArgs = {"rel", Data("k5.txt")};
    plainArgs.insert(plainArgs.end(), extra.begin(), extra.end());
    std::vector<std::string> fallbackArgs = plainArgs;
    fallbackArgs.insert(fallbackArgs.end(), {"--fallback", "estimate", "--seed", "4"});
    SCOPED_TRACE(::testing::PrintToString(fallbackArgs));
    const Outcome plain = RunNetrel(plainArgs), fallback = RunNetrel(fallbackArgs);
    ASSERT_EQ(fallback.status, 0) << fallback.err;
    EXPECT_EQ(fallback.err, "");
    EXPECT_EQ(JsonNumber(fallback.out, "original", "reliability"), 0.7109375L);
    EXPECT_EQ(JsonNumber(fallback.out, "original", "unreliability"), 0.2890625L);
    EXPECT_EQ(JsonField(fallback.out, "", "method"), "\"factoring\"");
    EXPECT_EQ(fallback.out.find("\"estimate\""), std::string::npos) << fallback.out;
    EXPECT_EQ(std::regex_replace(fallback.out, seconds, ""),
              std::regex_replace(plain.out, seconds, ""));
  }
  const Outcome text = RunNetrel({"rel", Data("k5.txt"), "--fallback", "estimate"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Original    Prob: 0.7109375 "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Cumulative  Prob: 0.7109375 "), std::string::npos) << text.out;
}

// --method estimate on K5 at p = 0.5, whose exact 1 - R is 296 / 1024 (728 of its 1024 link
// states connect it): the answer is labelled an estimate, its interval holds the exact value
// (within one more width of it: a 95 % interval misses now and then), its samples are the
// number asked for or as many as the relative error asked for needs, and the seed repeats it.
TEST(RelCommand, TheEstimateGivesItsIntervalSamplesAndSeconds) {
  const long double exact = 296.0L / 1024;
  const auto estimate = [](std::vector<std::string> extra) {
    std::vector<std::string> args = {"rel", Data("k5.txt"), "--method", "estimate", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunNetrel(args);
  };
  const struct {
    std::vector<std::string> options;
    std::optional<long double> samples;   // exactly this many
    std::optional<long double> most;      // at most this many
    std::optional<long double> relError;  // the interval's half width within it, relatively
  } cases[] = {
      {{"--samples", "3000"}, 3000, std::nullopt, std::nullopt},
      {{"--samples", "500", "--rel-error", "0.001"}, std::nullopt, 500, std::nullopt},
      {{}, std::nullopt, std::nullopt, 0.01},  // the default relative error
      {{"--rel-error", "0.004"}, std::nullopt, std::nullopt, 0.004},
  };
  for (const auto& c : cases) {
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--seed", "5"});
    SCOPED_TRACE(::testing::PrintToString(options));
    const Outcome run = estimate(options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "an estimate asked for gives no reason for it";
    EXPECT_EQ(JsonField(run.out, "", "method"), "\"estimate\"");
    EXPECT_EQ(run.out.find("\"original\""), std::string::npos) << "an exact row: " << run.out;
    const long double R = JsonNumber(run.out, "estimate", "reliability");
    const long double unreliability = JsonNumber(run.out, "estimate", "unreliability");
    const long double low = JsonNumber(run.out, "estimate", "unreliability_low");
    const long double high = JsonNumber(run.out, "estimate", "unreliability_high");
    const long double samples = JsonNumber(run.out, "estimate", "samples");
    EXPECT_NEAR(R + unreliability, 1, 1e-15L);
    EXPECT_LE(low, unreliability);
    EXPECT_LE(unreliability, high);
    EXPECT_GE(exact, low - (high - low));
    EXPECT_LE(exact, high + (high - low));
    if (c.samples) {
      EXPECT_EQ(samples, *c.samples);
    }
    if (c.most) {
      EXPECT_LE(samples, *c.most);
    }
    EXPECT_GE(samples, 1);
    if (c.relError) {
      EXPECT_LE((high - low) / 2, *c.relError * unreliability);
    }
    EXPECT_GE(JsonNumber(run.out, "estimate", "seconds"), 0);
    EXPECT_EQ(JsonNumber(run.out, "estimate", "seed"), 5);
    EXPECT_EQ(JsonField(run.out, "estimate", "fallback_reason"), "null");
  }

  // The same seed repeats the estimate; another gives another.
  const Outcome first = estimate({"--samples", "2000", "--seed", "5"});
  const Outcome again = estimate({"--samples", "2000", "--seed", "5"});
  const Outcome other = estimate({"--samples", "2000", "--seed", "6"});
  const std::regex seconds(R"re("seconds": [^,}]*)re");
  EXPECT_EQ(std::regex_replace(again.out, seconds, ""), std::regex_replace(first.out, seconds, ""));
  EXPECT_NE(JsonField(other.out, "estimate", "unreliability"),
            JsonField(first.out, "estimate", "unreliability"));

  // The text says what it is and gives the same figures.
  const Outcome text = RunNetrel(
      {"rel", Data("k5.txt"), "--method", "estimate", "--samples", "2000", "--seed", "5"});
  ASSERT_EQ(text.status, 0) << text.err;
  const auto shown = [](long double value) {
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.6Lg", value);
    return std::string(digits);
  };
  for (const std::string& line :
       {Data("k5.txt") + ": 5 nodes, 10 links, method estimate (not exact)\n",
        "Estimate    R ~ " + shown(JsonNumber(first.out, "estimate", "reliability")) +
            "    1 - R ~ " + shown(JsonNumber(first.out, "estimate", "unreliability")) + "\n",
        "95 % interval of 1 - R: [" +
            shown(JsonNumber(first.out, "estimate", "unreliability_low")) + ", " +
            shown(JsonNumber(first.out, "estimate", "unreliability_high")) + "]\n",
        std::string("Samples: 2000 over 1 estimated block, seed 5    Time: ")}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << " in\n" << text.out;
  }
  EXPECT_EQ(text.out.find("Original"), std::string::npos) << text.out;
}

// A 20 x 20 grid is beyond every exact method's reach (the frontier 20 nodes wide), and
// cheap to estimate. Alone, auto refuses it; with --fallback estimate it estimates it and
// says why on stderr, in one line that gives the reason the JSON gives. At q = 1e-3, 1 - R is
// about that of cutting off a corner (4 q^2) or a node of the sides (72 q^3), 4.072e-6.
TEST(RelCommand, TheFallbackEstimatesBeyondReachAndSaysWhy) {
  const testing::Folder folder;
  {
    std::ofstream out(folder.File("grid20.edges"));
    const auto id = [](int r, int c) { return r * 20 + c + 1; };
    for (int r = 0; r < 20; ++r) {
      for (int c = 0; c < 20; ++c) {
        if (c + 1 < 20) out << id(r, c) << " " << id(r, c + 1) << "\n";
        if (r + 1 < 20) out << id(r, c) << " " << id(r + 1, c) << "\n";
      }
    }
  }
  const std::string grid = folder.File("grid20.edges");
  const Outcome refused = RunNetrel({"rel", grid, "--q", "0.001"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(testing::Lines(refused.err).size(), 1u) << refused.err;
  EXPECT_NE(refused.err.find("no exact method within reach"), std::string::npos) << refused.err;

  const std::vector<std::string> fallback = {"rel",      grid,        "--q", "0.001",  "--fallback",
                                             "estimate", "--samples", "200", "--seed", "3"};
  std::vector<std::string> jsonArgs = fallback;
  jsonArgs.push_back("--json");
  const Outcome json = RunNetrel(jsonArgs);
  ASSERT_EQ(json.status, 0) << json.err;
  const testing::Json report = testing::ParseJson(json.out);
  EXPECT_EQ(report["method"].text, "estimate");
  const testing::Json& e = report["estimate"];
  ASSERT_EQ(e["fallback_reason"].kind, testing::Json::kString) << json.out;
  const std::string why = e["fallback_reason"].text;
  EXPECT_NE(why.find("predicted to take"), std::string::npos) << why;
  EXPECT_EQ(json.err,
            "netrel rel: no exact method within reach (" + why + "): estimated instead\n");
  EXPECT_EQ(e["samples"].number, 200);
  EXPECT_NEAR(e["unreliability"].number, 4.072e-6, 0.05 * 4.072e-6);

  const Outcome text = RunNetrel(fallback);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, json.err);
  EXPECT_NE(text.out.find("method estimate (not exact)"), std::string::npos) << text.out;
}

// --q-attr reads each link's failure probability from the file, in GML and GraphML alike; a
// link without the attribute takes --q. The triangle at q = 0.1, 0.2, 0.3 is up unless two
// links are down: R = 0.902 (read as reliabilities instead, R would be 0.098). At q = 1e-12
// for every link 1 - R = 3 q^2 - 2 q^3, kept to its digits.
TEST(RelCommand, QAttrGivesEachLinkItsFailureProbability) {
  const auto gml = [](const std::string& q12, const std::string& q23, const std::string& q13) {
    const auto edge = [](const char* a, const char* b, const std::string& q) {
      return std::string("  edge [ source ") + a + " target " + b +
             (q.empty() ? "" : " unavailability " + q) + " ]\n";
    };
    return "graph [\n  node [ id 1 label \"a\" ]\n  node [ id 2 label \"b\" ]\n"
           "  node [ id 3 label \"c\" ]\n" +
           edge("1", "2", q12) + edge("2", "3", q23) + edge("1", "3", q13) + "]\n";
  };
  const std::string graphml =
      "<?xml version=\"1.0\"?>\n<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
      "<key attr.name=\"unavailability\" attr.type=\"double\" for=\"edge\" id=\"u\"/>\n"
      "<graph edgedefault=\"undirected\">\n<node id=\"a\"/><node id=\"b\"/><node id=\"c\"/>\n"
      "<edge source=\"a\" target=\"b\"><data key=\"u\">0.1</data></edge>\n"
      "<edge source=\"b\" target=\"c\"><data key=\"u\">0.2</data></edge>\n"
      "<edge source=\"a\" target=\"c\"><data key=\"u\">0.3</data></edge>\n</graph>\n</graphml>\n";
  const long double tiny = 1e-12L;
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> extra;
    long double unreliability;
  } cases[] = {
      {"backbone.gml", gml("0.1", "0.2", "0.3"), {}, 0.098L},
      {"backbone.graphml", graphml, {}, 0.098L},
      // 1 - R = 1 - (0.9 0.8 0.5 + 0.1 0.8 0.5 + 0.9 0.2 0.5 + 0.9 0.8 0.5) = 0.15.
      {"missing.gml", gml("0.1", "0.2", ""), {"--q", "0.5"}, 0.15L},
      {"tiny.gml", gml("1e-12", "1e-12", "1e-12"), {}, 3 * tiny * tiny - 2 * tiny * tiny * tiny},
  };
  const testing::Folder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(folder.File(c.name)) << c.text;
    std::vector<std::string> args = {"rel", folder.File(c.name), "--q-attr", "unavailability",
                                     "--json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome run = RunNetrel(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NEAR(JsonNumber(run.out, "original", "unreliability"), c.unreliability,
                1e-15L * c.unreliability);
    EXPECT_NEAR(JsonNumber(run.out, "original", "reliability"), 1 - c.unreliability, 1e-15L);
  }
  // Without --q, a link without the attribute is refused, naming it.
  const Outcome refused =
      RunNetrel({"rel", folder.File("missing.gml"), "--q-attr", "unavailability"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("(a - c) has no attribute 'unavailability'"), std::string::npos)
      << refused.err;
}

// Beyond every exact method's reach (a 40 x 40 grid, frontier 40 nodes wide), --bounds still
// answers: on stdout ahead of the one-line refusal (status 2), and beside an estimate. Every
// link at q = 1e-3: each corner is cut off with q^2, so 1 - R is at least 1 - (1 - 1e-6)^4,
// about 4e-6, which the upper bound must reach.
TEST(RelCommand, BeyondReachTheBoundsStillAnswer) {
  const std::filesystem::path file = testing::TempPath("grid40.edges");
  {
    std::ofstream out(file);
    const auto id = [](int r, int c) { return r * 40 + c + 1; };
    for (int r = 0; r < 40; ++r) {
      for (int c = 0; c < 40; ++c) {
        if (c + 1 < 40) out << id(r, c) << " " << id(r, c + 1) << "\n";
        if (r + 1 < 40) out << id(r, c) << " " << id(r + 1, c) << "\n";
      }
    }
  }
  const long double corners = 1 - std::pow(1 - 1e-6L, 4);
  const Outcome refused = RunNetrel({"rel", file.string(), "--q", "0.001", "--bounds", "--json"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(testing::Lines(refused.err).size(), 1u) << refused.err;
  EXPECT_NE(refused.err.find("no exact method within reach"), std::string::npos) << refused.err;
  const long double low = JsonNumber(refused.out, "bounds", "unreliability_low");
  const long double high = JsonNumber(refused.out, "bounds", "unreliability_high");
  EXPECT_GE(high, corners * (1 - 1e-9L));
  EXPECT_LE(low, high);
  EXPECT_GT(low, 0);
  const Outcome text = RunNetrel({"rel", file.string(), "--q", "0.001", "--bounds"});
  EXPECT_NE(text.out.find("bounds only"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" <= 1 - R <= "), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("Original"), std::string::npos) << text.out;

  // With the estimate the same bounds come beside it, and its interval meets them.
  const Outcome estimated =
      RunNetrel({"rel", file.string(), "--q", "0.001", "--bounds", "--json", "--fallback",
                 "estimate", "--rel-error", "0.2", "--seed", "3"});
  ASSERT_EQ(estimated.status, 0) << estimated.err;
  EXPECT_EQ(JsonNumber(estimated.out, "bounds", "unreliability_low"), low);
  EXPECT_EQ(JsonNumber(estimated.out, "bounds", "unreliability_high"), high);
  EXPECT_LE(JsonNumber(estimated.out, "estimate", "unreliability_low"), high);
  EXPECT_GE(JsonNumber(estimated.out, "estimate", "unreliability_high"), low);
}

}  // namespace
}  // namespace netrel
