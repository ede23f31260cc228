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

// "name, line 4 (a - b)" or "name: link 3 (Amsterdam - London)": where a user finds the link.
std::string LinkPlace(const std::string& name, const RawNetwork& raw, const RawLink& link,
                      std::size_t index) {
  const std::string place = link.line > 0 ? name + ", line " + std::to_string(link.line)
                                          : name + ": link " + std::to_string(index + 1);
  const std::string u = NodeName(raw.names, link.u + 1), v = NodeName(raw.names, link.v + 1);
  const bool plain = u.size() <= kMaxShownName && v.size() <= kMaxShownName &&
                     u.find_first_of(" \t\"'") == std::string::npos &&
                     v.find_first_of(" \t\"'") == std::string::npos && EscapedText(u) == u &&
                     EscapedText(v) == v;
  const char* between = raw.directed ? " -> " : " - ";
  return place + " (" + (plain ? u + between + v : Quoted(u) + between + Quoted(v)) + ")";
}

// What the value is called: an edge list's third column is the reliability itself.
std::string SourceText(const RawNetwork& raw, const LinkReliabilityChoice& choice) {
  if (raw.columns || choice.attribute.empty()) {
    return choice.failures ? "failure probability" : "reliability";
  }
  return Quoted(choice.attribute);
}

// The file's value of a link as a probability and its complement, when it gives one. A text
// is read by the number rule, so its complement keeps every digit the text wrote.
std::optional<Probability> FileValue(const RawLink& link, const std::string& what) {
  if (link.number) {
    if (std::isnan(*link.number)) return std::nullopt;  // igraph marks a missing value so
    if (!(*link.number >= 0 && *link.number <= 1)) {
      throw IoError(what + " " + FormatShortest(*link.number) + " is outside 0..1");
    }
    return Probability{*link.number, 1 - *link.number};
  }
  if (TrimBlanks(link.text).empty()) return std::nullopt;
  return ReadProbability(link.text, what);
}

std::string MissingText(const RawNetwork& raw, const LinkReliabilityChoice& choice) {
  if (raw.columns) {
    return std::string("gives no ") + (choice.failures ? "failure probability" : "reliability") +
           " (a third column) and no fixed one is given";
  }
  std::string text =
      "has no attribute " + Quoted(choice.attribute) + " and no fixed reliability is given";
  if (!raw.attributeFound) {
    text += "; the file's links have ";
    if (raw.linkAttributes.empty()) text += "no attributes";
    for (std::size_t i = 0; i < raw.linkAttributes.size(); ++i) {
      text += (i > 0 ? ", " : "") + Quoted(raw.linkAttributes[i]);
    }
  }
  return text;
}

// The reliability choice's fixed value as a probability and its complement.
Probability FixedValue(const LinkReliabilityChoice& choice) {
  if (choice.p) return {*choice.p, choice.q.value_or(1 - *choice.p)};
  if (choice.q) return {1 - *choice.q, *choice.q};
  return {kDefaultReliability, 1 - kDefaultReliability};
}

// The reliability of a link and its failure probability, from the file or from the choice.
Probability LinkReliability(const RawNetwork& raw, const RawLink& link, std::size_t index,
                            const LinkReliabilityChoice& choice, const std::string& name) {
  const bool fromFile = !choice.attribute.empty() || raw.ownValues;
  const bool fixed = choice.p || choice.q;
  if (!fromFile) return FixedValue(choice);
  std::optional<Probability> value;
  try {
    value = FileValue(link, SourceText(raw, choice));
  } catch (const NetrelError& e) {
    throw IoError(LinkPlace(name, raw, link, index) + ": " + e.what());
  }
  if (!value) {
    if (fixed) return FixedValue(choice);
    throw IoError(LinkPlace(name, raw, link, index) + " " + MissingText(raw, choice));
  }
  if (choice.failures) return {value->complement, value->value};
  return *value;
}

struct MergedLink {
  int u, v;
  Probability pq;  // reliability and failure probability of the parallel links together
};

