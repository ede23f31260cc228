#include "graph/IgraphFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>

#include "support/Errors.h"
#include "support/Text.h"

namespace netrel::detail {

namespace {

std::mutex igraphLock;
std::string igraphError;  // what igraph reported last; written under igraphLock

// igraph calls this instead of aborting; it frees igraph's temporaries, and the failing call
// returns an error code that ReadWithIgraph turns into an exception.
void KeepError(const char* reason, const char* file, int line, igraph_error_t error) {
  // An error passes up through igraph's callers, each reporting it again with an empty
  // reason: the first reason is the one that says what is wrong.
  if (igraphError.empty() && reason && *reason) igraphError = reason;
  igraph_error_handler_ignore(reason, file, line, error);
}

std::vector<std::string> igraphWarnings;  // what igraph warned of; written under igraphLock

// igraph's warnings say something was read other than written (a line skipped, a value
// replaced): they are kept for the reader's caller to show, a few at most.
void KeepWarning(const char* reason, const char*, int) {
  if (reason && *reason && igraphWarnings.size() < 5) igraphWarnings.push_back(EscapedText(reason));
}

igraph_error_t ReadAs(IgraphFormat format, igraph_t* g, std::FILE* in) {
  switch (format) {
    case IgraphFormat::Gml:
      return igraph_read_graph_gml(g, in);
    case IgraphFormat::GraphMl:
      return igraph_read_graph_graphml(g, in, 0);
    case IgraphFormat::Pajek:
      return igraph_read_graph_pajek(g, in);
  }
  return IGRAPH_EINVAL;
}

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

struct GraphHolder {
  igraph_t graph;
  bool made = false;
  ~GraphHolder() {
    if (made) igraph_destroy(&graph);
  }
};

bool HasAttribute(const igraph_t& g, igraph_attribute_elemtype_t kind, const char* name) {
  return igraph_cattribute_has_attr(&g, kind, name);
}

// The names and types of g's node or link attributes.
std::vector<std::pair<std::string, igraph_attribute_type_t>> Attributes(
    const igraph_t& g, igraph_attribute_elemtype_t kind) {
  igraph_strvector_t names;
  igraph_vector_int_t types;
  igraph_strvector_init(&names, 0);
  igraph_vector_int_init(&types, 0);
  const bool nodes = kind == IGRAPH_ATTRIBUTE_VERTEX;
  igraph_cattribute_list(&g, nullptr, nullptr, nodes ? &names : nullptr, nodes ? &types : nullptr,
                         nodes ? nullptr : &names, nodes ? nullptr : &types);
  std::vector<std::pair<std::string, igraph_attribute_type_t>> result;
  for (igraph_integer_t i = 0; i < igraph_strvector_size(&names); ++i) {
    result.emplace_back(igraph_strvector_get(&names, i),
                        static_cast<igraph_attribute_type_t>(VECTOR(types)[i]));
  }
  igraph_vector_int_destroy(&types);
  igraph_strvector_destroy(&names);
  return result;
}

igraph_attribute_type_t AttributeType(const igraph_t& g, igraph_attribute_elemtype_t kind,
                                      const char* name) {
  for (const auto& [known, type] : Attributes(g, kind)) {
    if (known == name) return type;
  }
  return IGRAPH_ATTRIBUTE_UNSPECIFIED;
}

std::vector<std::string> LinkAttributeNames(const igraph_t& g) {
  std::vector<std::string> result;
  for (const auto& entry : Attributes(g, IGRAPH_ATTRIBUTE_EDGE)) result.push_back(entry.first);
  return result;
}

// A numeric name as people write it: "7", not "7.000000".
std::string NumberName(double value) {
  if (std::isnan(value)) return {};
  return FormatShortest(value);
}

}  // namespace

void ReadWithIgraph(std::string_view text, const std::string& name, IgraphFormat format,
                    const std::function<void(const igraph_t&)>& use,
                    std::vector<std::string>& warnings) {
  // igraph reads from a stream: the text in memory serves as one.
  std::string copy(text);
  FileHandle in(fmemopen(copy.data(), copy.size(), "rb"), &std::fclose);
  if (!in) throw IoError(name + ": cannot read the file");
  std::lock_guard<std::mutex> lock(igraphLock);
  igraph_set_error_handler(&KeepError);
  igraph_set_warning_handler(&KeepWarning);
  igraphWarnings.clear();
  igraph_set_attribute_table(&igraph_cattribute_table);
  igraphError.clear();
  GraphHolder holder;
  if (ReadAs(format, &holder.graph, in.get()) != IGRAPH_SUCCESS) {
    throw IoError(name + ": " +
                  (igraphError.empty() ? "igraph could not read it" : EscapedText(igraphError)));
  }
  holder.made = true;
  use(holder.graph);
  for (const std::string& warning : igraphWarnings) warnings.push_back(name + ": " + warning);
}

RawNetwork RawFromIgraph(const igraph_t& g, const std::string& attribute, const std::string& name) {
  const igraph_integer_t nodes = igraph_vcount(&g), links = igraph_ecount(&g);
  RawNetwork raw;
  if (nodes > kMaxNetworkNodes) {
    raw.nodes = static_cast<int>(std::min<igraph_integer_t>(nodes, INT_MAX));
    return raw;  // refused by the bounds check without looking further
  }
  raw.nodes = static_cast<int>(nodes);
  raw.directed = igraph_is_directed(&g);
  if (links > kMaxFileLinks) {
    throw IoError(name + ": " + std::to_string(links) + " links are more than any network needs");
  }
  const char* key = attribute.c_str();
  const bool hasAttribute = !attribute.empty() && HasAttribute(g, IGRAPH_ATTRIBUTE_EDGE, key);
  const bool numeric =
      hasAttribute && AttributeType(g, IGRAPH_ATTRIBUTE_EDGE, key) == IGRAPH_ATTRIBUTE_NUMERIC;
  const bool textual =
      hasAttribute && AttributeType(g, IGRAPH_ATTRIBUTE_EDGE, key) == IGRAPH_ATTRIBUTE_STRING;
  raw.attributeFound = hasAttribute;
  if (!attribute.empty() && !hasAttribute) raw.linkAttributes = LinkAttributeNames(g);
  raw.links.reserve(static_cast<std::size_t>(links));
  for (igraph_integer_t e = 0; e < links; ++e) {
    RawLink link;
    // igraph keeps an undirected link's larger end first; the smaller is shown first.
    link.u = static_cast<int>(std::min(IGRAPH_FROM(&g, e), IGRAPH_TO(&g, e)));
    link.v = static_cast<int>(std::max(IGRAPH_FROM(&g, e), IGRAPH_TO(&g, e)));
    if (raw.directed) {
      link.u = static_cast<int>(IGRAPH_FROM(&g, e));
      link.v = static_cast<int>(IGRAPH_TO(&g, e));
    }
    if (numeric) {
      link.number = igraph_cattribute_EAN(&g, key, e);
    } else if (textual) {
      link.text = igraph_cattribute_EAS(&g, key, e);
    } else if (hasAttribute) {
      link.text = "(not a number)";  // a boolean attribute
    }
    raw.links.push_back(std::move(link));
  }
  return raw;
}

std::vector<std::string> IgraphNodeNames(const igraph_t& g,
                                         const std::vector<const char*>& attributes) {
  const igraph_integer_t nodes = igraph_vcount(&g);
  std::vector<std::string> names(static_cast<std::size_t>(nodes));
  // Each node takes the first of the attributes that gives it a name.
  for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
    const char* attribute = *it;
    const igraph_attribute_type_t type = AttributeType(g, IGRAPH_ATTRIBUTE_VERTEX, attribute);
    if (type != IGRAPH_ATTRIBUTE_STRING && type != IGRAPH_ATTRIBUTE_NUMERIC) continue;
    for (igraph_integer_t v = 0; v < nodes; ++v) {
      std::string name = type == IGRAPH_ATTRIBUTE_STRING
                             ? std::string(igraph_cattribute_VAS(&g, attribute, v))
                             : NumberName(igraph_cattribute_VAN(&g, attribute, v));
      if (!name.empty()) names[v] = std::move(name);
    }
  }
  for (igraph_integer_t v = 0; v < nodes; ++v) {
    if (names[v].empty()) names[v] = std::to_string(v + 1);
  }
  return names;
}

std::vector<Point> IgraphCoordinates(const igraph_t& g, const char* x, const char* y) {
  for (const char* attribute : {x, y}) {
    if (!HasAttribute(g, IGRAPH_ATTRIBUTE_VERTEX, attribute) ||
        AttributeType(g, IGRAPH_ATTRIBUTE_VERTEX, attribute) != IGRAPH_ATTRIBUTE_NUMERIC) {
      return {};
    }
  }
  const double none = std::numeric_limits<double>::quiet_NaN();
  std::vector<Point> points;
  bool any = false;
  for (igraph_integer_t v = 0; v < igraph_vcount(&g); ++v) {
    Point p{igraph_cattribute_VAN(&g, x, v), igraph_cattribute_VAN(&g, y, v)};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) p = {none, none};
    any = any || !std::isnan(p.x);
    points.push_back(p);
  }
  if (!any) points.clear();
  return points;
}

}  // namespace netrel::detail
