// GraphML, read with libxml2's streaming reader so that the structure is checked as it comes
// and every value is read by the program's own number rule with its line. Names from a node
// key called "label" or "name" (label first), else the node ids; positions from node keys
// "Longitude" and "Latitude" (geographic, as the Topology Zoo names them), else from "x" and
// "y" (a drawing, as Gephi writes them). Keys declared for="all" serve nodes and edges alike; a
// key's <default> is the value of every element without its own.
//
// Not read, each refused in one line: documents that declare entities (nothing is expanded
// and nothing is fetched), hyperedges, graphs nested in nodes, more than one graph, an id
// given to two nodes, edges to undeclared nodes.
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "graph/NetworkBuild.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "support/Text.h"

namespace netrel::detail {

namespace {

// One <key> declaration. It is stored under its id, but data is matched by name, so two ids with
// the same name feed the same field.
struct Key {
  std::string name;  // attr.name
  bool nodes = false, edges = false;
  std::optional<std::string> fallback;  // the <default> value
};

struct ReaderDeleter {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

// Turns one GraphML text into a RawNetwork in a single forward pass. Read repeats Step, which
// moves the reader one node on, and Element, which passes start tags to ReadKey, ReadNode or
// ReadEdge. These call Step themselves up to their own end tag, so the reader's position is shared
// state. A key must come before the data that names it, whereas edge ends are looked up in Build,
// after the pass, so an edge may precede its nodes. An object serves for one Read, as nothing is
// reset.
class GraphMlReader {
 public:
  GraphMlReader(std::string_view text, const std::string& name, const std::string& attribute)
      : text_(text), name_(name), attribute_(attribute) {}

  RawNetwork Read() {
    // libxml2 takes the length as an int, so a longer text would be cut or turn negative in the
    // cast below.
    if (text_.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      Refuse(0, "the file is too large");
    }
    reader_.reset(xmlReaderForMemory(text_.data(), static_cast<int>(text_.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOCDATA));
    if (!reader_) Refuse(0, "cannot read the file as XML");
    // Set before the first Step so that errors are kept from the start. The handler holds this
    // object's address, so the object must stay in place while the reader lives.
    xmlTextReaderSetStructuredErrorHandler(reader_.get(), &KeepError, this);
    while (Step()) Element();
    if (!graphSeen_) Refuse(0, "the file holds no <graph>");
    return Build();
  }

 private:
  // NaN marks a coordinate the file did not give; Build tests for it with isfinite.
  struct Node {
    std::string name, label, otherName;
    double x = NaN(), y = NaN(), longitude = NaN(), latitude = NaN();
  };
  struct Edge {
    std::string source, target;
    int line = 0;
    bool hasValue = false;
    std::string value;
  };

  static double NaN() { return std::numeric_limits<double>::quiet_NaN(); }

  // Called from inside libxml2's C code, through which an exception must not pass, so it just
  // records the error and Step throws. Warnings are ignored, and the first error is kept, as later
  // ones are often its consequences.
  static void KeepError(void* self, xmlErrorPtr error) {
    auto* reader = static_cast<GraphMlReader*>(self);
    if (!error || error->level < XML_ERR_ERROR || !reader->error_.empty()) return;
    std::string message = error->message ? error->message : "malformed XML";
    // libxml2 ends its messages with a newline, which would break up the one-line refusal.
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
      message.pop_back();
    }
    reader->error_ = EscapedText(message);
    reader->errorLine_ = error->line;
  }

  [[noreturn]] void Refuse(int line, const std::string& what) const {
    throw IoError(Place(name_, line) + ": " + what);
  }

  // The line where the current node begins; the parser's own position runs ahead of it.
  int Line() const {
    // The node's own line is used when it is known; otherwise the parser's current line has to do.
    const xmlNode* node = xmlTextReaderCurrentNode(reader_.get());
    const long line = node ? xmlGetLineNo(node) : -1;
    return line > 0 && line < std::numeric_limits<int>::max()
               ? static_cast<int>(line)
               : xmlTextReaderGetParserLineNumber(reader_.get());
  }

