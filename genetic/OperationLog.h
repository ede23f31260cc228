#pragma once

#include <string>
#include <vector>

#include "genetic/Evolution.h"
#include "graph/Gtypes.h"

namespace netrel {

// The operation log of a run as CSV: a header line "column,header,verdict,edges,rel,
// time_orig,time_cumul", then one line per operation, reals in the shortest form that reads
// back as the same double, times in seconds; a reliability that was not computed is left
// empty.
std::string OperationLogCsv(const std::vector<OperationRecord>& operations);
// Writes OperationLogCsv to path; the input/output error when it cannot.
void WriteOperationLog(const std::string& path, const std::vector<OperationRecord>& operations);

// Index of the most reliable individual of a population (the first of equals); the
// population must not be empty.
std::size_t BestIndividual(const PopPrDiam& population);

}  // namespace netrel
