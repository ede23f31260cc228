#include <gtest/gtest.h>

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
  EXPECT_DOUBLE_EQ(ParseReal("0.5", "Cost (%)"), 0.5);
  EXPECT_DOUBLE_EQ(ParseReal("0,5", "Cost (%)"), 0.5);
}

TEST(FormatReal21, KeepsTheLast80BitDigits) {
  EXPECT_EQ(FormatReal21(0.5L), "0.5");
  EXPECT_EQ(FormatReal21(1.0L / 3), "0.333333333333333333342");
}

TEST(ParseU16, AcceptsTheRangeAndNamesTheFieldOutsideIt) {
  EXPECT_EQ(ParseU16(" 20 ", "Number of Vertex"), 20);
  EXPECT_EQ(ParseU16("65535", "Number of Vertex"), 65535);
  EXPECT_EQ(ParseU16("+7", "Diameter"), 7);
  try {
    ParseU16("70000", "Number of Vertex");
    FAIL();
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "Number of Vertex: 70000 is outside 0..65535");
  }
  EXPECT_THROW(ParseU16("-1", "Diameter"), RangeError);
  EXPECT_THROW(ParseU16("99999999999999999999999", "Diameter"), RangeError);
}

TEST(ParseInteger, RefusesTextThatIsNoWholeNumber) {
  for (const char* text : {"", "  ", "abc", "1.5", "12a", "0x10", "- 3"}) {
    try {
      ParseInteger(text, "Iterations");
      FAIL() << text;
    } catch (const ConversionError& e) {
      EXPECT_NE(std::string(e.what()).find("Iterations"), std::string::npos);
      EXPECT_NE(std::string(e.what()).find("not a whole number"), std::string::npos);
    }
  }
}

TEST(ParseInteger, NamesTheRangeOfWholeNumbersItOverflows) {
  EXPECT_EQ(ParseInteger("+9223372036854775807", "Seed"), 9223372036854775807LL);
  EXPECT_EQ(ParseInteger(" -9223372036854775808 ", "Seed"), -9223372036854775807LL - 1);
  for (const char* text : {"9223372036854775808", "-9223372036854775809", "99999999999999999999"}) {
    try {
      ParseInteger(text, "Threads");
      FAIL() << text;
    } catch (const RangeError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Threads: ") + text +
                                           " is outside -9223372036854775808..9223372036854775807");
    }
  }
}

TEST(ParseReal, AcceptsPointAndComma) {
  EXPECT_DOUBLE_EQ(ParseReal("0,5", "Cost (%)"), 0.5);
  EXPECT_DOUBLE_EQ(ParseReal("0.005", "Mutation Prob."), 0.005);
  EXPECT_DOUBLE_EQ(ParseReal(" -10 ", "Cost (%)"), -10);
  EXPECT_DOUBLE_EQ(ParseReal("1e-3", "Cost (%)"), 0.001);
  for (const char* text : {"", "abc", "0,5,1", "1..2", "inf", "nan", "1e999"}) {
    EXPECT_THROW(ParseReal(text, "Cost (%)"), ConversionError) << text;
  }
}

}  // namespace
}  // namespace netrel
