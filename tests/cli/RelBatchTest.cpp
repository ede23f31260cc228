#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/Json.h"
#include "tests/cli/RunCommand.h"

namespace netrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

testing::CommandOutcome Netrel(const std::vector<std::string>& args) {
  return testing::RunCommand(NETREL_BINARY, args);
}

std::string Data(const std::string& file) { return (fs::path(NETREL_TEST_DATA) / file).string(); }

// The rows without their last column, the seconds (CSV or JSON lines).
std::string Untimed(const std::string& rows) {
  static const std::regex seconds(R"re((, "seconds": [^,}]*\}|,[^,\n]*)\n)re");
  return std::regex_replace(rows, seconds, "\n");
}

// A folder of networks whose reliabilities are known by hand, written in another order than
// their names', beside files of no network format. At p = 0.5: the cube has 1083 connected
// spanning subgraphs of its 4096; K5 728 of 1024; a tree of 6 nodes needs its 5 links, 1 / 32;
// the triangle is up when at most one link is down, 4 / 8. The path a - b - c of an edge
// list at 0.9 and 0.8 is up with 0.72, and its 1 - R = 0.28 has no short binary form: within
// 1e-18 of it, the row must carry more digits than a double's 17.
struct Known {
  const char* file;
  int nodes, links;
  long double R, unreliability;
};
const Known kKnown[] = {{"cube.txt", 8, 12, 1083.0L / 4096, 3013.0L / 4096},
                        {"k5.txt", 5, 10, 728.0L / 1024, 296.0L / 1024},
                        {"path.edges", 3, 2, 0.72L, 0.28L},
                        {"tree.txt", 6, 5, 1.0L / 32, 31.0L / 32},
                        {"triangle.txt", 3, 3, 0.5L, 0.5L}};

struct KnownFolder : testing::Folder {
  KnownFolder() {
    for (const char* name : {"triangle.txt", "tree.txt", "k5.txt", "cube.txt"})
      fs::copy_file(Data(name), path / name);
    std::ofstream(path / "path.edges") << "a b 0.9\nb c 0.8\n";
    std::ofstream(path / "README") << "not a network\n";
    std::ofstream(path / "notes.md") << "not a network either\n";
  }
};

long double Number(const std::string& text) {
  char* end = nullptr;
  const long double value = std::strtold(text.c_str(), &end);
  EXPECT_EQ(*end, '\0') << "not a number: " << text;
  return value;
}

// The fields of a CSV row without quotes (the test's paths need none).
std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields;
  std::istringstream in(row);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

