// GML, read here rather than through a library so that every value is read by the program's
// own number rule with its line, and the structure is checked before anything is built.
//
// A file is a list of "key value" pairs; a value is a number, a "string" or a [ list ].
// Lines that begin with '#' are comments. The network is the first "graph" list: its
// "directed", its "node" lists (an "id" each, names from "label" or "name", positions from
// Longitude and Latitude, else from the x and y of a node's "graphics" list, as networkx,
// Gephi and yEd write them) and its "edge" lists ("source" and "target" ids, the rest
// attributes). Strings may write &quot; &amp; &lt; &gt; &apos; as the Topology Zoo does.
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "graph/NetworkBuild.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "support/Text.h"

namespace netrel::detail {

namespace {

// Lists inside lists deeper than this are refused: no network needs them, and a reader that
// followed them without end would only take memory.
constexpr int kMaxDepth = 32;

struct Token {
  enum Kind { End, Open, Close, String, Word } kind = End;
  std::string_view text;  // a string without its quotes
  int line = 0;
};

class GmlReader {
 public:
  GmlReader(std::string_view text, const std::string& name, const std::string& attribute)
      : text_(text), name_(name), attribute_(attribute) {}

  RawNetwork Read() {
    bool found = false;
    for (Token key = Next(); key.kind != Token::End; key = Next()) {
      CheckKey(key);
      if (key.text == "graph" && !found) {
        const Token open = Next();
        if (open.kind != Token::Open) Refuse(open.line, "'graph' is not followed by '['");
        ReadGraph(open.line);
        found = true;
      } else {
        SkipValue(Next(), 1);
      }
    }
    if (!found) Refuse(0, "the file holds no 'graph [ ... ]'");
    return Build();
  }

 private:
  struct Node {
    std::string name;
    double x = NaN(), y = NaN(), longitude = NaN(), latitude = NaN();
  };
  struct Edge {
    double source = NaN(), target = NaN();
    int line = 0;
    bool hasValue = false;
    std::string value;  // the attribute's text
  };

  static double NaN() { return std::numeric_limits<double>::quiet_NaN(); }

  [[noreturn]] void Refuse(int line, const std::string& what) const {
    throw IoError(Place(name_, line) + ": " + what);
  }

