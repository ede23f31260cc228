#include "genetic/OperationLog.h"

#include <charconv>
#include <cmath>
#include <fstream>

#include "support/Errors.h"

namespace netrel {

namespace {

std::string ShortestReal(double value) {
  if (!std::isfinite(value)) return "nan";
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace

std::string OperationLogCsv(const std::vector<OperationRecord>& operations) {
  std::string csv = "column,header,verdict,edges,rel,time_orig,time_cumul\n";
  for (const OperationRecord& op : operations) {
    csv += std::to_string(op.Column) + ',' + op.Header + ',' + std::to_string(op.Verdict) + ',' +
           std::to_string(op.Edges) + ',' + ShortestReal(op.Rel) + ',' + ShortestReal(op.TimeOrig) +
           ',' + ShortestReal(op.TimeCumul) + '\n';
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
