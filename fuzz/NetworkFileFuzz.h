#pragma once

// What the fuzz targets of the network file readers share: the bytes read as one format,
// once with the default reliabilities and once from a link attribute with a fallback, and
// whatever is accepted checked to be a network the model can hold.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "graph/NetworkFile.h"
#include "support/Errors.h"
#include "support/Stop.h"
#include "tests/support/Networks.h"

namespace netrel::fuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "accepted network: %s\n", what);
  std::abort();
}

inline void CheckLoaded(const LoadedNetwork& loaded) {
  const Graph& g = loaded.G;
  const int n = NodeCount(g);
  if (n < 1 || n > kMaxNetworkNodes || LinkCount(g) > kMaxLinks) Fail("outside the bounds");
  if (!testing::IsWellFormed(g)) Fail("malformed adjacency");
  for (const double p : g.Pr) {
    if (!(p >= 0 && p <= 1)) Fail("reliability outside 0..1");
  }
  // Each failure probability beside its reliability: in 0..1, and the two sum to 1 up to the
  // rounding of each (they are read or merged apart, never one from the other).
  if (!g.Q.empty() && g.Q.size() != g.Pr.size()) Fail("failure probabilities");
  for (std::size_t k = 0; k < g.Q.size(); ++k) {
    if (!(g.Q[k] >= 0 && g.Q[k] <= 1)) Fail("failure probability outside 0..1");
    if (std::fabs(g.Pr[k] + g.Q[k] - 1) > 1e-12) Fail("reliability and failure disagree");
  }
  if (loaded.details.names.size() != static_cast<std::size_t>(n)) Fail("names");
  const bool placed = loaded.details.coordinateKind != NetworkDetails::Coordinates::None;
  if (placed != !loaded.details.coordinates.empty()) Fail("coordinate kind");
  if (placed && loaded.details.coordinates.size() != static_cast<std::size_t>(n)) {
    Fail("coordinates");
  }
}

// A refusal is one line a terminal shows as it is: no control byte, whatever the file held.
inline void CheckMessage(const char* message) {
  for (const char* c = message; *c; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (byte < 0x20 || byte == 0x7f) Fail("a message with a control byte");
  }
}

// The choices a user can make that change how a file is read: defaults; a reliability
// attribute with a fallback; failure probabilities from the attribute (an edge list's column);
// every arc a link.
inline std::vector<LinkReliabilityChoice> FuzzChoices() {
  std::vector<LinkReliabilityChoice> choices(4);
  choices[1].p = 0.25;
  choices[1].attribute = "reliability";
  choices[2].q = 0.125;
  choices[2].attribute = "reliability";
  choices[2].failures = true;
  choices[3].arcs = LinkReliabilityChoice::Arcs::Undirected;
  return choices;
}

inline int FuzzFormat(NetworkFormat format, const std::uint8_t* data, std::size_t size) {
  // Reading counts toward the memory limit; a small one keeps that check in reach.
  SetMemoryLimit(std::size_t{64} << 20);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const LinkReliabilityChoice& choice : FuzzChoices()) {
    try {
      CheckLoaded(ParseNetworkText(text, format, choice, "fuzz"));
    } catch (const NetrelError& e) {
      CheckMessage(e.what());
    }
  }
  return 0;
}

}  // namespace netrel::fuzz