  // The next node of the document; false at its end. A parse error ends the reading.
  bool Step() {
    // PollStop runs at steps 4096, 8192 and so on, not at each node.
    if (++steps_ % 4096 == 0) PollStop();
    const int result = xmlTextReaderRead(reader_.get());
    // A recorded error ends the reading even when the reader itself reports success and could go
    // on.
    if (result < 0 || !error_.empty()) {
      Refuse(
          errorLine_ > 0 ? errorLine_ : Line(),
          (error_.empty() ? std::string("malformed XML") : error_) + " (the XML parser's words)");
    }
    const int type = xmlTextReaderNodeType(reader_.get());
    if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
      // The node is the document's DTD (asking the reader for the whole document would make
      // the document ours to free).
      const xmlNode* node = xmlTextReaderCurrentNode(reader_.get());
      const auto* dtd =
          node && node->type == XML_DTD_NODE ? reinterpret_cast<const xmlDtd*>(node) : nullptr;
      // A DOCTYPE that declares no entities passes. One whose DTD node cannot be inspected is
      // refused like one that declares them.
      if (!dtd || dtd->entities || dtd->pentities) {
        // The DTD node carries no line of its own: the declaration's line from the text.
        const std::size_t at = std::min(text_.find("<!DOCTYPE"), text_.size());
        const int line =
            1 + static_cast<int>(std::count(text_.begin(),
                                            text_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        Refuse(line,
               "the document declares entities; documents that declare entities are "
               "not read (remove the declarations from the DOCTYPE)");
      }
    }
    // The predefined references, such as &amp;, arrive as plain text and do not end up here.
    if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
      Refuse(Line(), "an entity reference; documents that use entities are not read");
    }
    return result == 1;
  }

  // The name without its namespace prefix, so <g:node> is handled like <node>.
  std::string Local() const {
    const xmlChar* n = xmlTextReaderConstLocalName(reader_.get());
    return n ? reinterpret_cast<const char*>(n) : "";
  }

  // libxml2 returns a copy that the caller must free, hence xmlFree once the text is taken over.
  // An absent attribute gives nullopt, an empty one an empty string.
  std::optional<std::string> Attribute(const char* attribute) const {
    xmlChar* value = xmlTextReaderGetAttribute(reader_.get(), BAD_CAST attribute);
    if (!value) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
  }

  std::string Required(const char* attribute, const char* element) const {
    const auto value = Attribute(attribute);
    if (!value) {
      Refuse(Line(), std::string("a <") + element + "> without its '" + attribute + "'");
    }
    return *value;
  }

  // The text inside the current element, which is consumed; its child elements are refused.
  std::string Content() {
    std::string text;
    // An element written as <data key="k"/> produces no end tag; waiting for one would swallow
    // what follows.
    if (xmlTextReaderIsEmptyElement(reader_.get())) return text;
    const int depth = xmlTextReaderDepth(reader_.get());
    while (Step()) {
      const int type = xmlTextReaderNodeType(reader_.get());
      // Depth tells this element's end tag from that of an element inside it.
      if (type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(reader_.get()) == depth) {
        break;
      }
      // Text can arrive in pieces, so it is appended: 12<!-- c -->34 gives 1234.
      if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
          type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || type == XML_READER_TYPE_WHITESPACE) {
        const xmlChar* value = xmlTextReaderConstValue(reader_.get());
        if (value) text += reinterpret_cast<const char*>(value);
        Count(text.size());
      }
    }
    return text;
  }

  // Adds to a running estimate that is never reduced and hands the total to CheckMemory, so growth
  // is checked while the file is being read.
  void Count(std::size_t bytes) {
    bytes_ += bytes;
    CheckMemory(bytes_, name_ + ": reading the nodes and links");
  }

