/*
 * Runs the netrel command line: the first argument picks a command, the remaining ones go to it,
 * and its return value becomes the exit status. RunCommand does this for a single process. When
 * built with NETREL_WITH_MPI, main joins the cluster first, so that only rank 0 reaches
 * RunCommand, and hands the status to the cluster at the end.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Jobs.h"
#include "cli/Outputs.h"
#include "cli/RunControl.h"
#include "support/Errors.h"

#ifdef NETREL_WITH_MPI
#include <memory>

#include "distributed/MpiCluster.h"
#endif

namespace {

constexpr const char* kUsage =
    "usage: netrel COMMAND [OPTIONS]\n"
    "\n"
    "Exact all-terminal reliability of networks and their genetic design.\n"
    "\n"
    "commands:\n"
    "  rel FILE       reliability of the network in a graph file, exact and cumulative\n"
    "  generate       a random connected network in the graph file format\n"
    "  evolve         a genetic design run\n"
    "  design         the most reliable design within a budget, and how close to the best\n"
    "  improve FILE   the links whose addition raises the reliability most\n"
    "  poly FILE      the reliability polynomial: R(p) for every p at once\n"
    "\n"
    "netrel COMMAND --help describes each command.\n";

int RunCommand(int argc, char** argv) {
  // Checked before any command starts, so that a long run is not made whose report has nowhere to
  // go.
  if (!netrel::cli::StandardStreamsUsable()) {
    std::cerr << "netrel: standard output is closed: nowhere to write the report\n";
    return 2;
  }
  // A call without arguments prints the usage and succeeds with status 0, unlike an unknown
  // command, which returns 2.
  const std::string command = argc > 1 ? argv[1] : "--help";
  // Skips the program name and the command. The min keeps the start within argv when there is no
  // command, which gives an empty list.
  const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    // The usage text is itself the output asked for here, so failing to write it ends with status
    // 2 rather than 0.
    try {
      netrel::cli::WriteStandardOutput(kUsage);
    } catch (const netrel::IoError& e) {
      std::cerr << "netrel: " << e.what() << "\n";
      return 2;
    }
    return 0;
  }
  if (command == "rel") return netrel::cli::RelCommand(args);
  if (command == "generate") return netrel::cli::GenerateCommand(args);
  if (command == "evolve") return netrel::cli::EvolveCommand(args);
  if (command == "design") return netrel::cli::DesignCommand(args);
  if (command == "improve") return netrel::cli::ImproveCommand(args);
  if (command == "poly") return netrel::cli::PolyCommand(args);
  std::cerr << "netrel: unknown command '" << command << "' (see netrel --help)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef NETREL_WITH_MPI
  // Started by mpirun with more than one process: rank 0 runs the command, the others serve
  // the evaluations it hands out. Alone, the command runs as it always does.
  std::unique_ptr<netrel::distributed::MpiCluster> cluster;
  try {
    cluster = netrel::distributed::MpiCluster::Join(argc, argv);
  } catch (const netrel::NetrelError& e) {
    std::cerr << "netrel: " << e.what() << "\n";
    return 2;
  }
  if (cluster && cluster->Rank() > 0) {
    // Must outlive the call to Serve: the return value is computed before handlers is destroyed,
    // so the handlers stay in place for as long as this rank serves.
    const netrel::cli::SignalHandlers handlers;
    return cluster->Serve(netrel::cli::ServeJob, netrel::cli::ProcessStopSignal());
  }
  // A cluster of one process has no other ranks to hand work to, so no remote workers are set and
  // the command evaluates by itself.
  if (cluster && cluster->Size() > 1) netrel::cli::SetRemoteWorkers(cluster.get());
  const int status = RunCommand(argc, argv);
  // The commands were lent a plain pointer that cluster still owns. It is cleared before Finish
  // runs and before the cluster is destroyed, so nothing keeps a pointer to a finished cluster.
  netrel::cli::SetRemoteWorkers(nullptr);
  return cluster ? cluster->Finish(status) : status;
#else
  return RunCommand(argc, argv);
#endif
}