// netrel rel FOLDER reads the folder's network files and nothing else, by name, and writes
// one row per network with the values known by hand: CSV with a header by default, JSON lines
// with --json; --output puts the same rows into a file and nothing on stdout.
TEST(RelBatch, AFolderGivesOneRowPerNetworkFileInNameOrder) {
  const KnownFolder folder;
  const testing::CommandOutcome csv = Netrel({"rel", folder.path.string()});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  const std::vector<std::string> lines = testing::Lines(csv.out);
  ASSERT_EQ(lines.size(), std::size(kKnown) + 1) << csv.out;
  EXPECT_EQ(lines[0], "file,nodes,links,R,1-R,method,seconds");
  for (std::size_t i = 0; i < std::size(kKnown); ++i) {
    const Known& k = kKnown[i];
    SCOPED_TRACE(k.file);
    const std::vector<std::string> f = Fields(lines[i + 1]);
    ASSERT_EQ(f.size(), 7u) << lines[i + 1];
    EXPECT_EQ(f[0], folder.File(k.file));
    EXPECT_EQ(f[1], std::to_string(k.nodes));
    EXPECT_EQ(f[2], std::to_string(k.links));
    EXPECT_NEAR(Number(f[3]), k.R, 1e-18L * k.R);
    EXPECT_NEAR(Number(f[4]), k.unreliability, 1e-18L * k.unreliability);
    EXPECT_FALSE(f[5].empty());
    EXPECT_GE(Number(f[6]), 0);
  }

  const testing::CommandOutcome json = Netrel({"rel", folder.path.string(), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<std::string> rows = testing::Lines(json.out);
  ASSERT_EQ(rows.size(), std::size(kKnown)) << json.out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Known& k = kKnown[i];
    SCOPED_TRACE(k.file);
    const testing::Json row = testing::ParseJson(rows[i]);
    EXPECT_EQ(row["file"].text, folder.File(k.file));
    EXPECT_EQ(row["nodes"].number, k.nodes);
    EXPECT_EQ(row["links"].number, k.links);
    EXPECT_NEAR(row["reliability"].number, static_cast<double>(k.R), 1e-15 * k.R);
    EXPECT_NEAR(row["unreliability"].number, static_cast<double>(k.unreliability), 1e-15);
    EXPECT_EQ(row["method"].text, Fields(lines[i + 1])[5]);
    EXPECT_GE(row["seconds"].number, 0);
  }

  for (const testing::CommandOutcome* toStdout : {&csv, &json}) {
    const bool asJson = toStdout == &json;
    SCOPED_TRACE(asJson ? "--output, JSON" : "--output, CSV");
    const testing::Folder outputs;
    std::vector<std::string> args = {"rel", folder.path.string(), "--output", outputs.File("rows")};
    if (asJson) args.push_back("--json");
    const testing::CommandOutcome run = Netrel(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Untimed(testing::ReadText(outputs.File("rows"))), Untimed(toStdout->out));
    EXPECT_EQ(outputs.Names(), std::vector<std::string>{"rows"}) << "a file left beside it";
  }
}

// A network that fails, in reading or in its evaluation, ends the batch with one line naming
// it and status 2: no rows on stdout, and no output file: none where there was none, and an
// earlier one as it was, with no temporary file beside it.
TEST(RelBatch, ANetworkThatFailsLeavesNoRowsAndNoOutputFile) {
  std::string k22;
  for (int a = 1; a <= 22; ++a)
    for (int b = a + 1; b <= 22; ++b) k22 += std::to_string(a) + " " + std::to_string(b) + "\n";
  const struct {
    const char* name;
    std::string file, text;
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {"a malformed file",
       "bad.txt",
       testing::ReadText(Data("bad_neighbour.txt")),
       {"--threads", "2"},
       ", line 2: neighbour 9 is outside"},
      // The subset method on 22 nodes needs far more than 1 MiB; the other networks far less.
      {"a network over the memory limit",
       "k22.edges",
       k22,
       {"--method", "subsets", "--memory", "1M"},
       "above the memory limit of 1 MiB"},
  };
  enum class Output { Stdout, NewFile, EarlierFile };
  for (const auto& c : cases) {
    const KnownFolder folder;
    std::ofstream(folder.path / c.file) << c.text;
    for (const Output output : {Output::Stdout, Output::NewFile, Output::EarlierFile}) {
      SCOPED_TRACE(std::string(c.name) + (output == Output::Stdout    ? ", stdout"
                                          : output == Output::NewFile ? ", --output"
                                                                      : ", over an earlier file"));
      const testing::Folder outputs;
      if (output == Output::EarlierFile) std::ofstream(outputs.File("rows.csv")) << "earlier\n";
      std::vector<std::string> args = {"rel", folder.path.string()};
      args.insert(args.end(), c.args.begin(), c.args.end());
      if (output != Output::Stdout) args.insert(args.end(), {"--output", outputs.File("rows.csv")});
      const testing::CommandOutcome run = Netrel(args);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      const std::vector<std::string> lines = testing::Lines(run.err);
      ASSERT_EQ(lines.size(), 1u) << run.err;
      EXPECT_THAT(lines[0], StartsWith("netrel rel: " + folder.File(c.file)));
      EXPECT_THAT(lines[0], HasSubstr(c.says));
      if (output == Output::EarlierFile) {
        EXPECT_EQ(outputs.Names(), std::vector<std::string>{"rows.csv"});
        EXPECT_EQ(testing::ReadText(outputs.File("rows.csv")), "earlier\n");
      } else {
        EXPECT_THAT(outputs.Names(), ::testing::IsEmpty());
      }
    }
  }
}

TEST(RelBatch, RowsFollowTheInputOrderOnAnyNumberOfThreads) {
  // The slowest network first: its row still comes first when the others end sooner. Each
  // file once more at the end, so that the same network has two rows.
  const std::vector<std::string> files = {Data("grid5x5.txt"), Data("triangle.txt"), Data("k5.txt"),
                                          Data("tree.txt"), Data("triangle.txt")};
  std::vector<std::string> args = {"rel", "--threads", "1"};
  args.insert(args.end(), files.begin(), files.end());
  const testing::CommandOutcome one = Netrel(args);
  ASSERT_EQ(one.status, 0) << one.err;
  const std::vector<std::string> rows = testing::Lines(one.out);
  ASSERT_EQ(rows.size(), files.size() + 1) << one.out;
  EXPECT_EQ(rows[0], "file,nodes,links,R,1-R,method,seconds");
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_THAT(rows[i + 1], StartsWith(files[i] + ",")) << i;
  }
  // The triangle at p = 0.5 is up with at most one link down: 4 of 8 states.
  EXPECT_THAT(rows[2], StartsWith(Data("triangle.txt") + ",3,3,0.5,0.5,"));
  EXPECT_EQ(rows[2], rows[5].substr(0, rows[5].rfind(',')) + rows[2].substr(rows[2].rfind(',')));
  for (const std::string threads : {"2", "3", "0"}) {
    args[2] = threads;
    const testing::CommandOutcome many = Netrel(args);
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(Untimed(many.out), Untimed(one.out)) << threads << " threads";
  }
}