  // Also called by ReadNode and ReadEdge for children other than <data>. Elements not named here,
  // such as <desc>, are passed over, and the nodes inside them come up in later steps.
  void Element() {
    if (xmlTextReaderNodeType(reader_.get()) != XML_READER_TYPE_ELEMENT) return;
    const std::string element = Local();
    const int line = Line();
    if (element == "key") {
      ReadKey();
    } else if (element == "graph") {
      // Tested before graphSeen_, which is also true for a nested graph and would give the less
      // exact message.
      if (inNode_) Refuse(line, "a graph nested in a node; nested graphs are not read");
      if (graphSeen_) Refuse(line, "a second <graph>; a file is read when it holds one graph");
      graphSeen_ = true;
      const auto edgedefault = Attribute("edgedefault");
      // A missing edgedefault, or any value but "directed", counts as undirected.
      directedDefault_ = edgedefault && *edgedefault == "directed";
    } else if (element == "hyperedge") {
      Refuse(line, "a hyperedge; hyperedges are not read (a link joins two nodes)");
    } else if (element == "node") {
      ReadNode(line);
    } else if (element == "edge") {
      ReadEdge(line);
    }
  }

  void ReadKey() {
    // Taken before the children are read, because the reader has moved on by the time a duplicate
    // id is found.
    const int line = Line();
    const std::string id = Required("id", "key");
    Key key;
    // A key without attr.name goes by its id: <key id="d1" for="edge"/> is named d1.
    key.name = Attribute("attr.name").value_or(id);
    const std::string kind = Attribute("for").value_or("all");
    // A missing "for" means both kinds. Another value, such as "graph", sets neither flag: the key
    // is still stored, so its id stays taken, but its data is skipped.
    key.nodes = kind == "node" || kind == "all";
    key.edges = kind == "edge" || kind == "all";
    if (!xmlTextReaderIsEmptyElement(reader_.get())) {
      const int depth = xmlTextReaderDepth(reader_.get());
      while (Step()) {
        const int type = xmlTextReaderNodeType(reader_.get());
        if (type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(reader_.get()) == depth) {
          break;
        }
        if (type == XML_READER_TYPE_ELEMENT && Local() == "default") key.fallback = Content();
      }
    }
    Count(sizeof(Key) + key.name.size() + id.size());
    if (!keys_.emplace(id, std::move(key)).second) {
      Refuse(line, "key id " + QuotedText(id) + " is declared twice");
    }
  }

  // Null for an id not declared so far; callers then skip the data rather than refuse it.
  const Key* KeyOf(const std::string& id) const {
    const auto it = keys_.find(id);
    return it == keys_.end() ? nullptr : &it->second;
  }

  // Adds the line to a failed conversion by turning its error into a refusal. The lower bound is
  // -max() because min() of a double is the smallest positive normal value.
  double Number(const std::string& text, const std::string& what, int line) const {
    try {
      return ReadRealNumber(text, what, -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::max(), DecimalMark::Point);
    } catch (const NetrelError& e) {
      Refuse(line, e.what());
    }
  }

