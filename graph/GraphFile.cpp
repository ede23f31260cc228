/*
 * Converts a network between its two-line text form and a Graph. Reading goes from raw bytes to
 * two lines, from each line to a table of numbers, and then through checks whose order matters:
 * CheckRuns indexes Adj through the offsets in Start, so the offsets and the length of Adj are
 * settled before it runs. The first fault found in a table ends the read with an IoError that
 * names the file and the line. Writing runs no such checks and puts the tables out as they stand.
 */
#include "graph/GraphFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "support/Errors.h"

namespace netrel {

namespace {

constexpr double kFileLinkReliability = 0.5;
constexpr long kMaxValue = 65535;
constexpr std::size_t kMaxStartEntries = kMaxValue + 1;  // n <= 65535
constexpr std::size_t kMaxShownToken = 20;

[[noreturn]] void Refuse(const std::string& name, int line, const std::string& what) {
  throw IoError(name + ", line " + std::to_string(line) + ": " + what);
}

// Blanks between numbers; a carriage return is the first half of a Windows line end.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A token as a message shows it: quoted, unprintable bytes escaped, long ones cut short.
std::string Shown(std::string_view token) {
  std::string shown = "'";
  for (std::size_t i = 0; i < token.size() && i < kMaxShownToken; ++i) {
    // Where char is signed, a byte such as 0xe9 would be negative and print as ffffffe9; as
    // unsigned it prints as e9.
    const unsigned char c = static_cast<unsigned char>(token[i]);
    if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    }
  }
  if (token.size() > kMaxShownToken) shown += "...";
  return shown + "'";
}

// One number of a table. Values are not wrapped to 16 bits: a larger one is refused.
std::uint16_t ParseNumber(std::string_view token, const std::string& name, int line) {
  // A sign or a point fails here, so "-1" and "1.5" are refused. An empty token would pass and
  // read as 0, but ParseLine makes none.
  if (!std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    Refuse(name, line, Shown(token) + " is not a non-negative integer");
  }
  long value = 0;
  for (const char c : token) {
    value = value * 10 + (c - '0');
    // Testing after each digit keeps value from overflowing, however long the token: it is at most
    // 65535 before a step and so at most 655359 after it. For 70000 the refusal comes at the fifth
    // digit. Leading zeros are accepted, so 007 reads as 7.
    if (value > kMaxValue) {
      const std::string digits(token.substr(0, kMaxShownToken));
      Refuse(name, line,
             digits + (token.size() > digits.size() ? "..." : "") + " is outside 0..65535");
    }
  }
  return static_cast<std::uint16_t>(value);
}

// A line that is empty or holds just blanks gives an empty table; whether that is acceptable is
// left to the checks that follow.
massiv ParseLine(std::string_view text, const std::string& name, int line) {
  massiv numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    numbers.push_back(ParseNumber(text.substr(i, end - i), name, line));
    i = end;
  }
  return numbers;
}

struct FileLines {
  std::string_view first;
  std::string_view second;
  bool hasSecond = false;
};

// The returned views point into the caller's text, which must outlive them.
FileLines SplitLines(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  FileLines lines;
  const std::size_t end1 = text.find('\n');
  lines.first = text.substr(0, end1);
  // A newline that ends the text starts no second line: "0 0\n" has one line, while "0 0\n\n" has
  // a second, empty one.
  if (end1 == std::string_view::npos || end1 + 1 == text.size()) return lines;
  lines.hasSecond = true;
  const std::string_view rest = text.substr(end1 + 1);
  lines.second = rest.substr(0, rest.find('\n'));
  return lines;
}

void CheckStart(const massiv& start, const std::string& name) {
  if (start.empty()) Refuse(name, 1, "the Start table is empty");
  if (start[0] != 0) {
    Refuse(name, 1, "the Start table begins with " + std::to_string(start[0]) + " instead of 0");
  }
  if (start.size() == 1) Refuse(name, 1, "the Start table describes no node (a network needs one)");
  if (start.size() > kMaxStartEntries) {
    Refuse(name, 1, std::to_string(start.size() - 1) + " nodes are more than 65535");
  }
  // Equal offsets are allowed and mean a node without neighbours: in 0 2 2 3, node 1 has two
  // entries, node 2 none and node 3 one.
  for (std::size_t v = 1; v < start.size(); ++v) {
    if (start[v] < start[v - 1]) {
      Refuse(name, 1,
             "offsets must not decrease, but " + std::to_string(start[v]) + " follows " +
                 std::to_string(start[v - 1]) + " (end of node " + std::to_string(v) + ")");
    }
  }
}

// Needs a start table that is not empty, which CheckStart ensures. The second line may be absent
// when the last offset is 0, as in a network without links.
void CheckAdjLength(const massiv& start, const massiv& adj, bool hasLine2,
                    const std::string& name) {
  const std::string announced = std::to_string(start.back());
  if (!hasLine2 && start.back() != 0) {
    Refuse(name, 2, "the line is missing (line 1 announces " + announced + " neighbours)");
  }
  if (adj.size() != start.back()) {
    Refuse(name, 2, std::to_string(adj.size()) + " neighbours where line 1 announces " + announced);
  }
}

