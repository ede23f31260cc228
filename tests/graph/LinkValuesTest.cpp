// The one reading of p, q and the link attributes that the command line, the window and Python
// share: what each front end accepted or refused by its own rule before, read once here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "graph/LinkValues.h"
#include "support/Errors.h"

namespace netrel {
namespace {

using ::testing::HasSubstr;

const LinkValueNames kNames{"--p", "--q", "--p-attr", "--q-attr"};

TEST(ReadLinkValues, OneValueForEveryLinkKeepsBothDigitsOfItsText) {
  const struct {
    LinkValueTexts texts;
    double p, q;
    bool failures;
  } cases[] = {
      {{"0.9"}, 0.9, 0.1, false},
      {{"0,9"}, 0.9, 0.1, false},  // the window's decimal comma
      {{std::nullopt, "1e-12"}, 1 - 1e-12, 1e-12, true},
      // p one ulp below 1 as a double, its q from the decimal digits, not 1 - p.
      {{"0.9999999999999999"}, 0.9999999999999999, 1e-16, false},
      {{"1"}, 1, 0, false},
      {{std::nullopt, "0"}, 1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texts.p.value_or("") + "/" + c.texts.q.value_or(""));
    const LinkReliabilityChoice choice = ReadLinkValues(c.texts, kNames);
    ASSERT_TRUE(choice.p && choice.q);
    EXPECT_EQ(*choice.p, c.p);
    EXPECT_EQ(*choice.q, c.q);
    EXPECT_EQ(choice.failures, c.failures);
    EXPECT_TRUE(choice.attribute.empty());
  }
  const LinkReliabilityChoice neither = ReadLinkValues({}, kNames);
  EXPECT_FALSE(neither.p);
  EXPECT_FALSE(neither.q);
}

TEST(ReadLinkValues, AnAttributeNamesWhereEachLinksValueIs) {
  const LinkReliabilityChoice byP = ReadLinkValues({"0.5", {}, "rel"}, kNames);
  EXPECT_EQ(byP.attribute, "rel");
  EXPECT_FALSE(byP.failures);
  EXPECT_EQ(*byP.p, 0.5);
  const LinkReliabilityChoice byQ = ReadLinkValues({{}, "0.25", {}, "fail"}, kNames);
  EXPECT_EQ(byQ.attribute, "fail");
  EXPECT_TRUE(byQ.failures);
  EXPECT_EQ(*byQ.q, 0.25);
  // q for the links without the attribute, the attribute holding reliabilities.
  EXPECT_FALSE(ReadLinkValues({{}, "0.25", "rel"}, kNames).failures);
}

TEST(ReadLinkValues, RefusesNamingWhatIsWrong) {
  const struct {
    LinkValueTexts texts;
    const char* message;
    bool range;  // a number outside 0..1, else a text or a pair that cannot be read
  } cases[] = {
      {{"0.9", "0.05"}, "--p and --q both fix every link: give one of them", false},
      {{{}, {}, "a", "b"}, "--p-attr and --q-attr both name where", false},
      {{{}, {}, ""}, "--p-attr needs a link attribute's name", false},
      {{"abc"}, "--p", false},
      {{"1.5"}, "--p", true},
      {{{}, "-0.1"}, "--q", true},
      {{"1.00000000000000000001"}, "--p", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      ReadLinkValues(c.texts, kNames);
      ADD_FAILURE() << "read";
    } catch (const RangeError& e) {
      EXPECT_TRUE(c.range) << e.what();
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    } catch (const ConversionError& e) {
      EXPECT_FALSE(c.range) << e.what();
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

}  // namespace
}  // namespace netrel