  void ReadNode(int line) {
    if (!graphSeen_) Refuse(line, "a <node> outside a <graph>");
    const std::string id = Required("id", "node");
    // Checked before the node is added, so exactly kMaxNetworkNodes nodes are still accepted.
    if (nodes_.size() >= static_cast<std::size_t>(kMaxNetworkNodes)) {
      Refuse(line, std::to_string(kMaxNetworkNodes + 1) + " nodes are more than the " +
                       std::to_string(kMaxNetworkNodes) + " a network can have");
    }
    // Ids map to numbers counted from 0, which Build uses as link ends. emplace leaves an existing
    // entry alone and reports it, which exposes the duplicate.
    if (!index_.emplace(id, static_cast<int>(nodes_.size())).second) {
      Refuse(line, "node id " + QuotedText(id) + " is given to two nodes");
    }
    Node node;
    // Holds key names, not ids, so two keys that share a name cannot both give a value to one
    // node.
    std::set<std::string> given;
    if (!xmlTextReaderIsEmptyElement(reader_.get())) {
      // Lets Element recognise a <graph> among this node's children.
      inNode_ = true;
      const int depth = xmlTextReaderDepth(reader_.get());
      while (Step()) {
        const int type = xmlTextReaderNodeType(reader_.get());
        if (type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(reader_.get()) == depth) {
          break;
        }
        if (type != XML_READER_TYPE_ELEMENT) continue;
        if (Local() != "data") {
          Element();
          continue;
        }
        const int dataLine = Line();
        const std::string keyId = Required("key", "data");
        const std::string value = Content();
        const Key* key = KeyOf(keyId);
        if (!key || !key->nodes) continue;
        if (!given.insert(key->name).second) {
          Refuse(dataLine, "node " + QuotedText(id) + " gives " + QuotedText(key->name) + " twice");
        }
        if (key->name == "label") node.label = value;
        if (key->name == "name") node.otherName = value;
        if (key->name == "x") node.x = Number(value, "'x'", dataLine);
        if (key->name == "y") node.y = Number(value, "'y'", dataLine);
        if (key->name == "Longitude" || key->name == "Latitude") {
          const double degrees = Number(value, QuotedText(key->name), dataLine);
          const std::string fault = CoordinateFault(key->name, degrees);
          if (!fault.empty()) Refuse(dataLine, fault);
          (key->name == "Longitude" ? node.longitude : node.latitude) = degrees;
        }
      }
      inNode_ = false;
    }
    // An empty label or name counts as absent, so the choice falls through to the next one and
    // finally to the id.
    node.name = !node.label.empty() ? node.label : !node.otherName.empty() ? node.otherName : id;
    Count(sizeof(Node) + node.name.size() + id.size());
    nodes_.push_back(std::move(node));
  }

  // Keeps the two ends as id text, because their nodes may not have been read yet; Build resolves
  // them.
  void ReadEdge(int line) {
    if (!graphSeen_) Refuse(line, "an <edge> outside a <graph>");
    Edge edge;
    edge.line = line;
    edge.source = Required("source", "edge");
    edge.target = Required("target", "edge");
    const auto directed = Attribute("directed");
    // The edge's own attribute overrides the graph's default. Values other than "true" and "1"
    // count as undirected.
    const bool arc = directed ? *directed == "true" || *directed == "1" : directedDefault_;
    // The first edge fixes the kind and later ones must match it, since a RawNetwork has one
    // directed flag for its links.
    if (!edges_.empty() && arc != directed_) {
      Refuse(line, "the file mixes directed and undirected edges");
    }
    directed_ = arc;
    std::set<std::string> given;
    if (!xmlTextReaderIsEmptyElement(reader_.get())) {
      const int depth = xmlTextReaderDepth(reader_.get());
      while (Step()) {
        const int type = xmlTextReaderNodeType(reader_.get());
        if (type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(reader_.get()) == depth) {
          break;
        }
        if (type != XML_READER_TYPE_ELEMENT) continue;
        if (Local() != "data") {
          Element();
          continue;
        }
        const int dataLine = Line();
        const std::string value = Content();
        const Key* key = KeyOf(Required("key", "data"));
        if (!key || !key->edges) continue;
        if (!given.insert(key->name).second) {
          Refuse(dataLine, "the edge gives " + QuotedText(key->name) + " twice");
        }
        if (!attribute_.empty() && key->name == attribute_) {
          edge.hasValue = true;
          // A blank value is stored as two quote characters, which keeps it distinct from the
          // empty text of an edge with neither value nor default.
          edge.value = TrimBlanks(value).empty() ? "\"\"" : value;
        }
      }
    }
    if (edges_.size() >= static_cast<std::size_t>(kMaxFileLinks)) {
      Refuse(line, "more than " + std::to_string(kMaxFileLinks) + " links");
    }
    // Includes the RawLink and a second copy of the value, because edges_ and raw.links exist side
    // by side during Build.
    Count(sizeof(Edge) + sizeof(RawLink) + edge.source.size() + edge.target.size() +
          2 * edge.value.size());
    edges_.push_back(std::move(edge));
  }

