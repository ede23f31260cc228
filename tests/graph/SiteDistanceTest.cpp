/*
 * Checks how site coordinates become lengths, from the distance between two points up to whole
 * networks read from text. Formulas on the sphere and the plane come first, then the pair lengths
 * of small GML networks, then the refusal of sites whose coordinates are missing or off the globe.
 * The last tests write a design as GML and GraphML and parse it back, so writer and reader are
 * held to the same values. Refusals are expected as IoError, and their text is checked because
 * users find the faulty site by it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "graph/DesignFile.h"
#include "graph/NetworkFile.h"
#include "graph/SiteDistance.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace netrel {
namespace {

using ::testing::HasSubstr;
using Kind = NetworkDetails::Coordinates;

constexpr double kPi = std::numbers::pi;

// Points are {longitude, latitude} in degrees, so {10, 90} is the north pole reached along the
// meridian 10. The expected length must not be 0, since the test divides by it.
struct DistanceCase {
  const char* what;
  Point a, b;
  double km;  // by hand on a sphere of radius R = 6371.0088 km
};

TEST(GreatCircleKm, AgreesWithArcsOnTheSphere) {
  const double R = kEarthRadiusKm;
  const DistanceCase cases[] = {
      // One degree along the equator is R * pi / 180.
      {"one degree of the equator", {0, 0}, {1, 0}, R * kPi / 180},
      // Pole to pole along any meridian: half the circumference.
      {"pole to pole", {10, 90}, {10, -90}, R * kPi},
      // From the equator to a pole: a quarter, whatever the longitudes.
      {"equator to pole", {-70, 0}, {120, 90}, R * kPi / 2},
      // Antipodes on the equator: half the circumference again.
      {"antipodes", {0, 0}, {180, 0}, R * kPi},
      // A metre apart: the haversine keeps its relative accuracy (1e-5 degrees of arc).
      {"a metre apart", {0, 0}, {0, 1e-5 * 0.899321606}, R * 1e-5 * 0.899321606 * kPi / 180},
      // On the 60th parallel and on one meridian: 1 degree of latitude is R * pi / 180 too.
      {"one degree of a meridian", {25, 60}, {25, 61}, R * kPi / 180},
  };
  for (const DistanceCase& c : cases) {
    const double d = GreatCircleKm(c.a, c.b);
    // The quotient makes the tolerance relative: 1e-12 asks the same number of correct digits of
    // the arc of a metre as of the 20015 km from pole to pole.
    EXPECT_NEAR(d / c.km, 1.0, 1e-12) << c.what << ": " << d << " km";
    EXPECT_DOUBLE_EQ(GreatCircleKm(c.b, c.a), d) << c.what << " the other way";
  }
  // Coinciding points stand outside the table because their expected length 0 cannot be a divisor;
  // here the result must be exactly 0.
  EXPECT_EQ(GreatCircleKm({3, 4}, {3, 4}), 0.0);
}

TEST(SiteDistance, PlaneCoordinatesAreEuclidean) {
  EXPECT_DOUBLE_EQ(SiteDistance(Kind::Plane, {1, 2}, {4, 6}), 5.0);  // 3-4-5
  // The same kind of call with Geographic must go through the sphere: one degree of longitude on
  // the equator gives about 111.195 km, where the plane formula would give 1.
  EXPECT_DOUBLE_EQ(SiteDistance(Kind::Geographic, {0, 0}, {1, 0}), kEarthRadiusKm * kPi / 180);
  EXPECT_STREQ(LengthUnit(Kind::Geographic), "km");
  EXPECT_STREQ(LengthUnit(Kind::Plane), "");
}

// Parses GML with a default reliability choice. The name "sites.gml" stands in for a file name, so
// no file is needed.
LoadedNetwork Gml(const std::string& text) {
  return ParseNetworkText(text, NetworkFormat::Gml, {}, "sites.gml");
}

TEST(PairLengths, EveryPairInLinkVectorOrder) {
  // Three sites on a drawing: (0,0), (3,4), (6,0).
  const LoadedNetwork net =
      Gml("graph [ node [ id 1 graphics [ x 0 y 0 ] ] node [ id 2 graphics [ x 3 y 4 ] ]"
          " node [ id 3 graphics [ x 6 y 0 ] ] edge [ source 1 target 2 ] ]");
  ASSERT_EQ(net.details.coordinateKind, Kind::Plane);
  // The entries belong to the pairs 1-2, 1-3 and 2-3. Only 1-2 is a link of the network, so the
  // lengths 6 and 5 show that pairs without a link are measured too.
  EXPECT_THAT(PairLengths(net, "sites.gml"), ::testing::ElementsAre(5.0, 6.0, 5.0));
}

TEST(PairLengths, RefusesSitesWithoutCoordinates) {
  try {
    PairLengths(ParseNetworkText("0 1 2\n2 1\n", NetworkFormat::GraphFile, {}, "pair.txt"),
                "pair.txt");
    FAIL() << "a graph file has no coordinates";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr("pair.txt: the sites have no coordinates"));
  }
  try {
    // Only one of the two sites lacks coordinates. The message has to name it by its label, so
    // that it can be found in a long file.
    PairLengths(Gml("graph [ node [ id 1 label \"Ash\" Longitude 1 Latitude 2 ]"
                    " node [ id 2 label \"Elm\" ] edge [ source 1 target 2 ] ]"),
                "sites.gml");
    FAIL() << "Elm has no coordinates";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr("site 'Elm' has no coordinates"));
  }
}

// A coordinate no place on Earth has is refused where the file gives it, in GML and GraphML,
// before any length is computed from it; the edges of the ranges are places.
TEST(PairLengths, CoordinatesOffTheGlobeAreRefusedWithTheirLine) {
  struct Case {
    double longitude, latitude;
    std::string fault;  // empty: read
  };
  // Both ends of each range count as inside: -90 and 90 for latitude, -180 and 360 for longitude.
  // The longitudes reach 360 so that files counting either from -180 or from 0 can be read; 359.5
  // is such a value.
  const std::vector<Case> cases = {{0, 91, "Latitude 91 is outside -90..90"},
                                   {0, -95, "Latitude -95 is outside -90..90"},
                                   {400, 0, "Longitude 400 is outside -180..360"},
                                   {-180.5, 0, "Longitude -180.5 is outside"},
                                   {-180, -90, ""},
                                   {360, 90, ""},
                                   {359.5, 45, ""}};
  for (const Case& c : cases) {
    const std::string lon = FormatShortest(c.longitude), lat = FormatShortest(c.latitude);
    const std::string gml =
        "graph [\n node [ id 1 Longitude 1 Latitude 2 ]\n node [ id 2 Longitude " + lon +
        " Latitude " + lat + " ]\n edge [ source 1 target 2 ]\n]\n";
    const std::string graphMl =
        "<graphml>\n<key id=\"a\" for=\"node\" attr.name=\"Longitude\" attr.type=\"double\"/>\n"
        "<key id=\"b\" for=\"node\" attr.name=\"Latitude\" attr.type=\"double\"/>\n"
        "<graph edgedefault=\"undirected\">\n"
        "<node id=\"n1\"><data key=\"a\">1</data><data key=\"b\">2</data></node>\n"
        "<node id=\"n2\"><data key=\"a\">" +
        lon + "</data><data key=\"b\">" + lat +
        "</data></node>\n<edge source=\"n1\" target=\"n2\"/>\n</graph>\n</graphml>\n";
    for (const auto& [format, text] :
         {std::pair{NetworkFormat::Gml, gml}, std::pair{NetworkFormat::GraphMl, graphMl}}) {
      SCOPED_TRACE(text);
      if (c.fault.empty()) {
        const LoadedNetwork net = ParseNetworkText(text, format, {}, "sites");
        ASSERT_EQ(net.details.coordinateKind, Kind::Geographic);
        // Two sites make one pair, so at(0) is the whole result; it throws if the vector came back
        // empty.
        EXPECT_GE(PairLengths(net, "sites").at(0), 0);
        continue;
      }
      try {
        // PairLengths is not called here: the parser itself has to refuse the site, while it still
        // knows the line.
        ParseNetworkText(text, format, {}, "sites");
        FAIL() << "read a site at " << lon << ", " << lat;
      } catch (const IoError& e) {
        EXPECT_THAT(e.what(), HasSubstr("sites, line " +
                                        std::string(format == NetworkFormat::Gml ? "3" : "6")));
        EXPECT_THAT(e.what(), HasSubstr(c.fault));
      }
    }
  }
}

// A design with awkward names and values that have no short decimal form.
DesignNetwork Sample(Kind kind) {
  DesignNetwork d;
  // Quotes have to survive a GML string, and the ampersand and angle brackets have to survive XML
  // text; a writer that leaves them unescaped fails the read-back.
  d.names = {"North \"Gate\"", "Salt & Pepper", "<East>"};
  d.coordinateKind = kind;
  // 0.1 + 0.2 is 0.30000000000000004 as a double and 1.0 / 3 needs 16 digits or more, so a writer
  // that rounds to fewer digits is caught by the exact comparison.
  d.coordinates = {{10.5, 59.25}, {-3.125, 40.0}, {0.1 + 0.2, 1.0 / 3}};
  d.hasLengths = true;
  d.links = {{1, 2, 0.9, 2000.5, false}, {2, 3, 1.0 / 3, 700.25, true}, {1, 3, 0.99, 1e-3, true}};
  return d;
}

TEST(DesignFile, GmlAndGraphMlReadBackWithTheSameValues) {
  for (const Kind kind : {Kind::Geographic, Kind::Plane}) {
    const DesignNetwork d = Sample(kind);
    LinkReliabilityChoice choice;
    // Tells the parser which link attribute holds the reliability; the writers use this name for
    // it.
    choice.attribute = "reliability";
    for (const NetworkFormat format : {NetworkFormat::Gml, NetworkFormat::GraphMl}) {
      const std::string text =
          format == NetworkFormat::Gml ? DesignGmlText(d) : DesignGraphMlText(d);
      const LoadedNetwork back = ParseNetworkText(text, format, choice, "design");
      SCOPED_TRACE(text);
      EXPECT_EQ(back.details.names, d.names);
      EXPECT_EQ(back.details.coordinateKind, kind);
      // Asserted rather than expected, because the loop below indexes three entries.
      ASSERT_EQ(back.details.coordinates.size(), 3u);
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.details.coordinates[i].x, d.coordinates[i].x);
        EXPECT_EQ(back.details.coordinates[i].y, d.coordinates[i].y);
      }
      // Every link with its reliability, bit for bit.
      ASSERT_EQ(back.G.Adj.size(), 6u);
      for (const DesignLink& link : d.links) {
        bool found = false;
        // The neighbours of node u lie in Adj from Start[u - 1] up to, but not including,
        // Start[u]. Nodes count from 1 and vectors from 0, hence the shift.
        for (int k = back.G.Start[static_cast<std::size_t>(link.u - 1)];
             k < back.G.Start[static_cast<std::size_t>(link.u)]; ++k) {
          if (back.G.Adj[static_cast<std::size_t>(k)] != link.v) continue;
          found = true;
          EXPECT_EQ(back.G.Pr[static_cast<std::size_t>(k)], link.reliability);
        }
        EXPECT_TRUE(found) << link.u << "-" << link.v;
      }
    }
  }
}

TEST(DesignFile, LengthsAndNewLinksAreWrittenOnlyWithLengths) {
  DesignNetwork d = Sample(Kind::Geographic);
  EXPECT_THAT(DesignGmlText(d), HasSubstr("length 700.25\n    new 1\n"));
  EXPECT_THAT(DesignGraphMlText(d), HasSubstr("<data key=\"new\">false</data>"));
  // The links keep their lengths and new marks; only the flag changes, so the writers must go by
  // the flag and not by the values.
  d.hasLengths = false;
  EXPECT_THAT(DesignGmlText(d), ::testing::Not(HasSubstr("length")));
  EXPECT_THAT(DesignGraphMlText(d), ::testing::Not(HasSubstr("\"new\"")));
}

}  // namespace
}  // namespace netrel
