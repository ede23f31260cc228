#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/RemoteWork.h"

namespace netrel::cli {

// The other processes of an MPI run that the commands may hand work to; nullptr when the
// command runs alone (no mpirun, or one process). Set by main before a command runs.
void SetRemoteWorkers(RemoteWorkers* remote);
RemoteWorkers* CurrentRemoteWorkers();

// The serving side of an MPI run: the answer to any job a command hands out (JobKind).
std::string ServeJob(std::string_view job);

// The options of netrel rel on one network besides the network file options: those that
// take a value, and the switches. The batch knows them too, to refuse by name one it does not
// take.
const std::set<std::string>& RelValueOptions();
const std::set<std::string>& RelSwitches();

// netrel rel on several networks (more than one file, a folder, or --csv): one row per
// network in the order given, a folder's network files in the order of their names.
// True when args ask for that.
bool IsRelBatch(const std::vector<std::string>& args);
int RelBatch(const std::vector<std::string>& args);
// The row of one network of a batch, asked by another process (JobKind::NetworkRow).
std::string AnswerNetworkRow(std::string_view job);

}  // namespace netrel::cli
