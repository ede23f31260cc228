#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "graph/GraphFile.h"
#include "support/Errors.h"
#include "tests/support/Networks.h"

namespace netrel {
namespace {

namespace fs = std::filesystem;

const fs::path kData = NETREL_TEST_DATA;

Graph Triangle() { return testing::Complete(3); }

// The message of the input/output error that parsing text raises, or "" when it is accepted.
std::string Refusal(std::string_view text) {
  // Only IoError becomes a message; an exception of another type escapes and fails the calling
  // test.
  try {
    ParseGraphText(text, "graph.txt");
  } catch (const IoError& e) {
    return e.what();
  }
  return "";
}

// Each link stands in the runs of both its ends, so three links make six entries. Offsets 2 and 4
// bound the run of node 2, which is {1, 3}.
TEST(ParseGraphText, TriangleGetsEveryLinkAtOneHalf) {
  const Graph g = ParseGraphText("0 2 4 6\n2 3 1 3 1 2\n", "triangle.txt");
  EXPECT_EQ(g.Start, (massiv{0, 2, 4, 6}));
  EXPECT_EQ(g.Adj, (massiv{2, 3, 1, 3, 1, 2}));
  EXPECT_EQ(g.Pr, massiv2(6, 0.5));
}

TEST(ParseGraphText, AcceptsLooseButSoundLayouts) {
  const struct {
    const char* name;
    // The byte order mark needs a literal of its own: joined to the text, its last hex escape
    // would swallow the digit 0 that follows.
    const char* text;
    Graph expected;
  } cases[] = {
      {"no newline at the end", "0 2 4 6\n2 3 1 3 1 2", Triangle()},
      {"Windows line ends", "0 2 4 6\r\n2 3 1 3 1 2\r\n", Triangle()},
      {"blanks at the ends of lines", "0 2 4 6  \n2 3 1 3 1 2 \t\n", Triangle()},
      {"tabs and repeated blanks", "0\t2  4 6\n 2 3\t\t1 3 1 2\n", Triangle()},
      {"leading zeros", "00 2 04 6\n2 3 1 03 1 2\n", Triangle()},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "0 2 4 6\n2 3 1 3 1 2\n",
       Triangle()},
      {"anything after line 2", "0 2 4 6\n2 3 1 3 1 2\nrubbish 99\n-1\n", Triangle()},
      {"unsorted runs", "0 2 4 6\n3 2 3 1 2 1\n",
       Graph{{0, 2, 4, 6}, {3, 2, 3, 1, 2, 1}, massiv2(6, 0.5)}},
      {"one node, empty line 2", "0 0\n\n", Graph{{0, 0}, {}, {}}},
      {"one node, no line 2", "0 0\n", Graph{{0, 0}, {}, {}}},
      {"two nodes without links", "0 0 0", Graph{{0, 0, 0}, {}, {}}},
      {"disconnected", "0 1 2 3 4\n2 1 4 3\n", testing::FromLinks(4, {{1, 2}, {3, 4}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseGraphText(c.text, "graph.txt"), c.expected) << Refusal(c.text);
  }
}

// Several cases would look sound without their check. 65538 cut to 16 bits is 2, which would turn
// the offsets into those of the triangle. In "0 2 4 5" the run of node 3 is {2}, so the link from
// 1 to 3 has no counterpart. A malformed word such as 99999x is reported as no integer, not as out
// of range.
TEST(ParseGraphText, RefusesMalformedTablesNamingLineAndFault) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> words;  // expected in the message besides the file name
  } cases[] = {
      {"empty file", "", {"line 1", "empty"}},
      {"blank line 1", "  \n2 1\n", {"line 1", "Start table is empty"}},
      {"no node", "0\n", {"line 1", "no node"}},
      {"letter in line 1", "0 2 x 6\n2 3 1 3 1 2\n", {"line 1", "'x'", "non-negative integer"}},
      {"negative number", "0 2 4 6\n2 -3 1 3 1 2\n", {"line 2", "'-3'", "non-negative integer"}},
      {"plus sign", "0 2 4 6\n2 +3 1 3 1 2\n", {"line 2", "'+3'", "non-negative integer"}},
      {"decimal", "0 2 4 6.0\n2 3 1 3 1 2\n", {"line 1", "'6.0'", "non-negative integer"}},
      {"comma separated", "0,2,4,6\n2 3 1 3 1 2\n", {"line 1", "'0,2,4,6'"}},
      {"control byte shown escaped",
       std::string("0 2 4 6\n2 3\0 1 3 1 2\n", 21),
       {"line 2", "'3\\x00'"}},
      {"above 16 bits is not wrapped",
       "0 65538 4 6\n2 3 1 3 1 2\n",
       {"line 1", "65538", "outside 0..65535"}},
      {"far above 16 bits",
       "0 2 4 6\n2 3 1 3 1 99999999999999999999999\n",
       {"line 2", "outside 0..65535"}},
      {"digits then a letter", "0 2 4 6\n2 99999x 1 3 1 2\n", {"'99999x' is not a non-negative"}},
      {"neighbour above 16 bits",
       "0 2 4 6\n2 65536 1 3 1 2\n",
       {"line 2", "65536 is outside 0..65535"}},
      {"Start not from 0", "1 2 4 6\n2 3 1 3 1 2\n", {"line 1", "begins with 1 instead of 0"}},
      {"offsets going down",
       "0 4 2 6\n2 3 1 3 1 2\n",
       {"line 1", "must not decrease", "2 follows 4", "node 2"}},
      {"line 2 missing", "0 2 4 6\n", {"line 2", "missing", "announces 6"}},
      {"line 2 missing, Windows end", "0 2 4 6\r\n", {"line 2", "missing"}},
      {"line 2 empty", "0 2 4 6\n\n", {"line 2", "0 neighbours", "announces 6"}},
      {"line 2 short", "0 2 4 6\n2 3 1 3 1\n", {"line 2", "5 neighbours", "announces 6"}},
      {"line 2 long", "0 2 4 6\n2 3 1 3 1 2 1\n", {"line 2", "7 neighbours", "announces 6"}},
      {"neighbour out of range",
       "0 2 4 6 6\n2 9 1 3 1 2\n",
       {"line 2", "neighbour 9 is outside 1..4", "node 1"}},
      {"neighbour 0", "0 2 4 6\n2 0 1 3 1 2\n", {"line 2", "neighbour 0 is outside 1..3"}},
      {"self-loop", "0 2 4 6\n2 3 1 2 1 2\n", {"line 2", "node 2 lists itself"}},
      {"link twice in a run",
       "0 2 4 6\n2 2 1 3 1 2\n",
       {"line 2", "node 1 lists neighbour 2 twice"}},
      {"link in one run only",
       "0 2 4 5\n2 3 1 3 2\n",
       {"line 2", "node 1 lists neighbour 3", "node 3 does not list 1"}},
      {"odd number of entries", "0 1 1\n2\n", {"line 2", "node 2 does not list 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = Refusal(c.text);
    ASSERT_FALSE(message.empty()) << "accepted";
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(message.rfind("graph.txt, ", 0), 0u) << message;
    for (const auto& word : c.words) EXPECT_NE(message.find(word), std::string::npos) << message;
  }
}

TEST(ParseGraphText, ExampleMessageReadsAsAUserSeesIt) {
  // Five offsets mean four nodes, hence the range 1..4. The 9 is the second entry, and offsets 0
  // and 2 place it in the run of node 1.
  EXPECT_EQ(Refusal("0 2 4 6 6\n2 9 1 3 1 2\n"),
            "graph.txt, line 2: neighbour 9 is outside 1..4 (run of node 1)");
}

TEST(ParseGraphText, TooManyNodes) {
  std::string start = "0";
  // The first 0 and 65536 more make 65537 offsets, one more than the number of nodes.
  for (int i = 0; i < 65536; ++i) start += " 0";
  EXPECT_NE(Refusal(start + "\n\n").find("65536 nodes are more than 65535"), std::string::npos);
  // Dropping the last two characters removes one offset and leaves 65535 nodes, the most that are
  // accepted.
  start.resize(start.size() - 2);
  EXPECT_EQ(NodeCount(ParseGraphText(start + "\n\n", "big.txt")), 65535);
}

TEST(GraphFileText, WritesSingleSpacedLines) {
  EXPECT_EQ(GraphFileText(Triangle()), "0 2 4 6\n2 3 1 3 1 2\n");
  // A network without links still gets its second line, which is then empty.
  EXPECT_EQ(GraphFileText(Graph{{0, 0}, {}, {}}), "0 0\n\n");
}

TEST(GraphFileText, RoundTripsBuilderNetworks) {
  // The text carries no reliabilities, so only networks with 0.5 on every link can come back
  // equal.
  const struct {
    const char* name;
    Graph g;
  } cases[] = {
      {"one node", Graph{{0, 0}, {}, {}}},
      {"K7", testing::Complete(7)},
      {"cube", testing::Cube()},
      {"Petersen", testing::Petersen()},
      {"5x6 grid", testing::Grid(5, 6)},
      {"star", testing::Star(9)},
      {"unsorted runs", Graph{{0, 2, 3, 4}, {3, 2, 1, 1}, massiv2(4, 0.5)}},
      {"isolated nodes", testing::FromLinks(7, {{2, 6}, {6, 5}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Checks the network itself first, so that a badly built case is not mistaken for a fault in
    // writing or parsing.
    ASSERT_TRUE(testing::IsWellFormed(c.g));
    EXPECT_EQ(ParseGraphText(GraphFileText(c.g), c.name), c.g);
  }
}

TEST(ReadGraphFile, DataFilesHoldTheNamedNetworks) {
  const struct {
    const char* file;
    Graph g;
  } cases[] = {
      {"triangle.txt", Triangle()},
      {"triangle_windows.txt", Triangle()},
      {"k5.txt", testing::Complete(5)},
      {"cube.txt", testing::Cube()},
      {"petersen.txt", testing::Petersen()},
      {"grid4x4.txt", testing::Grid(4, 4)},
      {"tree.txt", testing::FromLinks(6, {{1, 2}, {1, 3}, {2, 4}, {2, 5}, {3, 6}})},
      {"triangle_tail.txt", testing::FromLinks(4, {{1, 2}, {1, 3}, {2, 3}, {3, 4}})},
      {"single_node.txt", Graph{{0, 0}, {}, {}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadGraphFile((kData / c.file).string()), c.g) << c.file;
  }
}

TEST(ReadGraphFile, MalformedDataFilesNameTheirPath) {
  for (const char* file : {"bad_neighbour.txt", "one_sided_link.txt"}) {
    const std::string path = (kData / file).string();
    try {
      ReadGraphFile(path);
      ADD_FAILURE() << file << " accepted";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(path + ", line 2: ", 0), 0u) << e.what();
    }
  }
}

// Gives each disk test a folder of its own. The test name is part of the folder name, so tests of
// this fixture do not touch each other's files when they run side by side.
class GraphFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("netrel_graphfile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An existing folder is no error here, so one left behind by an interrupted run does not block
    // the test.
    fs::create_directories(dir_);
  }
  // Runs after a failed assertion too, and removes the folder with everything in it.
  void TearDown() override { fs::remove_all(dir_); }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(GraphFileOnDisk, WriteThenReadGivesTheSameNetwork) {
  const std::string path = PathOf("cube.txt");
  WriteGraphFile(path, testing::Cube());
  EXPECT_EQ(ReadGraphFile(path), testing::Cube());
  // Binary mode shows the bytes as they are on disk; text mode could hide translated line ends.
  std::ifstream in(path, std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), GraphFileText(testing::Cube()));
}

TEST_F(GraphFileOnDisk, LongTailAfterLine2IsIgnored) {
  const std::string path = PathOf("tail.txt");
  {
    // The inner block closes the stream, which flushes the text to disk before it is read back.
    std::ofstream out(path, std::ios::binary);
    out << "0 2 4 6\n2 3 1 3 1 2\n" << std::string(300000, 'x') << "\n";
  }
  EXPECT_EQ(ReadGraphFile(path), Triangle());
}

// No line has been read when these errors arise, so the reason follows the path directly, without
// a line number. An absent file and a directory are told apart by their reasons.
TEST_F(GraphFileOnDisk, MissingFileAndDirectoryAreRefused) {
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {PathOf("absent.txt"), "cannot open the file"},
      {dir_.string(), "cannot read the file"},
  };
  for (const auto& c : cases) {
    try {
      ReadGraphFile(c.path);
      ADD_FAILURE() << c.path << " accepted";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.path + ": " + c.reason, 0), 0u) << e.what();
    }
  }
}

// WriteGraphFile does not create missing parent folders; it reports the failure instead.
TEST_F(GraphFileOnDisk, WriteIntoMissingFolderIsRefused) {
  const std::string path = PathOf("no/such/folder/g.txt");
  try {
    WriteGraphFile(path, Triangle());
    ADD_FAILURE() << "written";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(path + ": cannot write the file", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace netrel
