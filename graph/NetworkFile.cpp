#include "graph/NetworkFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "graph/GraphFile.h"
#include "graph/NetworkBuild.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "support/Text.h"

namespace netrel {

namespace {

// "graph (.txt, .graph), gml (.gml), ...": what a user may name or use.
std::string FormatList() {
  std::string list;
  for (const NetworkFormatInfo& info : NetworkFormats()) {
    if (!list.empty()) list += ", ";
    list += std::string(info.name) + " (";
    for (std::size_t i = 0; i < info.extensions.size(); ++i) {
      list += std::string(i > 0 ? ", " : "") + info.extensions[i];
    }
    list += ")";
  }
  return list;
}

// The extension of the file name in path, lower case with its dot; empty when it has none.
std::string Extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return {};
  return Lower(file.substr(dot));
}

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Standard input stays open for whoever reads it next.
int KeepOpen(std::FILE*) { return 0; }

std::string ErrorText(int error) { return std::string(" (") + std::strerror(error) + ")"; }

// The file's bytes, at most kMaxNetworkFileBytes; a two-line graph file only up to the end
// of its second line. Pipes are read as they come.
std::string ReadCapped(const std::string& path, const std::string& name, bool twoLines) {
  const bool standardInput = path == "-";
  FileHandle file(standardInput ? stdin : std::fopen(path.c_str(), "rb"),
                  standardInput ? &KeepOpen : &std::fclose);
  if (!file) throw IoError(name + ": cannot open the file" + ErrorText(errno));
  std::string text;
  char buffer[1 << 16];
  std::size_t newlines = 0;
  while (true) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    if (text.size() + got > kMaxNetworkFileBytes) {
      throw IoError(
          name + ": the file is larger than " + std::to_string(kMaxNetworkFileBytes >> 20) +
          " MiB, more than any network of up to " + std::to_string(kMaxLinks) + " links needs");
    }
    CheckMemory(text.size() + got, name + ": reading the file");
    text.append(buffer, got);
    if (twoLines) {
      newlines += static_cast<std::size_t>(std::count(buffer, buffer + got, '\n'));
      if (newlines >= 2) break;
    }
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) throw IoError(name + ": cannot read the file" + ErrorText(errno));
  return text;
}

// The two-line file keeps its runs exactly as written; only the reliabilities are chosen.
LoadedNetwork ReadTwoLineText(std::string_view text, const LinkReliabilityChoice& choice,
                              const std::string& name) {
  LoadedNetwork loaded;
  loaded.G = ParseGraphText(text, name);
  const int n = NodeCount(loaded.G);
  if (n > kMaxNetworkNodes) {
    throw IoError(name + ": " + std::to_string(n) + " nodes are more than the " +
                  std::to_string(kMaxNetworkNodes) + " a network can have");
  }
  if (!choice.attribute.empty() && !choice.p && LinkCount(loaded.G) > 0) {
    throw IoError(name + ": a two-line graph file gives its links no attribute '" +
                  choice.attribute + "', and no fixed reliability is given");
  }
  if (choice.p || choice.q) {
    const double p = choice.p ? *choice.p : 1 - *choice.q;
    loaded.G.Pr.assign(loaded.G.Adj.size(), p);
    loaded.G.Q.assign(loaded.G.Adj.size(), choice.q ? *choice.q : 1 - p);
  }
  loaded.details.format = NetworkFormat::GraphFile;
  for (int v = 1; v <= n; ++v) loaded.details.names.push_back(std::to_string(v));
  return loaded;
}

}  // namespace

const std::vector<NetworkFormatInfo>& NetworkFormats() {
  static const std::vector<NetworkFormatInfo> formats = {
      {NetworkFormat::GraphFile, "graph", "Two-line graph file", {".txt", ".graph"}},
      {NetworkFormat::Gml, "gml", "GML", {".gml"}},
      {NetworkFormat::GraphMl, "graphml", "GraphML", {".graphml", ".xml"}},
      {NetworkFormat::EdgeList, "edgelist", "Edge list", {".edges", ".edgelist", ".el"}},
      {NetworkFormat::Pajek, "pajek", "Pajek", {".net", ".paj"}},
  };
  return formats;
}

std::optional<NetworkFormat> NetworkFormatByName(std::string_view name) {
  const std::string lower = Lower(name);
  for (const NetworkFormatInfo& info : NetworkFormats()) {
    if (lower == info.name) return info.format;
  }
  return std::nullopt;
}

const char* NetworkFormatName(NetworkFormat format) {
  for (const NetworkFormatInfo& info : NetworkFormats()) {
    if (info.format == format) return info.name;
  }
  return "?";
}

std::string NodeName(const std::vector<std::string>& names, int node) {
  const auto index = static_cast<std::size_t>(node - 1);
  if (node >= 1 && index < names.size() && !names[index].empty()) return names[index];
  return std::to_string(node);
}

std::string LinkName(const std::vector<std::string>& names, int u, int v) {
  return NodeName(names, u) + " - " + NodeName(names, v);
}

NetworkFormat ChooseNetworkFormat(const std::string& path, const std::string& formatName) {
  if (!formatName.empty()) {
    if (const auto format = NetworkFormatByName(formatName)) return *format;
    throw IoError(EscapedText(path) + ": " + detail::Quoted(formatName) +
                  " is not a network format; the formats are " + FormatList());
  }
  const std::string extension = Extension(path);
  if (extension.empty()) return NetworkFormat::GraphFile;
  for (const NetworkFormatInfo& info : NetworkFormats()) {
    for (const char* known : info.extensions) {
      if (extension == known) return info.format;
    }
  }
  throw IoError(EscapedText(path) + ": the extension " + detail::Quoted(extension) +
                " names no network format; name the format, one of " + FormatList());
}

LoadedNetwork ParseNetworkText(std::string_view text, NetworkFormat format,
                               const LinkReliabilityChoice& choice, const std::string& fileName) {
  if (choice.p && !(*choice.p >= 0 && *choice.p <= 1)) {
    throw RangeError("link reliability " + FormatShortest(*choice.p) + " is outside 0..1");
  }
  if (choice.q && !(*choice.q >= 0 && *choice.q <= 1)) {
    throw RangeError("link failure probability " + FormatShortest(*choice.q) + " is outside 0..1");
  }
  // A file's name reaches every message: escaped once here, it cannot break a line.
  const std::string name = EscapedText(fileName);
  if (format == NetworkFormat::GraphFile) return ReadTwoLineText(text, choice, name);
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    throw IoError(name + ": the file is empty");
  }
  detail::RawNetwork raw;
  switch (format) {
    case NetworkFormat::Gml:
      raw = detail::ReadGmlText(text, name, choice.attribute);
      break;
    case NetworkFormat::GraphMl:
      raw = detail::ReadGraphMlText(text, name, choice.attribute);
      break;
    case NetworkFormat::Pajek:
      raw = detail::ReadPajekText(text, name, choice.attribute);
      break;
    case NetworkFormat::EdgeList:
    case NetworkFormat::GraphFile:
      raw = detail::ReadEdgeListText(text, name);
      break;
  }
  return detail::BuildNetwork(raw, format, choice, name);
}

LoadedNetwork ReadNetwork(const std::string& path, const std::string& formatName,
                          const LinkReliabilityChoice& choice) {
  const NetworkFormat format = ChooseNetworkFormat(path, formatName);
  const std::string name = path == "-" ? "standard input" : path;
  const std::string text = ReadCapped(path, EscapedText(name), format == NetworkFormat::GraphFile);
  return ParseNetworkText(text, format, choice, name);
}

}  // namespace netrel