// The links that stand for the file's arcs: of each reciprocal pair the first arc; every
// arc when the choice reads arcs as links. An arc without its reverse is refused, and so is a
// pair whose arcs the file gives different values.
std::vector<bool> ArcsKept(const RawNetwork& raw, const LinkReliabilityChoice& choice,
                           const std::string& name, NetworkDetails& details) {
  std::vector<bool> kept(raw.links.size(), true);
  if (!raw.directed || choice.arcs == LinkReliabilityChoice::Arcs::Undirected) return kept;
  // Per node pair, the arcs not yet matched in each direction.
  std::unordered_map<long long, std::vector<std::size_t>> open;
  const auto key = [&raw](int a, int b) { return static_cast<long long>(a) * raw.nodes + b; };
  for (std::size_t i = 0; i < raw.links.size(); ++i) {
    const RawLink& arc = raw.links[i];
    if (arc.u == arc.v) continue;
    auto reverse = open.find(key(arc.v, arc.u));
    if (reverse != open.end() && !reverse->second.empty()) {
      const RawLink& first = raw.links[reverse->second.front()];
      if (first.number != arc.number || TrimBlanks(first.text) != TrimBlanks(arc.text)) {
        throw IoError(LinkPlace(name, raw, arc, i) +
                      ": the arcs of this pair give different values; give them one value, or "
                      "read every arc as a link with --directed-as undirected");
      }
      reverse->second.erase(reverse->second.begin());
      kept[i] = false;
      ++details.reciprocalPairs;
    } else {
      open[key(arc.u, arc.v)].push_back(i);
    }
  }
  for (const auto& [pair, arcs] : open) {
    if (arcs.empty()) continue;
    std::size_t first = arcs.front();
    for (const auto& [other, more] : open) {
      if (!more.empty()) first = std::min(first, more.front());
    }
    throw IoError(LinkPlace(name, raw, raw.links[first], first) +
                  ": an arc without its reverse; a directed file is read as links only when "
                  "each arc has its reverse, or with --directed-as undirected (every arc a link)");
  }
  return kept;
}

std::vector<MergedLink> MergeLinks(const RawNetwork& raw, const LinkReliabilityChoice& choice,
                                   const std::string& name, NetworkDetails& details) {
  const std::vector<bool> kept = ArcsKept(raw, choice, name, details);
  std::vector<MergedLink> merged;
  std::unordered_map<long long, std::size_t> position;
  for (std::size_t i = 0; i < raw.links.size(); ++i) {
    const RawLink& link = raw.links[i];
    if (link.u == link.v) {
      ++details.selfLoops;
      continue;
    }
    const Probability pq = LinkReliability(raw, link, i, choice, name);
    if (!kept[i]) continue;
    const int a = std::min(link.u, link.v), b = std::max(link.u, link.v);
    const long long key = static_cast<long long>(a) * raw.nodes + b;
    const auto [it, added] = position.try_emplace(key, merged.size());
    if (added || choice.keepParallel) {
      merged.push_back({a, b, pq});
    } else {
      // Both fail: q1 q2. One works: p1 + q1 p2, a sum of non-negative terms.
      Probability& both = merged[it->second].pq;
      both.value += both.complement * pq.value;
      both.complement *= pq.complement;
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
  g.Q.resize(g.Start[nodes]);
  std::vector<std::uint16_t> next(g.Start.begin(), g.Start.end() - 1);
  for (const MergedLink& link : links) {
    const double p = std::min(link.pq.value, 1.0);
    g.Adj[next[link.u]] = static_cast<std::uint16_t>(link.v + 1);
    g.Q[next[link.u]] = link.pq.complement;
    g.Pr[next[link.u]++] = p;
    g.Adj[next[link.v]] = static_cast<std::uint16_t>(link.u + 1);
    g.Q[next[link.v]] = link.pq.complement;
    g.Pr[next[link.v]++] = p;
  }
  return g;
}

}  // namespace

std::string Quoted(std::string_view text) { return QuotedText(text, kMaxShownName); }

std::string Place(const std::string& name, int line) {
  return line > 0 ? name + ", line " + std::to_string(line) : name;
}

std::string CoordinateFault(std::string_view name, double value) {
  const bool latitude = name == "Latitude";
  const double low = latitude ? -90 : -180, high = latitude ? 90 : 360;
  if (std::isnan(value) || (value >= low && value <= high)) return {};
  return std::string(name) + " " + FormatShortest(value) + " is outside " +
         (latitude ? "-90..90" : "-180..360");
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
  details.directed = raw.directed;
  details.warnings = raw.warnings;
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
