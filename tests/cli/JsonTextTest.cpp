#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cli/JsonText.h"

namespace netrel::cli {
namespace {

TEST(JsonText, NumbersReadBackAndNonNumbersAreNull) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.1, "0.1"},
               {1e-300, "1e-300"},
               {-2.5, "-2.5"},
               {std::numeric_limits<double>::quiet_NaN(), "null"},
               {std::numeric_limits<double>::infinity(), "null"}};
  for (const auto& c : cases) EXPECT_EQ(JsonReal(c.value), c.text) << c.text;
  EXPECT_EQ(JsonReliability(0.25L), "0.25");
  EXPECT_EQ(JsonReliability(1.0L / 3), "0.333333333333333333342");  // 21 digits tell 80 bits apart
  EXPECT_EQ(JsonReliability(std::numeric_limits<long double>::quiet_NaN()), "null");
}

TEST(JsonText, StringsEscapeQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(JsonString("plain"), "\"plain\"");
  EXPECT_EQ(JsonString("a \"b\" \\ c"), "\"a \\\"b\\\" \\\\ c\"");
  EXPECT_EQ(JsonString("tab\tnew\nline\x01"), "\"tab\\u0009new\\u000aline\\u0001\"");
  EXPECT_EQ(JsonString("Zürich"), "\"Zürich\"");  // UTF-8 passes as it is
  // JSON is UTF-8: bytes that are no character become the text \xNN (its backslash escaped).
  EXPECT_EQ(JsonString("a\xff.gml"), "\"a\\\\xff.gml\"");
  EXPECT_EQ(JsonString("\xe2\x82"), "\"\\\\xe2\\\\x82\"");    // a character cut short
  EXPECT_EQ(JsonString("\xe2\x82\xac"), "\"\xe2\x82\xac\"");  // the euro sign whole
}

}  // namespace
}  // namespace netrel::cli
