#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/RemoteWork.h"
#include "support/Stop.h"

namespace netrel::distributed {

// The processes of an MPI run (mpirun -np N netrel ...). Rank 0 runs the command and writes
// every output; the other ranks serve its jobs (JobKind) on their threads until rank 0 ends
// the run. Rank 0's threads hand their jobs over through one thread of its own, the only one
// that talks to MPI after the start, so the ranks never depend on a thread-safe MPI:
//   rank 0 -> r  Open (threads, memory limit), then Job (id, bytes) as r has free slots, End
//   r -> rank 0  Slots (its threads), then Answer (id, bytes) per job, a Beat every 200 ms,
//                Leaving as soon as it stops serving, Bye once it has ended
// A rank whose messages fail or that is silent for kSilenceSeconds ends the run with an error
// naming it. Every wait polls a stop signal, so SIGINT or SIGTERM ends every rank within a
// second.
class MpiCluster final : public RemoteWorkers {
 public:
  struct Outgoing;

  // Joins the run when mpirun (or another MPI launcher) started this process; nullptr when it
  // did not, and MPI is then never started. IoError when MPI cannot start.
  static std::unique_ptr<MpiCluster> Join(int& argc, char**& argv);
  ~MpiCluster() override;
  MpiCluster(const MpiCluster&) = delete;
  MpiCluster& operator=(const MpiCluster&) = delete;

  int Rank() const { return rank_; }
  int Size() const { return size_; }

  // Ranks above 0: answers rank 0's jobs by handler, each under a stop signal that is raised
  // when rank 0 ends the run or stop is requested, until one of those; then leaves MPI.
  // Returns the exit status: 0, or 2 after a failure (one line on stderr).
  int Serve(const JobHandler& handler, StopSignal& stop);

  // Rank 0: the end of the run. Tells the other ranks, waits for them briefly and leaves MPI;
  // after a rank failed, aborts the run with status 2 instead, since the failed rank cannot
  // take part in leaving; after Unanswered named a rank, ends this process with status.
  // Returns status.
  int Finish(int status);

  // RemoteWorkers, on rank 0.
  void Open(int threadsPerProcess, std::size_t memoryLimit) override;
  int Slots() const override;
  std::string Call(const std::string& job) override;
  // Ends the other ranks' part in the run and names those that do not say within
  // kNoticeSeconds that they are leaving ("rank 2 of the MPI run had stopped answering ...").
  // When mpirun ends a run because a rank died, it stops the others with SIGTERM and kills
  // them 1 s later: the dead rank is the one that stays silent. Finish then leaves at once.
  std::string Unanswered() override;

  static constexpr double kSilenceSeconds = 10;

 private:
  struct Pending {
    std::string answer;
    bool done = false;
    bool abandoned = false;  // its caller stopped waiting: the answer is dropped
  };

  MpiCluster(int rank, int size);
  void OfficeLoop();
  void ReceiveAll();
  void NoteLeaving(std::size_t rank, int tag);
  void Fail(const std::string& message);
  void CloseOffice();
  void EndRanks(double noticeSeconds);

  int rank_ = 0, size_ = 1;
  bool finished_ = false;

  // Rank 0's state, shared by the callers and the office thread under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool opened_ = false, closing_ = false;
  int slots_ = 0;
  std::vector<int> freeSlots_;         // per rank
  std::vector<double> lastHeard_;      // per rank, Now() of its last message
  std::vector<char> leaving_, ended_;  // per rank, once it said it is leaving, or goodbye
  bool endSent_ = false;
  bool silentAfterStop_ = false;                             // Unanswered named a rank
  std::deque<std::pair<std::uint64_t, std::string>> queue_;  // jobs not yet sent
  std::map<std::uint64_t, std::shared_ptr<Pending>> waiting_;
  std::uint64_t nextId_ = 0;
  std::string failure_;  // a rank failed: every call raises this
  bool failed_ = false;
  std::thread office_;
};

}  // namespace netrel::distributed
