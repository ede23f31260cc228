#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cstdlib>
#include <string>

#include "support/Errors.h"
#include "support/Text.h"

namespace netrel {
namespace {

TEST(FormatReal, GeneralFormUpTo15Digits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.5, "0.5"},
               {112, "112"},
               {0, "0"},
               {0.88990020751953125, "0.889900207519531"},
               {0.7109375, "0.7109375"},
               {-20, "-20"}};
  for (const auto& c : cases) EXPECT_EQ(FormatReal(c.value), c.text) << c.value;
}

// Puts the C library's number locale back when a test that switched it ends, however it ends.
class NumericLocaleGuard {
 public:
  NumericLocaleGuard() : previous_(std::setlocale(LC_NUMERIC, nullptr)) {}
  ~NumericLocaleGuard() { std::setlocale(LC_NUMERIC, previous_.c_str()); }

 private:
  std::string previous_;
};

// The window switches the C locale to the user's, which may write a half as "0,5"; number text
// in files and on screen must keep the point. The build generates de_DE.UTF-8 for this test and
// points LOCPATH at it, so there the locale has to load; run by hand on a machine without such a
// locale, the test is skipped.
TEST(FormatReal, IgnoresACommaLocale) {
  const NumericLocaleGuard guard;
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) {
    if (const char* built = std::getenv("LOCPATH")) {
      FAIL() << "de_DE.UTF-8 does not load from LOCPATH=" << built;
    }
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(FormatReal(0.5), "0.5");
  EXPECT_EQ(FormatShortest(0.1), "0.1");
  EXPECT_EQ(FormatReal21(0.25L), "0.25");
  EXPECT_EQ(ReadRealNumber("0.5", "Cost (%)", 0, 1), 0.5);
  EXPECT_EQ(ReadRealNumber("0,5", "Cost (%)", 0, 1), 0.5);
}

TEST(FormatReal21, KeepsTheLast80BitDigits) {
  EXPECT_EQ(FormatReal21(0.5L), "0.5");
  EXPECT_EQ(FormatReal21(1.0L / 3), "0.333333333333333333342");
}

// The number rule: each text with the double the compiler makes of the same literal, or the
// error it must raise. One parser serves files, options and fields, so the table is the rule.
TEST(ReadRealNumber, AcceptsPlainDecimalsOnly) {
  const struct {
    const char* text;
    double value;
  } accepted[] = {{"0.5", 0.5},
                  {" +0.5 ", 0.5},
                  {"-10", -10},
                  {"1e-3", 1e-3},
                  {"2.5E+2", 250},
                  {".5", 0.5},
                  {"5.", 5},
                  {"4.9e-324", 4.9e-324},
                  {"1.7976931348623157e308", 1.7976931348623157e308},
                  {"000.125", 0.125},
                  {"0e999999999999", 0}};
  for (const auto& c : accepted) {
    EXPECT_EQ(ReadRealNumber(c.text, "x", -DBL_MAX, DBL_MAX, DecimalMark::Point), c.value)
        << c.text;
  }
  for (const char* text : {"", " ", "nan", "NaN", "inf", "-inf", "infinity", "0x1p-3", "0.95abc",
                           "1..2", "1e", "1e+", "e5", ".", "+", "0,5", "1 2", "--1", "1e5.0"}) {
    try {
      ReadRealNumber(text, "x", -DBL_MAX, DBL_MAX, DecimalMark::Point);
      FAIL() << text;
    } catch (const ConversionError& e) {
      EXPECT_NE(std::string(e.what()).find("is not a number"), std::string::npos) << e.what();
    }
  }
}