  int NodeOf(const std::string& id, const Edge& edge, const char* end) const {
    const auto it = index_.find(id);
    if (it == index_.end()) {
      Refuse(edge.line,
             std::string("the edge's ") + end + " " + QuotedText(id) + " is the id of no node");
    }
    return it->second;
  }

  // Runs after the whole text is read, when ids and keys are complete. Node and link order follow
  // the file.
  RawNetwork Build() {
    RawNetwork raw;
    raw.nodes = static_cast<int>(nodes_.size());
    raw.directed = directed_;
    bool drawn = false, placed = false;
    for (const Node& node : nodes_) {
      raw.names.push_back(node.name);
      drawn = drawn || (std::isfinite(node.x) && std::isfinite(node.y));
      placed = placed || (std::isfinite(node.longitude) && std::isfinite(node.latitude));
    }
    // One node with both longitude and latitude is enough to choose the geographic kind for the
    // network; x and y are then ignored.
    if (placed) {
      raw.coordinateKind = NetworkDetails::Coordinates::Geographic;
      for (const Node& node : nodes_) {
        Point p{node.longitude, node.latitude};
        // Half a position counts as none: longitude 10 without a latitude becomes (NaN, NaN). The
        // point is still added, so coordinates stay aligned with names.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) p = {NaN(), NaN()};
        raw.coordinates.push_back(p);
      }
    } else if (drawn) {
      raw.coordinateKind = NetworkDetails::Coordinates::Plane;
      for (const Node& node : nodes_) {
        Point p{node.x, node.y};
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) p = {NaN(), NaN()};
        raw.coordinates.push_back(p);
      }
    }
    // The default of the attribute's edge key, for edges without their own value.
    std::optional<std::string> fallback;
    // keys_ is ordered by id, so when several edge keys share the name, the default of the last id
    // that has one is used.
    for (const auto& [id, key] : keys_) {
      if (key.edges && key.name == attribute_) {
        raw.attributeFound = true;
        if (key.fallback) fallback = key.fallback;
      }
    }
    for (const Edge& edge : edges_) {
      RawLink link;
      link.u = NodeOf(edge.source, edge, "source");
      link.v = NodeOf(edge.target, edge, "target");
      link.line = edge.line;
      // The edge's own value comes first, then the key's default, then an empty text.
      link.text = edge.hasValue ? edge.value : fallback.value_or("");
      raw.links.push_back(std::move(link));
    }
    // When no edge key has the wanted name, the names that do exist are passed back, sorted,
    // without repeats and at most 100 of them.
    if (!attribute_.empty() && !raw.attributeFound) {
      std::set<std::string> names;
      for (const auto& [id, key] : keys_) {
        if (key.edges && names.size() < 100) names.insert(key.name);
      }
      raw.linkAttributes.assign(names.begin(), names.end());
    }
    return raw;
  }

  // This view and the two references below do not own their data, so the caller's text and strings
  // must outlive the reader.
  std::string_view text_;
  const std::string& name_;
  const std::string& attribute_;
  std::unique_ptr<xmlTextReader, ReaderDeleter> reader_;
  std::string error_;
  int errorLine_ = 0;
  bool graphSeen_ = false, inNode_ = false, directedDefault_ = false, directed_ = false;
  std::map<std::string, Key> keys_;
  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  std::unordered_map<std::string, int> index_;
  std::size_t bytes_ = 0;
  std::size_t steps_ = 0;
};

}  // namespace

// The reader object lives for this one call, so the arguments it refers to stay valid throughout.
RawNetwork ReadGraphMlText(std::string_view text, const std::string& name,
                           const std::string& attribute) {
  return GraphMlReader(text, name, attribute).Read();
}

}  // namespace netrel::detail
