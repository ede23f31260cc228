#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "genetic/OperationLog.h"
#include "support/Errors.h"

namespace netrel {
namespace {

TEST(OperationLogCsv, OneLinePerOperationWithRealsThatReadBack) {
  const std::vector<OperationRecord> ops = {
      {1, "cr1", kApproved, 34, 0.0293264058418572, 0.002, 0.0015},
      {2, "mut2", kConstraintCut, 36, 0, 0, 0},
      {3, "cr3", kReliabilityCut, 35, 1.0 / 3, 1e-7, 0.25},
      {4, "mut4", kReliabilityCut, 35, std::nan(""), 0, 0.125},  // not computed
  };
  EXPECT_EQ(OperationLogCsv(ops),
            "column,header,verdict,edges,rel,time_orig,time_cumul\n"
            "1,cr1,2,34,0.0293264058418572,0.002,0.0015\n"
            "2,mut2,0,36,0,0,0\n"
            "3,cr3,1,35,0.3333333333333333,1e-07,0.25\n"
            "4,mut4,1,35,,0,0.125\n");
  EXPECT_EQ(OperationLogCsv({}), "column,header,verdict,edges,rel,time_orig,time_cumul\n");
}

TEST(WriteOperationLog, NamesTheFileItCannotWrite) {
  try {
    WriteOperationLog("/nonexistent-folder/log.csv", {});
    FAIL();
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "/nonexistent-folder/log.csv: cannot write the operation log");
  }
}

TEST(BestIndividual, MostReliableAndTheFirstOfEquals) {
  PopPrDiam p;
  p.Pr = {0.2, 0.7, 0.5, 0.7};
  EXPECT_EQ(BestIndividual(p), 1u);
  p.Pr = {0.4};
  EXPECT_EQ(BestIndividual(p), 0u);
}

}  // namespace
}  // namespace netrel