TEST(ReadRealNumber, NamesTheRangeItLeaves) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"1e400", "p: 1e400 is too large to hold (a double holds sizes up to 1.8e308)"},
      {"-1e-400", "p: -1e-400 is too close to 0 to hold (a double holds sizes down to 4.9e-324)"},
      {"2e-324", "p: 2e-324 is too close to 0 to hold (a double holds sizes down to 4.9e-324)"},
      {"1.5", "p: 1.5 is outside 0..1"},
      {"-0.25", "p: -0.25 is outside 0..1"},
  };
  for (const auto& c : cases) {
    try {
      ReadRealNumber(c.text, "p", 0, 1);
      FAIL() << c.text;
    } catch (const RangeError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Fields a person types keep the comma of their locale; files never read it.
TEST(ReadRealNumber, CommaOnlyWhereAskedFor) {
  EXPECT_EQ(ReadRealNumber("0,25", "Cost (%)", 0, 1), 0.25);
  EXPECT_THROW(ReadRealNumber("0,25", "reliability", 0, 1, DecimalMark::Point), ConversionError);
  EXPECT_THROW(ReadRealNumber("0,5,1", "Cost (%)", 0, 1), ConversionError);
}

TEST(ReadRealNumber, EscapesTheTextItShows) {
  try {
    ReadRealNumber("0.5\n\x1b[2J", "x", 0, 1);
    FAIL();
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "x: '0.5\\x0a\\x1b[2J' is not a number");
  }
}

TEST(ReadWholeNumber, AcceptsDigitsOnlyAndNamesTheRange) {
  EXPECT_EQ(ReadWholeNumber(" 20 ", "Number of Vertex", 0, 65535), 20u);
  EXPECT_EQ(ReadWholeNumber("+7", "Diameter", 0, 65535), 7u);
  EXPECT_EQ(ReadWholeNumber("-0", "Diameter", 0, 65535), 0u);
  EXPECT_EQ(ReadWholeNumber("18446744073709551615", "Seed", 0, UINT64_MAX), UINT64_MAX);
  for (const char* text : {"", "abc", "1.5", "12a", "0x10", "- 3", "1e3", "nan"}) {
    EXPECT_THROW(ReadWholeNumber(text, "Iterations", 0, 100), ConversionError) << text;
  }
  const struct {
    const char* text;
    const char* message;
  } outside[] = {
      {"70000", "Number of Vertex: 70000 is outside 0..65535"},
      {"-1", "Number of Vertex: -1 is outside 0..65535"},
      {"18446744073709551616", "Number of Vertex: 18446744073709551616 is outside 0..65535"}};
  for (const auto& c : outside) {
    try {
      ReadWholeNumber(c.text, "Number of Vertex", 0, 65535);
      FAIL() << c.text;
    } catch (const RangeError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The complement comes from the decimal: each expected value is the double of the decimal
// 1 - x worked out by hand, which the binary 1 - x misses for the first rows.
TEST(ReadProbability, ComplementIsTheDecimalDifferenceRoundedOnce) {
  const struct {
    const char* text;
    double value, complement;
  } cases[] = {{"0.999999", 0.999999, 1e-6},
               {"0.9999999999999", 0.9999999999999, 1e-13},
               {"0.99999999999999999999", 1.0, 1e-20},  // the value rounds to 1, q does not
               {"9.99e-1", 0.999, 1e-3},
               {"0.25", 0.25, 0.75},
               {"1e-300", 1e-300, 1.0},
               {"0", 0, 1},
               {"0.000", 0, 1},
               {"1", 1, 0},
               {"1.000", 1, 0},
               {"0.1e1", 1, 0}};
  for (const auto& c : cases) {
    const Probability p = ReadProbability(c.text, "reliability");
    EXPECT_EQ(p.value, c.value) << c.text;
    EXPECT_EQ(p.complement, c.complement) << c.text;
  }
  EXPECT_NE(1 - 0.999999, 1e-6);  // why the decimal is needed
  for (const char* text : {"1.00000000000000000001", "-0.5", "1.5", "2"}) {
    EXPECT_THROW(ReadProbability(text, "reliability"), RangeError) << text;
  }
  EXPECT_THROW(ReadProbability("0,5", "reliability"), ConversionError);
}

TEST(QuotedText, OneLineValidUtf8) {
  const struct {
    std::string text;
    const char* shown;
  } cases[] = {
      {"Zürich", "'Zürich'"},
      {"a\nb\x07", "'a\\x0ab\\x07'"},
      {"\xff\xfe", "'\\xff\\xfe'"},
      {"\xc3", "'\\xc3'"},                   // a sequence cut short
      {"\xc0\xaf", "'\\xc0\\xaf'"},          // an overlong '/'
      {"\xc2\x9b[31m", "'\\xc2\\x9b[31m'"},  // the C1 control sequence introducer
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedText(c.text), c.shown);
  EXPECT_EQ(QuotedText(std::string(70, 'a')), "'" + std::string(60, 'a') + "...'");
  EXPECT_EQ(EscapedText("/tmp/\xff.gml"), "/tmp/\\xff.gml");
}

TEST(Lower, OnlyAsciiCapitals) { EXPECT_EQ(Lower("GraphML.GML \xc3\x84"), "graphml.gml \xc3\x84"); }

}  // namespace
}  // namespace netrel
