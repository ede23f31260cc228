// Edge lists: one link a line, "u v" or "u v p", the two ends any tokens (a token in double
// quotes may hold blanks), p the link's reliability. '#' starts a comment anywhere on a
// line, '%' a comment line (KONECT). Nodes are numbered in the order they first appear.
//
// The reader is written here rather than taken from igraph: igraph's edge-list readers take
// '#' for a node name, give a line without a third column the weight 0 where it cannot be
// told from a written 0, and report faults without their line.
#include <unordered_map>

#include "graph/NetworkBuild.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace netrel::detail {

namespace {

class EdgeListReader {
 public:
  explicit EdgeListReader(const std::string& name) : name_(name) {}

  RawNetwork Read(std::string_view text) {
    int lineNumber = 0;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      ReadLine(text.substr(0, end), ++lineNumber);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    if (raw_.links.empty()) throw IoError(name_ + ": the file lists no link");
    raw_.nodes = static_cast<int>(raw_.names.size());
    raw_.columns = true;
    return std::move(raw_);
  }

 private:
  [[noreturn]] void Refuse(int line, const std::string& what) const {
    throw IoError(name_ + ", line " + std::to_string(line) + ": " + what);
  }

  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v'; }

  // The tokens of a line up to its comment.
  std::vector<std::string_view> Tokens(std::string_view line, int number) const {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
      if (IsBlank(line[i])) {
        ++i;
      } else if (line[i] == '#' || (line[i] == '%' && tokens.empty())) {
        break;
      } else if (line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        if (close == std::string_view::npos) Refuse(number, "a quote is not closed");
        tokens.push_back(line.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        const std::size_t begin = i;
        while (i < line.size() && !IsBlank(line[i]) && line[i] != '#') ++i;
        tokens.push_back(line.substr(begin, i - begin));
      }
    }
    return tokens;
  }

  int Node(std::string_view token, int line) {
    const auto [it, added] = index_.try_emplace(std::string(token), raw_.names.size());
    if (added) {
      if (raw_.names.size() >= static_cast<std::size_t>(kMaxNetworkNodes)) {
        Refuse(line, "node " + Quoted(token) + " is one more than the " +
                         std::to_string(kMaxNetworkNodes) + " a network can have");
      }
      raw_.names.emplace_back(token);
    }
    return it->second;
  }

  void ReadLine(std::string_view line, int number) {
    const std::vector<std::string_view> tokens = Tokens(line, number);
    if (tokens.empty()) return;
    if (tokens.size() == 1) Refuse(number, "one name, but a link needs two");
    if (tokens.size() > 3) {
      Refuse(number, std::to_string(tokens.size()) + " fields, but a link is 'u v' or 'u v p'");
    }
    if (raw_.links.size() >= static_cast<std::size_t>(kMaxFileLinks)) {
      Refuse(number, "more than " + std::to_string(kMaxFileLinks) + " links");
    }
    RawLink link;
    link.u = Node(tokens[0], number);
    link.v = Node(tokens[1], number);
    link.line = number;
    if (tokens.size() == 3) {
      link.text = std::string(tokens[2]);
      if (link.text.empty()) link.text = "\"\"";  // a written empty value is not a number
      raw_.ownValues = true;
    }
    raw_.links.push_back(std::move(link));
  }

  const std::string& name_;
  RawNetwork raw_;
  std::unordered_map<std::string, int> index_;
};

}  // namespace

RawNetwork ReadEdgeListText(std::string_view text, const std::string& name) {
  return EdgeListReader(name).Read(text);
}

}  // namespace netrel::detail
