#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "genetic/Budget.h"
#include "support/Errors.h"

namespace netrel {
namespace {

TEST(LinkBudgetFormula, KnownBudgets) {
  const struct {
    int n, m;
    double cost, budget;
  } cases[] = {
      {20, 35, 0.5, 35},       // 0.775 truncated to 0
      {20, 35, 50, 112},       // 35 + Trunc(77.5)
      {20, 35, 100, 190},      // every pair
      {20, 35, -10, 20},       // 35 + Trunc(-15.5): toward zero, below m
      {20, 35, 0, 35},         //
      {20, 190, 50, 190},      // no pair left to buy
      {5, 4, 33.4, 6},         // 4 + Trunc(2.004)
      {2, 1, 100, 1},          //
      {300, 299, 100, 44850},  // 300 * 299 / 2
      // n*n - n does not fit in 32 signed bits here; the budget is still every pair.
      {65535, 0, 100, 2147385345},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        LinkBudgetFormula(static_cast<std::uint16_t>(c.n), static_cast<std::uint16_t>(c.m), c.cost),
        c.budget)
        << "n = " << c.n << ", m = " << c.m << ", cost = " << c.cost;
  }
}

TEST(LinkBudgetFormula, ExtendedPrecisionProductBeforeTheDivision) {
  // 75 * 84 / 100 is exactly 63; dividing first would give 62.99999... and 62.
  EXPECT_EQ(LinkBudgetFormula(14, 16, 84), 16 + 63);
  // 125 * 2.4 / 100: the double 2.4 lies just below 2.4, so the extended product gives
  // 2.99999... and 2, where 64-bit arithmetic would round to 3.
  EXPECT_EQ(LinkBudgetFormula(18, 28, 2.4), 28 + 2);
}

TEST(LinkBudgetFormula, CostBeyondTheWholeNumbersIsARangeError) {
  EXPECT_THROW(LinkBudgetFormula(20, 35, 1e300), RangeError);
  try {
    LinkBudgetFormula(20, 35, -1e300);
    ADD_FAILURE() << "no error";
  } catch (const RangeError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("Cost (%)"));
  }
}

TEST(CostAccepted, HundredPassesAboveDoesNot) {
  EXPECT_TRUE(CostAccepted(100));
  EXPECT_TRUE(CostAccepted(-10));
  EXPECT_FALSE(CostAccepted(100.5));
  EXPECT_STREQ(kWrongCostMessage, "Wrong cost (0-100%)");
}

}  // namespace
}  // namespace netrel