  Token Next() {
    if (++tokens_ % 4096 == 0) PollStop();
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == '#' && (pos_ == 0 || text_[pos_ - 1] == '\n' || text_[pos_ - 1] == '\r')) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
        ++pos_;
      } else {
        break;
      }
    }
    Token token;
    token.line = line_;
    if (pos_ >= text_.size()) return token;
    const char c = text_[pos_];
    if (c == '[' || c == ']') {
      token.kind = c == '[' ? Token::Open : Token::Close;
      token.text = text_.substr(pos_++, 1);
      return token;
    }
    if (c == '"') {
      const std::size_t close = text_.find('"', pos_ + 1);
      if (close == std::string_view::npos) Refuse(line_, "a string is not closed");
      token.kind = Token::String;
      token.text = text_.substr(pos_ + 1, close - pos_ - 1);
      for (const char inside : token.text) line_ += inside == '\n';
      pos_ = close + 1;
      return token;
    }
    const std::size_t begin = pos_;
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) &&
           text_[pos_] != '[' && text_[pos_] != ']' && text_[pos_] != '"') {
      ++pos_;
    }
    token.kind = Token::Word;
    token.text = text_.substr(begin, pos_ - begin);
    return token;
  }

  void CheckKey(const Token& key) const {
    if (key.kind == Token::Word && !key.text.empty() &&
        (std::isalpha(static_cast<unsigned char>(key.text[0])) || key.text[0] == '_')) {
      return;
    }
    if (key.kind == Token::Close) Refuse(key.line, "a ']' closes no list");
    Refuse(key.line,
           "a key is expected, not " + (key.kind == Token::String
                                            ? QuotedText("\"" + std::string(key.text) + "\"")
                                        : key.kind == Token::Open ? std::string("'['")
                                                                  : QuotedText(key.text)));
  }

  // The value after key: a string, a number by the number rule, or the start of a list.
  void CheckScalar(const Token& key, const Token& value) const {
    if (value.kind == Token::End) Refuse(value.line, QuotedText(key.text) + " has no value");
    if (value.kind == Token::Close) {
      Refuse(value.line, QuotedText(key.text) + " has no value before ']'");
    }
    if (value.kind == Token::Word) {
      try {
        ReadRealNumber(value.text, QuotedText(key.text), -std::numeric_limits<double>::max(),
                       std::numeric_limits<double>::max(), DecimalMark::Point);
      } catch (const NetrelError& e) {
        Refuse(value.line, e.what());
      }
    }
  }

  void SkipValue(const Token& value, int depth) {
    if (value.kind != Token::Open) return CheckScalar({Token::Word, "value", value.line}, value);
    SkipList(value.line, depth + 1);
  }

  void SkipList(int openLine, int depth) {
    if (depth > kMaxDepth) {
      Refuse(openLine, "lists nest deeper than " + std::to_string(kMaxDepth));
    }
    for (Token key = Next();; key = Next()) {
      if (key.kind == Token::Close) return;
      if (key.kind == Token::End) Refuse(openLine, "the list opened here is not closed");
      CheckKey(key);
      const Token value = Next();
      CheckScalar(key, value);
      if (value.kind == Token::Open) SkipList(value.line, depth + 1);
    }
  }

  double Number(const Token& key, const Token& value) const {
    if (value.kind != Token::Word) Refuse(value.line, QuotedText(key.text) + " is not a number");
    try {
      return ReadRealNumber(value.text, QuotedText(key.text), -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::max(), DecimalMark::Point);
    } catch (const NetrelError& e) {
      Refuse(value.line, e.what());
    }
  }

  static std::string Decoded(std::string_view text) {
    static const std::pair<std::string_view, char> entities[] = {
        {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      bool replaced = false;
      for (const auto& [entity, c] : entities) {
        if (text.substr(i, entity.size()) == entity) {
          out += c;
          i += entity.size();
          replaced = true;
          break;
        }
      }
      if (!replaced) out += text[i++];
    }
    return out;
  }

  // Keys of one node or edge list: each at most once, so no value silently replaces another.
  void Once(std::set<std::string_view>& seen, const Token& key, const char* what) const {
    if (!seen.insert(key.text).second) {
      Refuse(key.line, QuotedText(key.text) + " is given twice in one " + what);
    }
  }

  void ReadGraph(int openLine) {
    std::set<std::string_view> seen;
    for (Token key = Next();; key = Next()) {
      if (key.kind == Token::Close) return;
      if (key.kind == Token::End) Refuse(openLine, "the graph list opened here is not closed");
      CheckKey(key);
      const Token value = Next();
      CheckScalar(key, value);
      if (key.text == "node" && value.kind == Token::Open) {
        ReadNode(value.line);
      } else if (key.text == "edge" && value.kind == Token::Open) {
        ReadEdge(value.line);
      } else if (key.text == "directed") {
        Once(seen, key, "graph");
        const double d = Number(key, value);
        if (d != 0 && d != 1) Refuse(value.line, "'directed' is neither 0 nor 1");
        directed_ = d == 1;
      } else if (value.kind == Token::Open) {
        SkipList(value.line, 2);
      }
    }
  }

  void ReadNode(int openLine) {
    Node node;
    double id = NaN();
    std::string label, otherName;
    std::set<std::string_view> seen;
    for (Token key = Next();; key = Next()) {
      if (key.kind == Token::Close) break;
      if (key.kind == Token::End) Refuse(openLine, "the node list opened here is not closed");
      CheckKey(key);
      Once(seen, key, "node");
      const Token value = Next();
      CheckScalar(key, value);
      if (key.text == "id") {
        id = Number(key, value);
        if (id != std::floor(id))
          Refuse(value.line, "node id " + QuotedText(value.text) + " is not a whole number");
      } else if (key.text == "label" || key.text == "name") {
        if (value.kind == Token::Open) Refuse(value.line, QuotedText(key.text) + " is a list");
        (key.text == "label" ? label : otherName) =
            value.kind == Token::String ? Decoded(value.text) : std::string(value.text);
      } else if (key.text == "Longitude" || key.text == "Latitude") {
        if (value.kind == Token::Word) {
          const double degrees = Number(key, value);
          const std::string fault = CoordinateFault(key.text, degrees);
          if (!fault.empty()) Refuse(value.line, fault);
          (key.text == "Longitude" ? node.longitude : node.latitude) = degrees;
        }
      } else if (key.text == "graphics" && value.kind == Token::Open) {
        ReadGraphics(value.line, node);
      } else if (value.kind == Token::Open) {
        SkipList(value.line, 3);
      }
    }
    if (std::isnan(id)) Refuse(openLine, "a node without an 'id'");
    if (nodes_.size() >= static_cast<std::size_t>(kMaxNetworkNodes)) {
      Refuse(openLine, std::to_string(kMaxNetworkNodes + 1) + " nodes are more than the " +
                           std::to_string(kMaxNetworkNodes) + " a network can have");
    }
    const auto [it, added] = index_.try_emplace(id, static_cast<int>(nodes_.size()));
    if (!added) Refuse(openLine, "node id " + FormatShortest(id) + " is given to two nodes");
    node.name = !label.empty() ? label : !otherName.empty() ? otherName : FormatShortest(id);
    bytes_ += sizeof(Node) + node.name.size();
    CheckMemory(bytes_, name_ + ": reading the nodes and links");
    nodes_.push_back(std::move(node));
  }

  void ReadGraphics(int openLine, Node& node) {
    for (Token key = Next();; key = Next()) {
      if (key.kind == Token::Close) return;
      if (key.kind == Token::End) Refuse(openLine, "the graphics list opened here is not closed");
      CheckKey(key);
      const Token value = Next();
      CheckScalar(key, value);
      if ((key.text == "x" || key.text == "y") && value.kind == Token::Word) {
        (key.text == "x" ? node.x : node.y) = Number(key, value);
      } else if (value.kind == Token::Open) {
        SkipList(value.line, 4);
      }
    }
  }

  void ReadEdge(int openLine) {
    Edge edge;
    edge.line = openLine;
    std::set<std::string_view> seen;
    for (Token key = Next();; key = Next()) {
      if (key.kind == Token::Close) break;
      if (key.kind == Token::End) Refuse(openLine, "the edge list opened here is not closed");
      CheckKey(key);
      Once(seen, key, "edge");
      const Token value = Next();
      CheckScalar(key, value);
      if (key.text == "source" || key.text == "target") {
        (key.text == "source" ? edge.source : edge.target) = Number(key, value);
      } else {
        if (linkAttributes_.size() < 100) linkAttributes_.emplace(key.text);
        if (!attribute_.empty() && key.text == attribute_) {
          if (value.kind == Token::Open) {
            Refuse(value.line, QuotedText(key.text) + " is a list, not a number");
          }
          edge.hasValue = true;
          edge.value = value.kind == Token::String ? Decoded(value.text) : std::string(value.text);
          if (TrimBlanks(edge.value).empty()) edge.value = "\"\"";  // written, but no number
        }
        if (value.kind == Token::Open) SkipList(value.line, 3);
      }
    }
    if (std::isnan(edge.source) || std::isnan(edge.target)) {
      Refuse(openLine, std::string("an edge without a '") +
                           (std::isnan(edge.source) ? "source" : "target") + "'");
    }
    if (edges_.size() >= static_cast<std::size_t>(kMaxFileLinks)) {
      Refuse(openLine, "more than " + std::to_string(kMaxFileLinks) + " links");
    }
    bytes_ += sizeof(Edge) + sizeof(RawLink) + 2 * edge.value.size();
    CheckMemory(bytes_, name_ + ": reading the nodes and links");
    edges_.push_back(std::move(edge));
  }

  int NodeOf(double id, const Edge& edge, const char* end) const {
    const auto it = index_.find(id);
    if (it == index_.end()) {
      Refuse(edge.line,
             std::string("the edge's ") + end + " " + FormatShortest(id) + " is the id of no node");
    }
    return it->second;
  }

  RawNetwork Build() {
    RawNetwork raw;
    raw.nodes = static_cast<int>(nodes_.size());
    raw.directed = directed_;
    bool geographic = false, drawn = false;
    for (const Node& node : nodes_) {
      raw.names.push_back(node.name);
      geographic = geographic || (std::isfinite(node.longitude) && std::isfinite(node.latitude));
      drawn = drawn || (std::isfinite(node.x) && std::isfinite(node.y));
    }
    if (geographic || drawn) {
      raw.coordinateKind =
          geographic ? NetworkDetails::Coordinates::Geographic : NetworkDetails::Coordinates::Plane;
      for (const Node& node : nodes_) {
        Point p = geographic ? Point{node.longitude, node.latitude} : Point{node.x, node.y};
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) p = {NaN(), NaN()};
        raw.coordinates.push_back(p);
      }
    }
    for (const Edge& edge : edges_) {
      RawLink link;
      link.u = NodeOf(edge.source, edge, "source");
      link.v = NodeOf(edge.target, edge, "target");
      link.line = edge.line;
      link.text = edge.value;
      raw.attributeFound = raw.attributeFound || edge.hasValue;
      raw.links.push_back(std::move(link));
    }
    if (!attribute_.empty() && !raw.attributeFound) {
      raw.linkAttributes.assign(linkAttributes_.begin(), linkAttributes_.end());
    }
    return raw;
  }

  std::string_view text_;
  const std::string& name_;
  const std::string& attribute_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool directed_ = false;
  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  std::unordered_map<double, int> index_;
  std::set<std::string> linkAttributes_;
  std::size_t bytes_ = 0;
  std::size_t tokens_ = 0;
};

}  // namespace

RawNetwork ReadGmlText(std::string_view text, const std::string& name,
                       const std::string& attribute) {
  return GmlReader(text, name, attribute).Read();
}

}  // namespace netrel::detail