TEST(RelBatch, OneFileKeepsItsReportAndCsvMakesItARow) {
  const testing::CommandOutcome report = Netrel({"rel", Data("triangle.txt")});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_THAT(report.out, HasSubstr("Original    Prob: "));
  const testing::CommandOutcome row = Netrel({"rel", Data("triangle.txt"), "--csv"});
  ASSERT_EQ(row.status, 0) << row.err;
  ASSERT_EQ(testing::Lines(row.out).size(), 2u) << row.out;
  EXPECT_THAT(testing::Lines(row.out)[1], StartsWith(Data("triangle.txt") + ",3,3,0.5,0.5,"));
}

TEST(RelBatch, RefusesInOneLine) {
  const fs::path empty = testing::TempPath("empty");
  fs::create_directories(empty);
  std::ofstream(empty / "notes.md") << "no network\n";
  // A network's name on a link to nothing, and on a link to itself: each entry named.
  const fs::path dangling = testing::TempPath("dangling"), looping = testing::TempPath("looping");
  for (const fs::path& folder : {dangling, looping}) {
    fs::create_directories(folder);
    fs::copy_file(Data("k5.txt"), folder / "k5.txt");
  }
  fs::create_symlink("nowhere.edges", dangling / "lost.edges");
  fs::create_symlink("loop.gml", looping / "loop.gml");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{Data("k5.txt"), Data("tree.txt"), "--csv", "--json"}, "--csv and --json"},
      {{Data("k5.txt"), Data("tree.txt"), "--method", "estimate"}, "one network"},
      {{Data("k5.txt"), Data("tree.txt"), "--importance"}, "--importance"},
      // Options of rel on one network that take a value: named, their value no file.
      {{Data("k5.txt"), Data("tree.txt"), "--threshold", "0.5"}, "--threshold"},
      {{Data("k5.txt"), Data("tree.txt"), "--terminals", "1,2"}, "--terminals"},
      {{Data("k5.txt"), Data("tree.txt"), "--threads", "300"}, "--threads"},
      // As for one network: which of two values was meant is unclear.
      {{Data("k5.txt"), Data("tree.txt"), "--p", "0.9", "--p", "0.5"}, "--p is given twice"},
      {{empty.string()}, "holds no network file"},
      {{Data("k5.txt"), Data("no_such_file.txt")}, "no_such_file.txt"},
      {{dangling.string()}, "lost.edges: cannot be read (No such file or directory)"},
      {{looping.string()}, "loop.gml: cannot be read (Too many levels of symbolic links)"},
      // --output belongs to rows: one file without --csv is told how to get one.
      {{Data("k5.txt"), "--output", (empty / "rows.csv").string()},
       "--output writes the rows of a batch: add --csv"},
      // There, but no file can be made beside it: refused before any network is evaluated.
      {{Data("k5.txt"), Data("tree.txt"), "--output", "/proc/version"},
       "no new file can be made in /proc"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"rel"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testing::CommandOutcome run = Netrel(args);
    SCOPED_TRACE(c.says);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(testing::Lines(run.err).size(), 1u) << run.err;
    EXPECT_THAT(run.err, StartsWith("netrel rel: "));
    EXPECT_THAT(run.err, HasSubstr(c.says));
  }
  for (const fs::path& folder : {empty, dangling, looping}) fs::remove_all(folder);
}

// The rows never replace a network they come from, however its path is spelled: a copy, the
// same file through a symbolic link, or a folder's file.
TEST(RelBatch, RefusesAnOutputThatIsAnInput) {
  const fs::path folder = testing::TempPath("inputs");
  fs::create_directories(folder);
  fs::copy_file(Data("k5.txt"), folder / "k5.txt");
  fs::copy_file(Data("tree.txt"), folder / "tree.txt");
  fs::create_symlink(folder / "tree.txt", folder / "link.out");
  const std::string before = testing::ReadText(folder / "k5.txt");
  const std::vector<std::vector<std::string>> cases = {
      {(folder / "k5.txt").string(), Data("tree.txt"), "--output", (folder / "k5.txt").string()},
      {(folder / "k5.txt").string(), (folder / "tree.txt").string(), "--output",
       (folder / "link.out").string()},
      {folder.string(), "--output", (folder / "." / "k5.txt").string()},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"rel"};
    args.insert(args.end(), c.begin(), c.end());
    const testing::CommandOutcome run = Netrel(args);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_THAT(run.err, HasSubstr("an input of the command"));
    EXPECT_EQ(testing::Lines(run.err).size(), 1u) << run.err;
  }
  EXPECT_EQ(testing::ReadText(folder / "k5.txt"), before);
  EXPECT_EQ(testing::ReadText(folder / "tree.txt"), testing::ReadText(Data("tree.txt")));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace netrel
