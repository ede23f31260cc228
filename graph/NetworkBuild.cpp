#include "graph/NetworkBuild.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "support/Errors.h"
#include "support/Text.h"

namespace netrel::detail {

namespace {

constexpr double kDefaultReliability = 0.5;
constexpr std::size_t kMaxShownName = 40;

[[noreturn]] void Refuse(const std::string& name, const std::string& what) {
  throw IoError(name + ": " + what);
}

std::string NodeName(const RawNetwork& raw, int node) {
  return raw.names.empty() ? std::to_string(node + 1) : raw.names[node];
}

// "name, line 4 (a - b)" or "name: link 3 (Amsterdam - London)": where a user finds the link.
std::string LinkPlace(const std::string& name, const RawNetwork& raw, const RawLink& link,
                      std::size_t index) {
  const std::string place = link.line > 0 ? name + ", line " + std::to_string(link.line)
                                          : name + ": link " + std::to_string(index + 1);
  const std::string u = NodeName(raw, link.u), v = NodeName(raw, link.v);
  const bool plain = u.size() <= kMaxShownName && v.size() <= kMaxShownName &&
                     u.find_first_of(" \t\"'") == std::string::npos &&
                     v.find_first_of(" \t\"'") == std::string::npos;
  return place + " (" + (plain ? u + " - " + v : Quoted(u) + " - " + Quoted(v)) + ")";
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The file's reliability of a link, when it gives one.
std::optional<double> FileValue(const RawLink& link, const std::string& what) {
  if (link.number) {
    if (std::isnan(*link.number)) return std::nullopt;  // igraph's mark of a missing number
    return link.number;
  }
  const std::string_view text = Trimmed(link.text);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) throw IoError(what + Quoted(text) + " is not a number");
  return value;
}

// What the value is called: an edge list's third column is the reliability itself.
std::string SourceText(const RawLink& link, const std::string& attribute) {
  return link.line > 0 || attribute.empty() ? "reliability " : "'" + attribute + "' ";
}

std::string MissingText(const RawNetwork& raw, const RawLink& link, const std::string& attribute) {
  if (link.line > 0) return "gives no reliability (a third column) and no fixed one is given";
  std::string text = "has no attribute '" + attribute + "' and no fixed reliability is given";
  if (!raw.attributeFound) {
    text += "; the file's links have ";
    if (raw.linkAttributes.empty()) text += "no attributes";
    for (std::size_t i = 0; i < raw.linkAttributes.size(); ++i) {
      text += (i > 0 ? ", '" : "'") + raw.linkAttributes[i] + "'";
    }
  }
  return text;
}

// The reliability a link gets from the file or from the choice.
double LinkReliability(const RawNetwork& raw, const RawLink& link, std::size_t index,
                       const LinkReliabilityChoice& choice, const std::string& name) {
  const bool fromFile = !choice.attribute.empty() || raw.ownValues;
  if (!fromFile) return choice.p.value_or(kDefaultReliability);
  std::optional<double> value;
  try {
    value = FileValue(link, SourceText(link, choice.attribute));
  } catch (const IoError& e) {
    throw IoError(LinkPlace(name, raw, link, index) + ": " + e.what());
  }
  if (!value) {
    if (choice.p) return *choice.p;
    throw IoError(LinkPlace(name, raw, link, index) + " " +
                  MissingText(raw, link, choice.attribute));
  }
  if (!(*value >= 0 && *value <= 1)) {
    throw IoError(LinkPlace(name, raw, link, index) + ": " + SourceText(link, choice.attribute) +
                  FormatShortest(*value) + " is outside 0..1");
  }
  return *value;
}

struct MergedLink {
  int u, v;
  double failure;  // product of 1 - p over the parallel links
};

std::vector<MergedLink> MergeLinks(const RawNetwork& raw, const LinkReliabilityChoice& choice,
                                   const std::string& name, NetworkDetails& details) {
  std::vector<MergedLink> merged;
  std::unordered_map<long long, std::size_t> position;
  for (std::size_t i = 0; i < raw.links.size(); ++i) {
    const RawLink& link = raw.links[i];
    if (link.u == link.v) {
      ++details.selfLoops;
      continue;
    }
    const double p = LinkReliability(raw, link, i, choice, name);
    const int a = std::min(link.u, link.v), b = std::max(link.u, link.v);
    const long long key = static_cast<long long>(a) * raw.nodes + b;
    const auto [it, added] = position.try_emplace(key, merged.size());
    if (added) {
      merged.push_back({a, b, 1 - p});
    } else {
      merged[it->second].failure *= 1 - p;
      ++details.mergedLinks;
    }
  }
  return merged;
}

// The adjacency form: each node's run lists its links in the order the file gives them.
Graph Adjacency(int nodes, const std::vector<MergedLink>& links) {
  Graph g;
  g.Start.assign(nodes + 1, 0);
  for (const MergedLink& link : links) {
    ++g.Start[link.u + 1];
    ++g.Start[link.v + 1];
  }
  for (int v = 1; v <= nodes; ++v) g.Start[v] += g.Start[v - 1];
  g.Adj.resize(g.Start[nodes]);
  g.Pr.resize(g.Start[nodes]);
  std::vector<std::uint16_t> next(g.Start.begin(), g.Start.end() - 1);
  for (const MergedLink& link : links) {
    const double p = 1 - link.failure;
    g.Adj[next[link.u]] = static_cast<std::uint16_t>(link.v + 1);
    g.Pr[next[link.u]++] = p;
    g.Adj[next[link.v]] = static_cast<std::uint16_t>(link.u + 1);
    g.Pr[next[link.v]++] = p;
  }
  return g;
}

}  // namespace

std::string Quoted(std::string_view text) {
  std::string shown = "'";
  for (std::size_t i = 0; i < text.size() && i < kMaxShownName; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != 0x7f) {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    }
  }
  if (text.size() > kMaxShownName) shown += "...";
  return shown + "'";
}

LoadedNetwork BuildNetwork(const RawNetwork& raw, NetworkFormat format,
                           const LinkReliabilityChoice& choice, const std::string& name) {
  if (raw.nodes == 0) Refuse(name, "the file holds no node");
  if (raw.nodes > kMaxNetworkNodes) {
    Refuse(name, std::to_string(raw.nodes) + " nodes are more than the " +
                     std::to_string(kMaxNetworkNodes) + " a network can have");
  }
  LoadedNetwork loaded;
  NetworkDetails& details = loaded.details;
  details.format = format;
  const std::vector<MergedLink> links = MergeLinks(raw, choice, name, details);
  if (links.size() > static_cast<std::size_t>(kMaxLinks)) {
    Refuse(name, std::to_string(links.size()) + " links are more than the " +
                     std::to_string(kMaxLinks) + " a network can have");
  }
  loaded.G = Adjacency(raw.nodes, links);
  details.names = raw.names;
  if (details.names.empty()) {
    for (int v = 1; v <= raw.nodes; ++v) details.names.push_back(std::to_string(v));
  }
  details.coordinateKind = raw.coordinateKind;
  details.coordinates = raw.coordinates;
  return loaded;
}

}  // namespace netrel::detail
