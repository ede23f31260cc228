#pragma once

// What the fuzz targets of the network file readers share: the bytes read as one format,
// once with the default reliabilities and once from a link attribute with a fallback, and
// whatever is accepted checked to be a network the model can hold.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "graph/NetworkFile.h"
#include "support/Errors.h"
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
  if (loaded.details.names.size() != static_cast<std::size_t>(n)) Fail("names");
  const bool placed = loaded.details.coordinateKind != NetworkDetails::Coordinates::None;
  if (placed != !loaded.details.coordinates.empty()) Fail("coordinate kind");
  if (placed && loaded.details.coordinates.size() != static_cast<std::size_t>(n)) {
    Fail("coordinates");
  }
}

inline int FuzzFormat(NetworkFormat format, const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const LinkReliabilityChoice& choice :
       {LinkReliabilityChoice{}, LinkReliabilityChoice{0.25, "reliability"}}) {
    try {
      CheckLoaded(ParseNetworkText(text, format, choice, "fuzz"));
    } catch (const IoError&) {
    }
  }
  return 0;
}

}  // namespace netrel::fuzz