// Every entry is a node other than its own, and no node lists a neighbour twice.
void CheckRuns(const massiv& start, const massiv& adj, const std::string& name) {
  const int n = static_cast<int>(start.size()) - 1;
  // Holds, for each neighbour, the last node whose run named it, so nothing is cleared between
  // runs. 0 stands for none, as v starts at 1. In the run 2 3 2 of node 1, the third entry finds
  // lastSeenIn[2] == 1 and is refused.
  std::vector<int> lastSeenIn(n + 1, 0);
  for (int v = 1; v <= n; ++v) {
    for (int k = start[v - 1]; k < start[v]; ++k) {
      const int w = adj[k];
      auto refuse = [&](const std::string& what) {
        Refuse(name, 2, "node " + std::to_string(v) + " lists " + what);
      };
      // This test must come before lastSeenIn[w], which has room for 0..n only.
      if (w < 1 || w > n) {
        Refuse(name, 2,
               "neighbour " + std::to_string(w) + " is outside 1.." + std::to_string(n) +
                   " (run of node " + std::to_string(v) + ")");
      }
      if (w == v) refuse("itself as a neighbour");
      if (lastSeenIn[w] == v) refuse("neighbour " + std::to_string(w) + " twice");
      lastSeenIn[w] = v;
    }
  }
}

// Every link stands in the runs of both its ends.
void CheckSymmetry(const massiv& start, const massiv& adj, const std::string& name) {
  const int n = static_cast<int>(start.size()) - 1;
  std::vector<std::pair<int, int>> entries;
  entries.reserve(adj.size());
  for (int v = 1; v <= n; ++v) {
    for (int k = start[v - 1]; k < start[v]; ++k) entries.push_back({v, adj[k]});
  }
  // The sorted list serves the search; this copy keeps the file's order, so the message names the
  // first unmatched entry as the file has it. With Start 0 1 1 and Adj 2, the entry (1, 2) finds
  // no (2, 1).
  const std::vector<std::pair<int, int>> inFileOrder = entries;
  std::sort(entries.begin(), entries.end());
  for (const auto& [v, w] : inFileOrder) {
    if (!std::binary_search(entries.begin(), entries.end(), std::pair{w, v})) {
      Refuse(name, 2,
             "node " + std::to_string(v) + " lists neighbour " + std::to_string(w) + ", but node " +
                 std::to_string(w) + " does not list " + std::to_string(v));
    }
  }
}

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::string ErrorText(int error) { return std::string(" (") + std::strerror(error) + ")"; }

// The file up to the end of its second line: what comes after is never looked at.
std::string ReadFirstLines(const std::string& path) {
  FileHandle file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) throw IoError(path + ": cannot open the file" + ErrorText(errno));
  std::string text;
  char buffer[1 << 16];
  std::size_t newlines = 0;
  // Whole buffers are appended, so the text may run past the second newline; SplitLines drops the
  // surplus.
  while (newlines < 2) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    text.append(buffer, got);
    newlines += static_cast<std::size_t>(std::count(buffer, buffer + got, '\n'));
    // A short read means the end of the file or an error; ferror below tells them apart.
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) throw IoError(path + ": cannot read the file" + ErrorText(errno));
  return text;
}

}  // namespace

Graph ParseGraphText(std::string_view text, const std::string& name) {
  if (text.empty()) Refuse(name, 1, "the file is empty");
  const FileLines lines = SplitLines(text);
  Graph g;
  g.Start = ParseLine(lines.first, name, 1);
  CheckStart(g.Start, name);
  // For an absent second line this parses an empty view; CheckAdjLength then uses hasSecond to
  // tell absent from empty.
  g.Adj = ParseLine(lines.second, name, 2);
  CheckAdjLength(g.Start, g.Adj, lines.hasSecond, name);
  CheckRuns(g.Start, g.Adj, name);
  CheckSymmetry(g.Start, g.Adj, name);
  // Pr runs parallel to Adj, so a link has its value twice, once in the run of each end.
  g.Pr.assign(g.Adj.size(), kFileLinkReliability);
  return g;
}

Graph ReadGraphFile(const std::string& path) { return ParseGraphText(ReadFirstLines(path), path); }

// Start 0 1 2 with Adj 2 1 becomes "0 1 2\n2 1\n". Pr is not written, so other reliabilities are
// lost when the text is read back.
std::string GraphFileText(const Graph& G) {
  std::string text;
  auto appendLine = [&text](const massiv& numbers) {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (i > 0) text += ' ';
      text += std::to_string(numbers[i]);
    }
    text += '\n';
  };
  appendLine(G.Start);
  appendLine(G.Adj);
  return text;
}

void WriteGraphFile(const std::string& path, const Graph& G) {
  const std::string text = GraphFileText(G);
  FileHandle file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw IoError(path + ": cannot write the file" + ErrorText(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  // Saved at once, because later calls may change errno before the message is built.
  const int error = errno;
  // Buffered bytes may reach the disk only at fclose, so its result counts as part of the write.
  // release() gives up ownership first, which keeps the handle from being closed twice; after a
  // failed fwrite the handle's destructor closes it instead.
  if (!written || std::fclose(file.release()) != 0) {
    throw IoError(path + ": cannot write the file" + ErrorText(written ? errno : error));
  }
}

}  // namespace netrel
