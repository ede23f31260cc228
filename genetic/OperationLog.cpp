#include "genetic/OperationLog.h"

#include <cmath>
#include <fstream>

#include "support/Errors.h"
#include "support/Text.h"

namespace netrel {

std::string OperationLogCsv(const std::vector<OperationRecord>& operations) {
  std::string csv = "column,header,verdict,edges,rel,time_orig,time_cumul\n";
  for (const OperationRecord& op : operations) {
    csv += std::to_string(op.Column) + ',' + op.Header + ',' + std::to_string(op.Verdict) + ',' +
           std::to_string(op.Edges) + ',' + (std::isnan(op.Rel) ? "" : FormatShortest(op.Rel)) +
           ',' + FormatShortest(op.TimeOrig) + ',' + FormatShortest(op.TimeCumul) + '\n';
  }
  return csv;
}

void WriteOperationLog(const std::string& path, const std::vector<OperationRecord>& operations) {
  std::ofstream out(path, std::ios::binary);
  out << OperationLogCsv(operations);
  out.close();
  if (!out) throw IoError(path + ": cannot write the operation log");
}

std::size_t BestIndividual(const PopPrDiam& population) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < population.Pr.size(); ++i) {
    if (population.Pr[i] > population.Pr[best]) best = i;
  }
  return best;
}

}  // namespace netrel
