// GML through igraph: node names from "label" (as the Internet Topology Zoo writes them) or
// "name", else the node ids; positions from Longitude and Latitude, else from the x and y of
// a node's graphics block (networkx, Gephi, yEd), which igraph leaves out.
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "graph/IgraphFile.h"

namespace netrel::detail {

namespace {

// The tokens of GML: keys, numbers, quoted strings and brackets. Lines that begin with '#'
// are comments.
class GmlTokens {
 public:
  explicit GmlTokens(std::string_view text) : text_(text) {}

  // The next token, or an empty view at the end. A string comes with its quotes.
  std::string_view Next() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '#' && (pos_ == 0 || text_[pos_ - 1] == '\n' || text_[pos_ - 1] == '\r')) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else {
        break;
      }
    }
    if (pos_ >= text_.size()) return {};
    const std::size_t begin = pos_;
    if (text_[pos_] == '[' || text_[pos_] == ']') return text_.substr(pos_++, 1);
    if (text_[pos_] == '"') {
      const std::size_t close = text_.find('"', pos_ + 1);
      pos_ = close == std::string_view::npos ? text_.size() : close + 1;
      return text_.substr(begin, pos_ - begin);
    }
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) &&
           text_[pos_] != '[' && text_[pos_] != ']' && text_[pos_] != '"') {
      ++pos_;
    }
    return text_.substr(begin, pos_ - begin);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

double Number(std::string_view token) {
  double value = std::numeric_limits<double>::quiet_NaN();
  std::from_chars(token.data(), token.data() + token.size(), value);
  return value;
}

// The x and y of each node's graphics block, nodes in file order (NaN where a node has none).
std::vector<Point> GraphicsPositions(std::string_view text) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  std::vector<Point> points;
  std::vector<std::string_view> open;  // the keys of the lists around the current token
  GmlTokens tokens(text);
  std::string_view key;
  for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next()) {
    if (token == "[") {
      open.push_back(key);
      if (open.size() == 2 && open[0] == "graph" && key == "node") points.push_back({none, none});
      key = {};
    } else if (token == "]") {
      if (open.empty()) break;
      open.pop_back();
      key = {};
    } else if (key.empty()) {
      key = token;
    } else {
      if (open.size() == 3 && open[1] == "node" && open[2] == "graphics" && !points.empty()) {
        if (key == "x") points.back().x = Number(token);
        if (key == "y") points.back().y = Number(token);
      }
      key = {};
    }
  }
  return points;
}

}  // namespace

RawNetwork ReadGmlText(std::string_view text, const std::string& name,
                       const std::string& attribute) {
  RawNetwork raw;
  ReadWithIgraph(text, name, IgraphFormat::Gml, [&](const igraph_t& g) {
    raw = RawFromIgraph(g, attribute, name);
    if (raw.nodes > kMaxNetworkNodes) return;
    raw.names = IgraphNodeNames(g, {"label", "name", "id"});
    raw.coordinates = IgraphCoordinates(g, "Longitude", "Latitude");
    if (!raw.coordinates.empty()) {
      raw.coordinateKind = NetworkDetails::Coordinates::Geographic;
      return;
    }
    std::vector<Point> drawn = GraphicsPositions(text);
    bool any = false;
    for (Point& p : drawn) {
      if (std::isnan(p.x) || std::isnan(p.y) || std::isinf(p.x) || std::isinf(p.y)) {
        p = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
      }
      any = any || !std::isnan(p.x);
    }
    if (any && drawn.size() == static_cast<std::size_t>(raw.nodes)) {
      raw.coordinates = std::move(drawn);
      raw.coordinateKind = NetworkDetails::Coordinates::Plane;
    }
  });
  return raw;
}

}  // namespace netrel::detail
